// The option bytes of the system options, the installer code and lock, and the OLA hidden
// sections, for both panel classes. Each byte is item 1 of its field; the OLA panels mirror
// every byte they write (WriteField), except the hidden sections.
#include <algorithm>
#include <cstdio>

#include "foundation/helpers.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_hidden_sections.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/options/panel_settings.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

namespace fields = ventrima_fields;
using namespace ventrima;

namespace {

// The installer code's three bytes from six (or fewer) hexadecimal characters, two a byte; an
// absent pair gives 0.
TValuesArray InstallerCodeBytes(const std::string& Code) {
  // Starts from zeros, so pairs missing from a short code stay 0.
  TValuesArray bytes(3, 0);
  // Takes characters 0-1, 2-3 and 4-5 and ignores any after the sixth. The size check keeps substr
  // within the text: "1234" gives 0x12, 0x34 and 0.
  for (size_t i = 0; i < 3 && 2 * i < Code.size(); ++i)
    bytes[i] = foundation::HexToByte(foundation::AnsiString(Code.substr(2 * i, 2)), 0);
  return bytes;
}

}  // namespace

// ---- VU readers ---------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillSystemOptions1() {
  // The last argument is true here and false in the OLA reader, which is how the shared codec is
  // told the two panel classes apart. Without system options the byte is not even read.
  if (SysOptions()) ApplySystemOptions1(*SysOptions()->SystemOptions1(), ReadFieldByte(fields::kSystemOptions1), true);
}

void TVentrimaPanel_VU::FillPartitionsEnabled() {
  if (SysOptions()) ApplyPartitionsEnabled(*SysOptions()->PartitionOptions1(), ReadFieldByte(fields::kPartitionsEnabled));
}

void TVentrimaPanel_VU::FillPartitionBells() {
  if (SysOptions()) ApplyPartitionBells(*SysOptions()->PartitionOptions2(), ReadFieldByte(fields::kPartitionBells));
}

void TVentrimaPanel_VU::FillSystemOptions2() {
  if (!SysOptions()) return;
  TKRNSystemOptions2& options = *SysOptions()->SystemOptions2();
  ApplySystemOptions2(options, ReadFieldByte(fields::kSystemOptions2));
  // Taken from the options after they are decoded, so the panel's code length is that of the byte
  // just read and not the earlier one.
  SetUserCodeLength(options.UserCodeLength());
}

void TVentrimaPanel_VU::FillSystemOptions3() {
  if (SysOptions()) ApplySystemOptions3(*SysOptions()->SystemOptions3(), ReadFieldByte(fields::kSystemOptions3));
}

void TVentrimaPanel_VU::FillRestrictOptions() {
  if (SysOptions()) ApplyRestrictOptions(*SysOptions()->RestrictOptions(), ReadFieldByte(fields::kRestrictOptions));
}

void TVentrimaPanel_VU::FillDialerOptions1() {
  if (SysOptions()) ApplyDialerOptions1(*SysOptions()->DialerOptions1(), ReadFieldByte(fields::kDialerOptions1));
}

void TVentrimaPanel_VU::FillDialerOptions2() {
  // The false marks the VU's form of this byte; SetDialerOptions2 must pass the same, or the byte
  // would be written by another rule than it is read by.
  if (SysOptions())
    ApplyDialerOptions2(*SysOptions()->DialerOptions2(), ReadFieldByte(fields::kDialerOptions2), false);
}

void TVentrimaPanel_VU::FillAccessOptions() {
  if (SysOptions()) ApplyAccessOptions(*SysOptions()->AccessOptions(), ReadFieldByte(fields::kAccessOptions));
}

// ---- VU writers ---------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetSystemOptions1(TKRNSystemOptions1* Value) {
  // The writers share this pattern: nothing happens without a source or without the panel's own
  // options; otherwise the panel's object is updated first, and then the byte, encoded from Value,
  // is written.
  if (!Value || !SysOptions()) return;
  SysOptions()->SystemOptions1()->Assign(*Value);
  WriteField(fields::kSystemOptions1, 1, {SystemOptions1Byte(*Value)});
}

