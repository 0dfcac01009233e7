// The tree that the fixture files of tests/data/datastream_fuzz hold (see
// build_datastream_fixtures.py), built in code through the model's own operations.
#pragma once

#include "panel/data_stream.h"

namespace panel::testing {

// Builds an in-memory image of record types, records and item groups with fixed contents.
// BuildCatalogImage finds or creates the containers and hands two records to the fillers; each
// group is filled through its unique_ptr and then moved into its record. GuidOf dereferences the
// parse result directly, so its text has to be a parseable GUID.
inline platform::Guid GuidOf(const char* text) { return *platform::StringToGuid(text); }

inline constexpr const char* kGuidA = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
inline constexpr const char* kGuidB = "{11111111-2222-3333-4444-555555555555}";
inline const TDynArray kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Record 1 of record type 29: all five item kinds, with the fields that only the
// property-list encoding keeps (item versions, PictureExt, PictureSize) set as in the
// older fixture.
inline void FillRecordA(TDataStreamList& record) {
  record.SetGUID(GuidOf(kGuidA));
  record.Different = true;
  record.ItemTypeToSave = {TItemDataType::idtEeprom, TItemDataType::idtExtra, TItemDataType::idtPicture,
                           TItemDataType::idtText, TItemDataType::idtAddressRange};
  bool isNew;
  (void)isNew;
  auto g7 = std::make_unique<TDataStream>();
  g7->GroupID = 7;
  TEepromData* eeprom = g7->EepromData();
  eeprom->Version = 3;
  eeprom->SetFileEeprom({1, 2, 3, 4});
  eeprom->SetDeviceEeprom({1, 2, 3, 5});
  // Set by hand to agree with the two images, which differ in their last byte, 4 against 5.
  eeprom->EepromAreDifferent = true;
  TAddressRange* range = g7->AddressRange();
  range->RangeStart = 0x100;
  range->RangeEnd = 0x1FF;
  range->BitsUsed = 0x0F;
  range->LoBlockCounterId = 1;
  range->HiBlockCounterId = 2;
  range->MsgID = 300;
  range->LabelType = -1;
  record.Add(std::move(g7));
  auto g8 = std::make_unique<TDataStream>();
  g8->GroupID = 8;
  g8->ExtraData()->SetData({0xAA, 0xBB, 0xCC});
  TTextData* text = g8->TextData();
  text->Revision = 2;
  text->TextList.Add(u"A");
  text->TextList.Add(u"Z\u00F6ne 2");
  TPictureData* picture = g8->PictureData();
  picture->PictureExt = u"png";
  // Has to stay equal to the length of kPng, eight bytes; nothing here derives it.
  picture->PictureSize = 8;
  picture->Picture.SetGraphic(u"png", kPng);
  picture->Name = u"Logo";
  record.Add(std::move(g8));
}

// The counterpart to record A: file and device images are alike, so the difference flag is left
// untouched, and group 2 gets a number but no items.
inline void FillRecordB(TDataStreamList& record) {
  record.SetGUID(GuidOf(kGuidB));
  auto g1 = std::make_unique<TDataStream>();
  g1->GroupID = 1;
  TEepromData* eeprom = g1->EepromData();
  eeprom->SetTempFileEeprom({0x00});
  eeprom->SetFileEeprom({0xFF});
  eeprom->SetDeviceEeprom({0xFF});
  record.Add(std::move(g1));
  auto g2 = std::make_unique<TDataStream>();
  g2->GroupID = 2;
  record.Add(std::move(g2));
}

// Expects an empty image: isNew is ignored, and the fillers call Add without looking for groups
// already there.
inline void BuildCatalogImage(TRecordTypeGroupList& image) {
  bool isNew;
  TRecordTypeList* rt29 = image.GetRecordTypeList(29, isNew);
  rt29->Different = true;
  FillRecordA(*rt29->GetDataStreamList(1, isNew));
  // Number 3 skips 2, so a record's number cannot pass for its position.
  FillRecordB(*rt29->GetDataStreamList(3, isNew));
  TRecordTypeList* rt4352 = image.GetRecordTypeList(4352, isNew);
  TDataStreamList* c = rt4352->GetDataStreamList(0, isNew);
  auto g0 = std::make_unique<TDataStream>();
  g0->GroupID = 0;
  TDynArray file(16);
  // Byte i holds the value i, so a shifted or reordered image shows up.
  for (int i = 0; i < 16; ++i) file[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  g0->EepromData()->SetFileEeprom(file);
  c->Add(std::move(g0));
}

}  // namespace panel::testing
