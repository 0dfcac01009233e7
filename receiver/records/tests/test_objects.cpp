/*
 * Provides a sample object with properties of several types and two raw data blocks, for tests
 * that copy, stream and compare objects. A seed decides its contents, so two fills with the same
 * seed match. A new field has to be added to the copy, the fill and the comparison together, or a
 * loss of it goes unnoticed.
 */
#include "receiver/records/tests/test_objects.h"

#include <mutex>

namespace receiver::testing {

NX_DEFINE_CLASS(TTestRecord, NX_PROP(EventId), NX_PROP(EventCode))
NX_DEFINE_CLASS(TTestBlockObject, NX_PROP(ItemID), NX_PROP(Small), NX_PROP(Medium),
                NX_PROP(Large), NX_PROP(Flag), NX_PROP(Kind), NX_PROP(Name),
                NX_PROP_UTF8(Title), NX_PROP(When), NX_PROP(EventRecord),
                NX_PROP_RW(Number, Number, SetNumber))

void TTestBlockObject::SetNumber(int32_t Value) {
  if (Value == FNumber) return;
  FNumber = Value;
  FChanged = true;
}

// A source of another class is ignored without an error.
void TTestBlockObject::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TTestBlockObject>()) return;
  const auto& s = static_cast<const TTestBlockObject&>(Source);
  ItemID = s.ItemID;
  Small = s.Small;
  Medium = s.Medium;
  Large = s.Large;
  Flag = s.Flag;
  Kind = s.Kind;
  Name = s.Name;
  Title = s.Title;
  When = s.When;
  EventRecord.EventId = s.EventRecord.EventId;
  EventRecord.EventCode = s.EventRecord.EventCode;
  // Bypasses SetNumber, so copying does not mark the target as changed.
  FNumber = s.FNumber;
  FData.Clear();
  FData.Write(s.FData.Memory(), s.FData.Size());
  // Writing leaves the position at the end; back at 0, the next read starts with the first byte.
  FData.SetPosition(0);
  FExtra.Clear();
  FExtra.Write(s.FExtra.Memory(), s.FExtra.Size());
  FExtra.SetPosition(0);
}

// Must take the blocks in the order Write_Data puts them: inherited part, FData, FExtra.
void TTestBlockObject::Read_Data(netmsg::TPSReader& Reader) {
  THVXReceiverObject::Read_Data(Reader);
  ReadStreamBlock(Reader, FData);
  ReadStreamBlock(Reader, FExtra);
}

void TTestBlockObject::Write_Data(netmsg::TPSWriter& Writer) const {
  THVXReceiverObject::Write_Data(Writer);
  WriteStreamBlock(Writer, FData);
  WriteStreamBlock(Writer, FExtra);
}

// May be called from several tests; the class is registered once.
void RegisterTestObjectClasses() {
  static std::once_flag once;
  std::call_once(once, [] { netmsg::RegisterClass(TTestBlockObject::StaticClassInfo()); });
}

void FillTestObject(TTestBlockObject& Object, int32_t Seed) {
  Object.ItemID = Seed;
  // Wraps at 256: seed 56 gives 0.
  Object.Small = static_cast<uint8_t>(200 + Seed);
  Object.Medium = static_cast<int16_t>(-1000 - Seed);
  Object.Large = 100000 + Seed;
  Object.Flag = Seed % 2 == 1;
  Object.Kind = ecAccount;
  Object.Name = "Panel \xE9" + std::to_string(Seed);  // 8-bit text with a byte above 127
  // Split so that the b is not read as part of the escape.
  Object.Title = "Zentrale \xC3\xBC" "ber";
  Object.When = 46000.5 + Seed;
  Object.EventRecord.EventId = 1000 + Seed;
  Object.EventRecord.EventCode = "130";
  Object.SetNumber(Seed * 7);
  // Contains TPF0, the signature of Delphi component streams, so a block must be carried by its
  // length and not interpreted.
  const std::string data = std::string("\x01\x02TPF0\x06\x0E", 8) + std::to_string(Seed);
  foundation::TMemoryStream block(data);
  Object.SetData(&block);
  // 300 bytes exceed what a one-byte length can count.
  foundation::TMemoryStream extra(std::string(300, static_cast<char>('a' + Seed % 26)));
  Object.SetExtra(&extra);
}

bool SameTestObject(const TTestBlockObject& A, const TTestBlockObject& B) {
  return A.ItemID == B.ItemID && A.Small == B.Small && A.Medium == B.Medium &&
         A.Large == B.Large && A.Flag == B.Flag && A.Kind == B.Kind && A.Name == B.Name &&
         A.Title == B.Title && A.When == B.When &&
         A.EventRecord.EventId == B.EventRecord.EventId &&
         A.EventRecord.EventCode == B.EventRecord.EventCode && A.Number() == B.Number() &&
         A.Data().View() == B.Data().View() && A.Extra().View() == B.Extra().View();
}

}  // namespace receiver::testing