void TVentrimaPanel_VU::SetPartitionsEnabled(TKRNPartitionOptions1* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetPartitionOptions1(Value);
  WriteField(fields::kPartitionsEnabled, 1, {PartitionsEnabledByte(*Value)});
}

void TVentrimaPanel_VU::SetPartitionBells(TKRNPartitionOptions2* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetPartitionOptions2(Value);
  WriteField(fields::kPartitionBells, 1, {PartitionBellsByte(*Value)});
}

void TVentrimaPanel_VU::SetSystemOptions2(TKRNSystemOptions2* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetSystemOptions2(Value);
  // Keeps the panel's code length in step with the options, as FillSystemOptions2 does after a
  // read.
  SetUserCodeLength(Value->UserCodeLength());
  WriteField(fields::kSystemOptions2, 1, {SystemOptions2Byte(*Value)});
}

void TVentrimaPanel_VU::SetSystemOptions3(TKRNSystemOptions3* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetSystemOptions3(Value);
  WriteField(fields::kSystemOptions3, 1, {SystemOptions3Byte(*Value)});
}

void TVentrimaPanel_VU::SetRestrictOptions(TKRNRestrictOptions* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetRestrictOptions(Value);
  WriteField(fields::kRestrictOptions, 1, {RestrictOptionsByte(*Value)});
}

void TVentrimaPanel_VU::SetDialerOptions1(TKRNDialerOptions1* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetDialerOptions1(Value);
  WriteField(fields::kDialerOptions1, 1, {DialerOptions1Byte(*Value)});
}

void TVentrimaPanel_VU::SetDialerOptions2(TKRNDialerOptions2* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetDialerOptions2(Value);
  // The same false as in FillDialerOptions2.
  WriteField(fields::kDialerOptions2, 1, {DialerOptions2Byte(*Value, false)});
}

void TVentrimaPanel_VU::SetAccessOptions(TKRNAccessOptions* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SetAccessOptions(Value);
  WriteField(fields::kAccessOptions, 1, {AccessOptionsByte(*Value)});
}

// Writes each group through its own setter. A group that is null in Value is skipped by that
// setter, and the others are still written.
void TVentrimaPanel_VU::SetSystemOptionsGroup(TKRNSystemOptions* Value) {
  if (!Value) return;
  SetSystemOptions1(Value->SystemOptions1());
  SetPartitionsEnabled(Value->PartitionOptions1());
  SetPartitionBells(Value->PartitionOptions2());
  SetSystemOptions2(Value->SystemOptions2());
  SetSystemOptions3(Value->SystemOptions3());
  SetRestrictOptions(Value->RestrictOptions());
  SetDialerOptions1(Value->DialerOptions1());
  SetDialerOptions2(Value->DialerOptions2());
  SetAccessOptions(Value->AccessOptions());
}

// ---- Installer ----------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillInstallerCode(TPanelInstaller* Value) {
  // A given installer is filled in place of the panel's own, which then stays as it was; null
  // means the panel's own.
  TPanelInstaller* target = Value ? Value : PanelInstaller();
  if (!target) return;
  target->SetInstallerCode({});
  TValuesArray bytes(3, 0);
  ReadField(fields::kInstallerCode, 1, bytes);
  std::string code = HexText(bytes);
  // A nibble A stands for the digit zero, so the text 12A34A becomes 120340. A true zero nibble
  // already reads as 0 and passes unchanged.
  std::replace(code.begin(), code.end(), 'A', '0');
  target->SetInstallerCode(code);
}

void TVentrimaPanel_VU::FillInstallerCodeLock(TPanelInstaller* Value) {
  TPanelInstaller* target = Value ? Value : PanelInstaller();
  if (!target) return;
  target->SetInstallerLock(0);
  target->SetInstallerLock(ReadFieldByte(fields::kInstallerLock));
}

// Both parts get the same Value, so they fill the same installer, be it the given one or the
// panel's.
void TVentrimaPanel_VU::FillInstallerGroup(TPanelInstaller* Value) {
  FillInstallerCode(Value);
  FillInstallerCodeLock(Value);
}

