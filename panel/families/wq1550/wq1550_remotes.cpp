// The WQ1550 panel's remote controls: group 0 of each user's record (record type 7, users 1
// to 16) holds the remote's serial, the actions of its buttons and button pairs and its two
// one-touch options. The remote's type is not read from the record but told by its buttons.
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/remote_controls.h"

namespace panel {

namespace {

constexpr uint32_t kRemoteRecordType = 7;
constexpr uint32_t kRemoteGroup = 0;
// Four bytes from offset 2, so 2 to 5: values[0] is byte 2 and values[3] is byte 5, just before
// the options byte.
constexpr TSubGIDInfo kRemoteButtonBytes = 0x0402;
constexpr uint8_t kRemoteOptionsByte = 6;
constexpr uint8_t kRemoteTypeByte = 7;
constexpr int32_t kRemoteCount = 16;
constexpr uint8_t kOneTouchOutputBit = 0x01;
constexpr uint8_t kOneTouchDisarmBit = 0x02;

using B = TWQ1550ButtonOption;

B HighNibble(uint8_t Byte) { return static_cast<B>(Byte >> 4); }
B LowNibble(uint8_t Byte) { return static_cast<B>(Byte & 0x0F); }
// Packs two actions into one byte: 3 and 10 give 0x3A. Low is masked so that a larger value cannot
// spill into High's half.
uint8_t NibblePair(B High, B Low) {
  return static_cast<uint8_t>((static_cast<uint8_t>(High) << 4) | (static_cast<uint8_t>(Low) & 0x0F));
}

}  // namespace

TWQ1550RemoteControl* TWQ1550Panel::RemoteAt(int32_t Index) const {
  // Item n of the list is remote n; item 0 is not used.
  if (!FRemoteControlList || Index < 1 || Index > kRemoteCount || Index >= FRemoteControlList->Count()) return nullptr;
  return dynamic_cast<TWQ1550RemoteControl*>(FRemoteControlList->GetItem(Index));
}

// ---- Readers ------------------------------------------------------------------------------------

void TWQ1550Panel::FillRemoteControlGroup() {
  FillRemoteControlUsed();
  // Gives a provisional type that DeriveRemoteTypes replaces at the end of this pass.
  FillRemoteTypes();
  FillRemoteSerialNos();
  FillRemoteOptions();
  FillRemoteButtons();
  // Needs the options and the buttons of the remotes, so it has to follow both readers.
  DeriveRemoteTypes();
  // Clears the marks last, so that values just read do not pass for edits in SetRemoteControl.
  if (FRemoteControlList) FRemoteControlList->ResetChanged();
}

void TWQ1550Panel::FillRemoteControlUsed() {
  if (!FRemoteControlList) return;
  // Runs from 0, so item 0 is marked as well.
  for (int i = 0; i < FRemoteControlList->Count(); ++i)
    if (TPanelRemoteControl* remote = FRemoteControlList->GetItem(i)) remote->SetUsed(true);
}

void TWQ1550Panel::FillRemoteTypes() {
  for (int32_t n = 1; n <= kRemoteCount; ++n) {
    TWQ1550RemoteControl* remote = RemoteAt(n);
    uint8_t byte = 0;
    if (!remote || !ReadRecordByte(kRemoteRecordType, static_cast<uint32_t>(n), kRemoteGroup, kRemoteTypeByte, byte))
      continue;
    // The byte is one above the type, and 0 counts as the first type too: 0 and 1 both give 0, 3
    // gives 2.
    remote->SetRemType(static_cast<TRemType>(byte == 0 ? 0 : byte - 1));
  }
}

void TWQ1550Panel::FillRemoteSerialNos() {
  for (int32_t n = 1; n <= kRemoteCount; ++n) {
    // A missing remote or a failed read skips this remote only; the serial it has stays.
    TWQ1550RemoteControl* remote = RemoteAt(n);
    std::string serial;
    if (remote && ReadSerialNo(kRemoteRecordType, static_cast<uint32_t>(n), serial)) remote->SetSerialNo(serial);
  }
}

void TWQ1550Panel::FillRemoteOptions() {
  for (int32_t n = 1; n <= kRemoteCount; ++n) {
    TWQ1550RemoteControl* remote = RemoteAt(n);
    uint8_t byte = 0;
    if (!remote ||
        !ReadRecordByte(kRemoteRecordType, static_cast<uint32_t>(n), kRemoteGroup, kRemoteOptionsByte, byte))
      continue;
    // Both options come from one byte: 0x02 means one-touch disarm without the output button.
    remote->RemoteOptions().SetKLQ4OneTouchOutputButton((byte & kOneTouchOutputBit) != 0);
    remote->RemoteOptions().SetKLQ4OneTouchDisarm((byte & kOneTouchDisarmBit) != 0);
  }
}

void TWQ1550Panel::FillRemoteButtons() {
  for (int32_t n = 1; n <= kRemoteCount; ++n) {
    TWQ1550RemoteControl* remote = RemoteAt(n);
    TDynArray DA, values;
    if (!remote ||
        !ReadSubGroup(kRemoteRecordType, static_cast<uint32_t>(n), kRemoteGroup, kRemoteButtonBytes, DA, values))
      continue;
    remote->SetButtonA(HighNibble(values[0]));
    remote->SetButtonB(LowNibble(values[0]));
    remote->SetButtonC(HighNibble(values[1]));
    // The low nibble of byte 3 is ButtonD or ButtonBC by the type, which the buttons tell.
    remote->SetButtonBC(LowNibble(values[1]));
    remote->SetButtonD(LowNibble(values[1]));
    remote->SetButtonE(HighNibble(values[2]));
    remote->SetButtonF(LowNibble(values[2]));
    remote->SetButtonCD(HighNibble(values[3]));
    remote->SetButtonEF(LowNibble(values[3]));
  }
}

void TWQ1550Panel::DeriveRemoteTypes() {
  for (int32_t n = 1; n <= kRemoteCount; ++n) {
    TWQ1550RemoteControl* remote = RemoteAt(n);
    if (!remote) continue;
    const TWQRemoteOptions& options = remote->RemoteOptions();
    const bool anyOption = options.KLQ4OneTouchOutputButton() || options.KLQ4OneTouchDisarm();
    // ButtonD is left out of this test because it still mirrors ButtonBC and would spoil the
    // result.
    const bool onlyBC = remote->ButtonA() == B::bwqDisabled && remote->ButtonB() == B::bwqDisabled &&
                        remote->ButtonC() == B::bwqDisabled && remote->ButtonE() == B::bwqDisabled &&
                        remote->ButtonF() == B::bwqDisabled && remote->ButtonCD() == B::bwqDisabled &&
                        remote->ButtonEF() == B::bwqDisabled;
    // Only E, F and the pairs CD and EF prove a four-button remote; the shared nibble of D and BC
    // proves nothing.
    const bool fourButtons = remote->ButtonE() != B::bwqDisabled || remote->ButtonF() != B::bwqDisabled ||
                             remote->ButtonCD() != B::bwqDisabled || remote->ButtonEF() != B::bwqDisabled;
    // The tests run from the narrowest to the widest: a BC action with nothing else and no option
    // is rtKLQ987; an action on E, F, CD or EF, or an option, makes rtKLQ4 and keeps D; what
    // remains, such as actions on A and B alone, is rtKLQ2_6 and keeps BC.
    if (remote->ButtonBC() != B::bwqDisabled && onlyBC && !anyOption) {
      remote->SetButtonD(B::bwqDisabled);
      remote->SetRemType(TRemType::rtKLQ987);
    } else if (fourButtons || anyOption) {
      remote->SetButtonBC(B::bwqDisabled);
      remote->SetRemType(TRemType::rtKLQ4);
    } else {
      remote->SetButtonD(B::bwqDisabled);
      remote->SetRemType(TRemType::rtKLQ2_6);
    }
  }
}

// ---- Writers ------------------------------------------------------------------------------------

void TWQ1550Panel::SetRemoteControlList(TRemoteControlList* Value) {
  if (Value) {
    // Item 0 is no remote: it is never written.
    for (int i = 1; i < Value->Count(); ++i) {
      auto* remote = dynamic_cast<TWQ1550RemoteControl*>(Value->GetItem(i));
      if (remote && remote->Changed()) SetRemoteControl(remote);
    }
  }
  // The marks of the panel's own list are cleared even when Value is null.
  if (FRemoteControlList) FRemoteControlList->ResetChanged();
}

// The remote is found by its own RemoteControlID, not by its position in the list. Each step below
// skips a remote that RemoteAt does not find.
void TWQ1550Panel::SetRemoteControl(TWQ1550RemoteControl* Value) {
  if (!Value || !Value->Changed()) return;
  const auto index = static_cast<int32_t>(Value->RemoteControlID());
  SetRemoteSerialNo(index, Value->SerialNo(), FIsReversed);
  SetRemoteType(index, Value);
  SetRemoteButtons(index, Value);
  SetRemoteOptions(index, &Value->RemoteOptions());
}

void TWQ1550Panel::SetRemoteSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed) {
  TWQ1550RemoteControl* remote = RemoteAt(Index);
  if (!remote || remote->SerialNo() == SerialNo) return;
  // The serial is set in the callback, so the held remote changes only if WriteSerialNo calls it.
  WriteSerialNo(kRemoteRecordType, Index, SerialNo, Reversed, [&] { remote->SetSerialNo(SerialNo); });
}

