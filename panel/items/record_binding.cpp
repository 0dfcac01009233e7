/*
 * Reads and writes single groups of a record and converts their bytes to flags or label text and
 * back. The flag methods read through ReadGroup, and both writers end in WriteGroup, so the checks
 * for a missing record store sit in those two. WriteLabel encodes a label and LabelFromGroup
 * decodes one; LabelOrDefault supplies a name where the decoded text is blank.
 */
#include "panel/items/record_binding.h"

#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "panel/options/option_group.h"

namespace panel {

bool TRecordBinding::ReadGroup(uint32_t RecordNo, uint32_t GroupID, bool IsDefault, TDynArray& DA,
                               bool& FromDefaults) const {
  // Both outputs are reset before the store check, so a failed call leaves nothing from an earlier
  // read.
  FromDefaults = false;
  DA.clear();
  if (!DSMan) return false;
  return RetrieveRecordGroup(DSMan, RecordType, RecordNo, GroupID, GetYClassGroupIDLength(RecordType, GroupID), DA,
                             FromDefaults, 0, IsDefault);
}

void TRecordBinding::WriteGroup(uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA) const {
  if (!DSMan || DA.empty()) return;
  DSMan->SetRecord(RecordType, RecordNo, GroupID, DA, TDataType::dtFile);
}

void TRecordBinding::ReadFlags(uint32_t RecordNo, uint32_t GroupID, foundation::TCustomHalvionObject& Item) const {
  TDynArray da;
  bool fromDefaults = false;
  if (!ReadGroup(RecordNo, GroupID, false, da, fromDefaults)) return;
  Item.SetUsed((da[0] & 0x01) != 0);
  Item.SetActive((da[0] & 0x02) != 0);
}

void TRecordBinding::WriteFlags(uint32_t RecordNo, uint32_t GroupID, bool Used, bool Active) const {
  TDynArray da;
  bool fromDefaults = false;
  if (!ReadGroup(RecordNo, GroupID, false, da, fromDefaults)) return;
  // Replaces bits 0 and 1 only: 0x87 with Used false and Active true becomes 0x84, then 0x86. A
  // successful ReadGroup gives at least one byte, and the group's later bytes go back unchanged.
  da[0] = static_cast<uint8_t>((da[0] & ~0x03u) | (Used ? 0x01u : 0u) | (Active ? 0x02u : 0u));
  WriteGroup(RecordNo, GroupID, da);
}

void TRecordBinding::WriteLabel(uint32_t RecordNo, uint32_t GroupID, const std::u16string& Label) const {
  const uint32_t length = GetYClassGroupIDLength(RecordType, GroupID);
  if (length == 0) return;
  TDynArray da;
  TDataStreamManager::StringToDynArray(netmsg::WideToAnsi(Label), da, static_cast<int32_t>(length));
  WriteGroup(RecordNo, GroupID, da);
}

std::u16string LabelFromGroup(const TDynArray& DA) {
  std::string text = TDataStreamManager::DynArrayToString(DA);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return netmsg::AnsiToWide(text);
}

std::u16string LabelOrDefault(const std::u16string& Stored, int TextId, const std::string& Word, uint32_t Number) {
  // Blanks matter only to this test; a stored label with leading blanks is returned with them.
  if (!TrimLeftBlanks(Stored).empty()) return Stored;
  return netmsg::Utf8ToWide(foundation::TranslateConst(TextId, Word) + " " +
                            foundation::IntToStrZeroPadded(static_cast<int32_t>(Number), 3));
}

}  // namespace panel