void TVentrimaPanel_VU::SetInstallerCode(const std::string& Code) {
  TPanelInstaller* installer = PanelInstaller();
  // An unchanged code causes no write. The comparison comes before the padding, so "7" differs
  // from a kept "007" and is written again.
  if (!installer || Code == installer->InstallerCode()) return;
  // Short codes are filled with zeros on the left up to three characters, "7" to "007"; longer
  // ones stay as given.
  const std::string padded = Code.size() < 3 ? std::string(3 - Code.size(), '0') + Code : Code;
  installer->SetInstallerCode(padded);
  WriteField(fields::kInstallerCode, 1, InstallerCodeBytes(padded));
}

void TVentrimaPanel_VU::SetInstallerLock(uint8_t Value) {
  TPanelInstaller* installer = PanelInstaller();
  // An unchanged lock value ends here, with no write to the image.
  if (!installer || Value == installer->InstallerLock()) return;
  installer->SetInstallerLock(Value);
  WriteField(fields::kInstallerLock, 1, {Value});
}

// Goes through the two setters, so their own rules on unchanged values and padding hold here as
// well.
void TVentrimaPanel_VU::SetPanelInstaller(TPanelInstaller* Value) {
  if (!Value) return;
  SetInstallerCode(Value->InstallerCode());
  SetInstallerLock(Value->InstallerLock());
}

void TVentrimaPanel_OLA::SetInstallerCode(const std::string& Code) {
  TPanelInstaller* installer = PanelInstaller();
  // Unlike the VU's method this one does not compare with the present code, so an equal code is
  // written again.
  if (!installer) return;
  // Fills up to six digits, so that all three bytes come from the code: "123" becomes "000123".
  const std::string padded = Code.size() < 6 ? std::string(6 - Code.size(), '0') + Code : Code;
  installer->SetInstallerCode(padded);
  // The panel keeps a zero digit as the nibble A.
  std::string stored = padded;
  // Done on a copy, so the installer object keeps its plain digits. "000123" turns into "AAA123"
  // and is stored as 0xAA, 0xA1, 0x23; FillInstallerCode turns the A's back into zeros.
  std::replace(stored.begin(), stored.end(), '0', 'A');
  WriteField(fields::kInstallerCode, 1, InstallerCodeBytes(stored));
}

void TVentrimaPanel_OLA::SetInstallerLock(uint8_t Value) {
  TPanelInstaller* installer = PanelInstaller();
  // As with the code, an equal lock value is written again.
  if (!installer) return;
  installer->SetInstallerLock(Value);
  WriteField(fields::kInstallerLock, 1, {Value});
}

// ---- OLA readers --------------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillSystemOptions1(TKRNSystemOptions1* Value) {
  // The OLA readers can decode into an object of the caller. Then the panel's own options are
  // neither needed nor touched; with null the panel's own are filled, or nothing when there are
  // none.
  TKRNSystemOptions1* t = Value ? Value : (SysOptions() ? SysOptions()->SystemOptions1() : nullptr);
  // The false is the counterpart of the VU reader's true.
  if (t) ApplySystemOptions1(*t, ReadFieldByte(fields::kSystemOptions1), false);
}

void TVentrimaPanel_OLA::FillPartitionsEnabled(TKRNPartitionOptions1* Value) {
  TKRNPartitionOptions1* t = Value ? Value : (SysOptions() ? SysOptions()->PartitionOptions1() : nullptr);
  if (t) ApplyPartitionsEnabled(*t, ReadFieldByte(fields::kPartitionsEnabled));
}

void TVentrimaPanel_OLA::FillPartitionBells(TKRNPartitionOptions2* Value) {
  TKRNPartitionOptions2* t = Value ? Value : (SysOptions() ? SysOptions()->PartitionOptions2() : nullptr);
  if (t) ApplyPartitionBells(*t, ReadFieldByte(fields::kPartitionBells));
}