// Only the held remote changes: the type byte of the record is not written, and the next reading
// derives the type from the buttons again.
void TWQ1550Panel::SetRemoteType(int32_t Index, const TPanelRemoteControl* Value) {
  TWQ1550RemoteControl* remote = RemoteAt(Index);
  if (remote && Value && Value->Changed()) remote->SetRemType(Value->RemType());
}

void TWQ1550Panel::SetRemoteButtons(int32_t Index, const TWQ1550RemoteControl* Value) {
  TWQ1550RemoteControl* remote = RemoteAt(Index);
  if (!remote || !Value || !Value->Changed()) return;
  TDynArray DA, values;
  // Comes before the setters: if the record cannot be read, the held remote keeps its old buttons
  // as well.
  if (!ReadSubGroup(kRemoteRecordType, static_cast<uint32_t>(Index), kRemoteGroup, kRemoteButtonBytes, DA, values))
    return;
  remote->SetButtonA(Value->ButtonA());
  remote->SetButtonB(Value->ButtonB());
  remote->SetButtonC(Value->ButtonC());
  remote->SetButtonBC(Value->ButtonBC());
  remote->SetButtonD(Value->ButtonD());
  remote->SetButtonE(Value->ButtonE());
  remote->SetButtonF(Value->ButtonF());
  remote->SetButtonCD(Value->ButtonCD());
  remote->SetButtonEF(Value->ButtonEF());
  // D and BC share a nibble in the record, so the type decides which one is stored: for rtKLQ4
  // with C = 2 and D = 7 the byte is 0x27. The held remote keeps both values.
  const B third = Value->RemType() == TRemType::rtKLQ4 ? Value->ButtonD() : Value->ButtonBC();
  values = {NibblePair(Value->ButtonA(), Value->ButtonB()), NibblePair(Value->ButtonC(), third),
            NibblePair(Value->ButtonE(), Value->ButtonF()), NibblePair(Value->ButtonCD(), Value->ButtonEF())};
  SetRecordEx(kRemoteRecordType, static_cast<uint32_t>(Index), kRemoteGroup, kRemoteButtonBytes, DA, values);
}

void TWQ1550Panel::SetRemoteOptions(int32_t Index, const TWQRemoteOptions* Value) {
  TWQ1550RemoteControl* remote = RemoteAt(Index);
  // The options have a change mark of their own, so an edit to the buttons alone does not rewrite
  // this byte.
  if (!remote || !Value || !Value->Changed()) return;
  remote->RemoteOptions().Assign(*Value);
  // Built from zero and not merged with the stored byte: both options on give 0x03, and the upper
  // six bits are written as 0.
  uint8_t byte = 0;
  if (Value->KLQ4OneTouchOutputButton()) byte |= kOneTouchOutputBit;
  if (Value->KLQ4OneTouchDisarm()) byte |= kOneTouchDisarmBit;
  PatchRecordByte(kRemoteRecordType, static_cast<uint32_t>(Index), kRemoteGroup, kRemoteOptionsByte,
                  [byte](uint8_t) { return byte; });
}

}  // namespace panel