void TVentrimaPanel_OLA::FillSystemOptions2(TKRNSystemOptions2* Value) {
  TKRNSystemOptions2* t = Value ? Value : (SysOptions() ? SysOptions()->SystemOptions2() : nullptr);
  if (!t) return;
  ApplySystemOptions2(*t, ReadFieldByte(fields::kSystemOptions2));
  // This sets the length of the panel itself, also when the options were decoded into an object
  // the caller passed.
  SetUserCodeLength(t->UserCodeLength());
}

void TVentrimaPanel_OLA::FillSystemOptions3(TKRNSystemOptions3* Value) {
  TKRNSystemOptions3* t = Value ? Value : (SysOptions() ? SysOptions()->SystemOptions3() : nullptr);
  if (t) ApplySystemOptions3(*t, ReadFieldByte(fields::kSystemOptions3));
}

void TVentrimaPanel_OLA::FillRestrictOptions(TKRNRestrictOptions* Value) {
  TKRNRestrictOptions* t = Value ? Value : (SysOptions() ? SysOptions()->RestrictOptions() : nullptr);
  if (!t) return;
  ApplyRestrictOptions(*t, ReadFieldByte(fields::kRestrictOptions));
  // This option is not in the restrict byte but in bit 7 of the second extra options byte, so a
  // second read is needed. 0x80 turns it on, 0x7F leaves it off.
  t->SetRestrictArmingOnFailToCommunicate((ReadFieldByte(fields::kPanelExtraOptions2) & 0x80) != 0);
}

void TVentrimaPanel_OLA::FillDialerOptions1(TKRNDialerOptions1* Value) {
  TKRNDialerOptions1* t = Value ? Value : (SysOptions() ? SysOptions()->DialerOptions1() : nullptr);
  if (t) ApplyDialerOptions1(*t, ReadFieldByte(fields::kDialerOptions1));
}

void TVentrimaPanel_OLA::FillDialerOptions2(TKRNDialerOptions2* Value) {
  TKRNDialerOptions2* t = Value ? Value : (SysOptions() ? SysOptions()->DialerOptions2() : nullptr);
  // The true picks the OLA form of the byte and has to match SetDialerOptions2 below.
  if (t) ApplyDialerOptions2(*t, ReadFieldByte(fields::kDialerOptions2), true);
}

void TVentrimaPanel_OLA::FillAccessOptions(TKRNAccessOptions* Value) {
  TKRNAccessOptions* t = Value ? Value : (SysOptions() ? SysOptions()->AccessOptions() : nullptr);
  if (!t) return;
  ApplyAccessOptions(*t, ReadFieldByte(fields::kAccessOptions));
  // The reporting part of the access options has a byte of its own; reading only the first would
  // leave that part as it was.
  ApplyAccessReporting(*t, ReadFieldByte(fields::kAccessReporting));
}

void TVentrimaPanel_OLA::FillPanelExtraOptions(TKRNPanelExtraOptions* Value) {
  TKRNPanelExtraOptions* t = Value ? Value : (SysOptions() ? SysOptions()->PanelExtraOptions() : nullptr);
  // Only bit 0 counts here: 0x03 turns the option on and 0x02 turns it off.
  if (t) t->SetEnableIfUsingAnTQX4WithoutAnJ833((ReadFieldByte(fields::kPanelExtraOptions) & 1) != 0);
}

void TVentrimaPanel_OLA889_V270::FillPanelExtraOptions(TKRNPanelExtraOptions* Value) {
  TKRNPanelExtraOptions* t = Value ? Value : (SysOptions() ? SysOptions()->PanelExtraOptions() : nullptr);
  if (!t) return;
  // SupportBuzzerAlarmOptions() goes into the decoding here and into the encoding in
  // SetPanelExtraOptions, so both treat the byte by the same rule.
  ApplyPanelExtraOptions(*t, ReadFieldByte(fields::kPanelExtraOptions), SupportBuzzerAlarmOptions());
  ApplyPanelExtraOptions2(*t, ReadFieldByte(fields::kPanelExtraOptions2));
}

// The forms without an argument pass null, which chooses the panel's own options. They run the OLA
// bodies above, so the additional OLA bytes are read as well.
void TVentrimaPanel_OLA::FillSystemOptions1() { FillSystemOptions1(static_cast<TKRNSystemOptions1*>(nullptr)); }
void TVentrimaPanel_OLA::FillPartitionsEnabled() { FillPartitionsEnabled(static_cast<TKRNPartitionOptions1*>(nullptr)); }
void TVentrimaPanel_OLA::FillPartitionBells() { FillPartitionBells(static_cast<TKRNPartitionOptions2*>(nullptr)); }
void TVentrimaPanel_OLA::FillSystemOptions2() { FillSystemOptions2(static_cast<TKRNSystemOptions2*>(nullptr)); }
void TVentrimaPanel_OLA::FillSystemOptions3() { FillSystemOptions3(static_cast<TKRNSystemOptions3*>(nullptr)); }
void TVentrimaPanel_OLA::FillRestrictOptions() { FillRestrictOptions(static_cast<TKRNRestrictOptions*>(nullptr)); }
void TVentrimaPanel_OLA::FillDialerOptions1() { FillDialerOptions1(static_cast<TKRNDialerOptions1*>(nullptr)); }
void TVentrimaPanel_OLA::FillDialerOptions2() { FillDialerOptions2(static_cast<TKRNDialerOptions2*>(nullptr)); }
void TVentrimaPanel_OLA::FillAccessOptions() { FillAccessOptions(static_cast<TKRNAccessOptions*>(nullptr)); }

// ---- OLA writers --------------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetSystemOptions1(TKRNSystemOptions1* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SystemOptions1()->Assign(*Value);
  WriteField(fields::kSystemOptions1, 1, {SystemOptions1Byte(*Value)});
}

void TVentrimaPanel_OLA::SetPartitionsEnabled(TKRNPartitionOptions1* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->PartitionOptions1()->Assign(*Value);
  // Encoded from Value, like the object's copy, so the image and the object come from the same
  // source.
  WriteField(fields::kPartitionsEnabled, 1, {PartitionsEnabledByte(*Value)});
}

void TVentrimaPanel_OLA::SetPartitionBells(TKRNPartitionOptions2* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->PartitionOptions2()->Assign(*Value);
  WriteField(fields::kPartitionBells, 1, {PartitionBellsByte(*Value)});
}

void TVentrimaPanel_OLA::SetSystemOptions2(TKRNSystemOptions2* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SystemOptions2()->Assign(*Value);
  // The same step as in the reader: a new code length must reach the panel along with the options.
  SetUserCodeLength(Value->UserCodeLength());
  WriteField(fields::kSystemOptions2, 1, {SystemOptions2Byte(*Value)});
}

void TVentrimaPanel_OLA::SetSystemOptions3(TKRNSystemOptions3* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->SystemOptions3()->Assign(*Value);
  WriteField(fields::kSystemOptions3, 1, {SystemOptions3Byte(*Value)});
}

void TVentrimaPanel_OLA::SetRestrictOptions(TKRNRestrictOptions* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->RestrictOptions()->Assign(*Value);
  WriteField(fields::kRestrictOptions, 1, {RestrictOptionsByte(*Value)});
  // Bit 7 shares its byte with the extra options, so the byte is read first and only that bit
  // changes. 0x05 becomes 0x85 when the option is on, and 0x85 goes back to 0x05 when it is off.
  uint8_t extra = ReadFieldByte(fields::kPanelExtraOptions2);
  extra = static_cast<uint8_t>(Value->RestrictArmingOnFailToCommunicate() ? extra | 0x80 : extra & 0x7F);
  WriteField(fields::kPanelExtraOptions2, 1, {extra});
}

void TVentrimaPanel_OLA::SetDialerOptions1(TKRNDialerOptions1* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->DialerOptions1()->Assign(*Value);
  WriteField(fields::kDialerOptions1, 1, {DialerOptions1Byte(*Value)});
}

void TVentrimaPanel_OLA::SetDialerOptions2(TKRNDialerOptions2* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->DialerOptions2()->Assign(*Value);
  // The same true as in the OLA reader.
  WriteField(fields::kDialerOptions2, 1, {DialerOptions2Byte(*Value, true)});
}

void TVentrimaPanel_OLA::SetAccessOptions(TKRNAccessOptions* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->AccessOptions()->Assign(*Value);
  WriteField(fields::kAccessOptions, 1, {AccessOptionsByte(*Value)});
  // The second half of the pair FillAccessOptions reads; both bytes have to be written for the
  // options to come back whole.
  WriteField(fields::kAccessReporting, 1, {AccessReportingByte(*Value)});
}

void TVentrimaPanel_OLA::SetPanelExtraOptions(TKRNPanelExtraOptions* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->PanelExtraOptions()->Assign(*Value);
  // The byte is written whole as 1 or 0, with no other bit carried over from the image.
  WriteField(fields::kPanelExtraOptions, 1, {static_cast<uint8_t>(Value->EnableIfUsingAnTQX4WithoutAnJ833() ? 1 : 0)});
}

void TVentrimaPanel_OLA889_V270::SetPanelExtraOptions(TKRNPanelExtraOptions* Value) {
  if (!Value || !SysOptions()) return;
  SysOptions()->PanelExtraOptions()->Assign(*Value);
  WriteField(fields::kPanelExtraOptions, 1, {PanelExtraOptionsByte(*Value, SupportBuzzerAlarmOptions())});
  // The present byte is handed to the encoder together with the options, because bit 7 of it is
  // also written by SetRestrictOptions.
  WriteField(fields::kPanelExtraOptions2, 1,
             {PanelExtraOptions2Byte(*Value, ReadFieldByte(fields::kPanelExtraOptions2))});
}

void TVentrimaPanel_OLA::SetSystemOptionsGroup(TKRNSystemOptions* Value) {
  if (!Value) return;
  // The VU's group knows nothing of the extra options, so they are written here. They go first:
  // the V270 class writes kPanelExtraOptions2 with them, and the restrict options, which keep a
  // bit in that byte, follow in the VU's group.
  SetPanelExtraOptions(Value->PanelExtraOptions());
  TVentrimaPanel_VU::SetSystemOptionsGroup(Value);
}

// ---- Hidden sections ----------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillHiddenSections() {
  TOLAHiddenSectionList* sections = HiddenSections();
  if (!sections) return;
  TValuesArray bytes(32, 0);
  // All or nothing: unless the full 32 bytes arrive, the sections keep their former texts and
  // values.
  if (ReadField(fields::kHiddenSections, 1, bytes) != 32 || bytes.size() != 32) return;
  // Bounded by the list and by the 32 bytes, so a longer list leaves its further sections
  // untouched.
  for (int i = 0; i < sections->Count() && i < 32; ++i) {
    TOLAHiddenSection* section = sections->GetItem(i);
    if (!section) continue;
    // The label is the place in the list plus 4060: the first section is [4060] and the last of
    // the 32 is [4091].
    section->SetSection("[" + std::to_string(4060 + i) + "]");
    section->SetDescription({});
    section->SetValue(bytes[static_cast<size_t>(i)]);
  }
}

void TVentrimaPanel_OLA::SetHiddenSectionList(TOLAHiddenSectionList* Value) {
  TOLAHiddenSectionList* sections = HiddenSections();
  // Sections are matched by place, so lists of different length are refused whole, before anything
  // is copied or written.
  if (!Value || !sections || Value->Count() != sections->Count()) return;
  // A place with no section on either side keeps this zero, and zero is what is written for it.
  TValuesArray bytes(32, 0);
  for (int i = 0; i < sections->Count(); ++i) {
    TOLAHiddenSection* own = sections->GetItem(i);
    const TOLAHiddenSection* given = Value->GetItem(i);
    if (!own || !given) continue;
    own->Assign(*given);
    // Read from the panel's own section after the copy. The limit guards the 32 bytes; sections
    // past it are copied to the object only.
    if (i < 32) bytes[static_cast<size_t>(i)] = own->Value();
  }
  // One write for all 32 bytes, after the loop, so the field never holds a half-copied list.
  WriteField(fields::kHiddenSections, 1, bytes);
}

}  // namespace panel
