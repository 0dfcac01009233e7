// The remote controls of a WQ/RT/Y panel: the default button set (item 0), each remote's
// serial, buttons and KLQ4 options from the image, and its model, which the image does not
// hold: kept as a small data-stream record of its own, or derived from the buttons.
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/families/wqrt/wqrt_casts.h"

#include "panel/items/remote_controls.h"

namespace panel {

namespace {

// The four button bytes: A B, C and D (a KLQ4) or BC, E F, CD EF, high nibble first.
TValuesArray RemoteButtonBytes(const TWQRemoteControl& Remote) {
  // Both codes are cut to four bits before packing, so codes 0 to 15 survive. High 3 with Low 10
  // gives 0x3A.
  auto pair = [](TPanelButtonAction High, TPanelButtonAction Low) {
    return static_cast<uint8_t>((static_cast<uint8_t>(High) & 15) << 4 | (static_cast<uint8_t>(Low) & 15));
  };
  // The low nibble of byte 1 is shared: it carries D for a KLQ4 and BC for the other models. The
  // remote passed in must therefore have its model set before its bytes are built, or the wrong
  // one of the two goes into the image.
  const TPanelButtonAction fourth = Remote.RemType() == TRemType::rtKLQ4 ? Remote.ButtonD() : Remote.ButtonBC();
  return TValuesArray{pair(Remote.ButtonA(), Remote.ButtonB()), pair(Remote.ButtonC(), fourth),
                      pair(Remote.ButtonE(), Remote.ButtonF()), pair(Remote.ButtonCD(), Remote.ButtonEF())};
}

// The mask lets a caller pass the whole byte for its low nibble and the byte shifted right by four
// for its high one.
TPanelButtonAction Action(uint8_t Nibble) { return static_cast<TPanelButtonAction>(Nibble & 15); }

// Button bytes read into a remote (or the default set). An unprogrammed set (bytes 0 and 1
// all zero) gets the factory buttons A, B, C and BC and keeps the others.
void ReadButtons(TWQRemoteControl& Remote, const TValuesArray& b) {
  // Bytes 2 and 3 play no part in this test. The early return matters: falling through would
  // overwrite the factory buttons with the zero codes just found.
  if (b[0] == 0 && b[1] == 0) {
    Remote.SetButtonA(TPanelButtonAction::baRegularArming);
    Remote.SetButtonB(TPanelButtonAction::baPGMGroup8);
    Remote.SetButtonC(TPanelButtonAction::baPGMGroup9);
    Remote.SetButtonBC(TPanelButtonAction::baDisabled);
    return;
  }
  // The inverse of RemoteButtonBytes: 0x3A in byte 0 gives action 3 for A and action 10 for B.
  Remote.SetButtonA(Action(b[0] >> 4));
  Remote.SetButtonB(Action(b[0]));
  Remote.SetButtonC(Action(b[1] >> 4));
  Remote.SetButtonD(Action(b[1]));
  Remote.SetButtonE(Action(b[2] >> 4));
  Remote.SetButtonF(Action(b[2]));
  Remote.SetButtonCD(Action(b[3] >> 4));
  Remote.SetButtonEF(Action(b[3]));
  // D and BC come from the same nibble, and the bytes do not tell which is meant, so both get the
  // value. For a remote without a stored model, DeriveRemoteTypes later disables the one that does
  // not belong.
  Remote.SetButtonBC(Remote.ButtonD());
}

// Both D and BC are copied, whichever the model uses. The model itself is not, and goes through
// SetRemoteType.
void CopyButtons(TWQRemoteControl& Target, const TWQRemoteControl& Source) {
  Target.SetButtonA(Source.ButtonA());
  Target.SetButtonB(Source.ButtonB());
  Target.SetButtonC(Source.ButtonC());
  Target.SetButtonBC(Source.ButtonBC());
  Target.SetButtonD(Source.ButtonD());
  Target.SetButtonE(Source.ButtonE());
  Target.SetButtonF(Source.ButtonF());
  Target.SetButtonCD(Source.ButtonCD());
  Target.SetButtonEF(Source.ButtonEF());
}

// The option byte of remote Index holds two remotes: odd ones in bits 0-1, even in 4-5.
int32_t KLQ4Record(int32_t Index) { return (Index + 1) / 2; }
int KLQ4Shift(int32_t Index) { return Index % 2 == 1 ? 0 : 4; }

}  // namespace

// The count includes the default set at item 0, so the highest remote number is one less, and
// loops over remotes run from 1 while below this count.
int32_t TWQ_RT_BasePanel::GetRemoteControlCount() const {
  return FRemoteControlList ? FRemoteControlList->Count() : 0;
}

TWQRemoteControl* TWQ_RT_BasePanel::GetRemoteControl(int32_t Index) const {
  // Item 0 is refused because it is the default set and not a remote. The other methods lean on
  // this check and treat a null result as "no such remote".
  if (!FRemoteControlList || Index < 1 || Index > FRemoteControlList->Count() - 1) return nullptr;
  return WqrtListItem<TWQRemoteControl>(FRemoteControlList, Index);
}

// The result points at the options held by the remote itself, so changes through it reach the
// remote, and it must not outlive the remote.
TWQRemoteOptions* TWQ_RT_BasePanel::GetRemoteOptions(int32_t Index) const {
  TWQRemoteControl* remote = GetRemoteControl(Index);
  return remote ? &remote->RemoteOptions() : nullptr;
}

void TWQ_RT_BasePanel::GetRemoteControlSerialNo(int32_t Index, std::string& Serial) const {
  // For an unknown index Serial keeps what the caller put in it, so an old text there is not
  // cleared.
  if (TWQRemoteControl* remote = GetRemoteControl(Index)) Serial = remote->SerialNo();
}

// Button codes are one nibble wide, so anything outside 0 to 15 gives -1.
int32_t TWQ_RT_BasePanel::ButtonActionOfCode(int32_t Code) { return Code >= 0 && Code <= 15 ? Code : -1; }

void TWQ_RT_BasePanel::SetAllRemoteControlsUsed() {
  if (!FRemoteControlList) return;
  // Starts at 0, so the default set is marked as used along with the remotes.
  for (int i = 0; i < FRemoteControlList->Count(); ++i)
    if (auto* remote = FRemoteControlList->GetItem(i)) remote->SetUsed(true);
}

void TWQ_RT_BasePanel::FillRemoteControlGroup() {
  SetAllRemoteControlsUsed();
  FillDefaultRemoteButtons();
  FillRemoteControlSerialNos();
  FillRemoteKLQ4Options();
  FillRemoteButtons();
  // Must come last: without a stored model it judges by the KLQ4 options and buttons read above,
  // and it disables D or BC, which a later FillRemoteButtons would fill again.
  DeriveRemoteTypes();
}

void TWQ_RT_BasePanel::FillDefaultRemoteButtons() {
  if (!FRemoteControlList || FRemoteControlList->Count() < 1) return;
  auto* defaults = dynamic_cast<TWQRemoteControl*>(FRemoteControlList->GetItem(0));
  // Four bytes are asked for because ReadButtons indexes bytes 0 to 3.
  if (defaults) ReadButtons(*defaults, ReadMapBytes("Map_WQ1430_RemoteFunctionsDefault", 4, 1));
}

void TWQ_RT_BasePanel::SetDefaultRemoteButtons(const TWQRemoteControl* Remote) {
  // An unchanged set writes nothing, so the caller must not reset the changed flag before this
  // call.
  if (!Remote || !Remote->Changed() || !FRemoteControlList || FRemoteControlList->Count() < 1) return;
  auto* defaults = dynamic_cast<TWQRemoteControl*>(FRemoteControlList->GetItem(0));
  if (!defaults) return;
  CopyButtons(*defaults, *Remote);
  // The bytes are built from the incoming Remote, whose own model decides whether D or BC is
  // written. The model of the panel's default item is left alone.
  WriteMapBytes("Map_WQ1430_RemoteFunctionsDefault", RemoteButtonBytes(*Remote), 1);
}

void TWQ_RT_BasePanel::FillRemoteControlSerialNos() {
  for (int32_t r = 1; r < GetRemoteControlCount(); ++r) {
    TWQRemoteControl* remote = GetRemoteControl(r);
    if (!remote) continue;
    // Cleared before the read, so an old serial could not remain if the read threw.
    remote->SetSerialNo(std::string());
    const TValuesArray& b = ReadMapView("Map_WQ1430_RemoteControlSerialNumber", 2, r);
    // The two serial bytes lie in the opposite order in a reversed image. Bytes 0x12 0x34 are
    // passed on as 0x34, 0x12 when FIsReversed is set.
    const uint8_t first = FIsReversed ? b[1] : b[0];
    const uint8_t second = FIsReversed ? b[0] : b[1];
    remote->SetSerialNo(SerialNoText(first, second));
  }
}

// Writes without comparing with the old serial. Reversed must match the image's byte order, or
// FillRemoteControlSerialNos would read the bytes back swapped; SetRemoteControlList passes
// FIsReversed for that reason.
void TWQ_RT_BasePanel::SetRemoteControlSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TWQRemoteControl* remote = GetRemoteControl(Index);
  if (!remote) return;
  remote->SetSerialNo(Serial);
  WriteMapBytes("Map_WQ1430_RemoteControlSerialNumber", SerialNoBytes(Serial, Reversed), Index);
}

void TWQ_RT_BasePanel::FillRemoteButtons() {
  for (int32_t r = 1; r < GetRemoteControlCount(); ++r)
    if (TWQRemoteControl* remote = GetRemoteControl(r))
      ReadButtons(*remote, ReadMapView("Map_WQ1430_RemoteFunctions", 4, r));
}

void TWQ_RT_BasePanel::SetRemoteButtons(int32_t Index, const TWQRemoteControl* Remote) {
  TWQRemoteControl* remote = GetRemoteControl(Index);
  if (!remote || !Remote || !Remote->Changed()) return;
  CopyButtons(*remote, *Remote);
  WriteMapBytes("Map_WQ1430_RemoteFunctions", RemoteButtonBytes(*Remote), Index);
}

void TWQ_RT_BasePanel::FillRemoteKLQ4Options() {
  for (int32_t r = 1; r < GetRemoteControlCount(); ++r) {
    TWQRemoteControl* remote = GetRemoteControl(r);
    if (!remote) continue;
    const uint8_t b = ReadMapByte("Map_WQ1430_v235_KLQ4Options", KLQ4Record(r));
    const int shift = KLQ4Shift(r);
    // For remote 4 the shift is 4, so a byte of 0x20 means one-touch output off (bit 4) and
    // one-touch disarm on (bit 5).
    remote->RemoteOptions().SetKLQ4OneTouchOutputButton(((b >> shift) & 1) != 0);
    remote->RemoteOptions().SetKLQ4OneTouchDisarm(((b >> (shift + 1)) & 1) != 0);
  }
}

void TWQ_RT_BasePanel::SetRemoteKLQ4Options(int32_t Index, const TWQRemoteOptions* Options) {
  TWQRemoteControl* remote = GetRemoteControl(Index);
  // The options carry a changed flag of their own, so a remote with new buttons but untouched
  // options leaves the shared byte alone.
  if (!remote || !Options || !Options->Changed()) return;
  remote->SetRemoteOptions(Options);
  // The byte is read first because it also holds the neighbouring remote's options. For remote 2
  // with output on and disarm off, 0x03 becomes 0x13 and remote 1 keeps both of its bits.
  TValuesArray b = ReadMapBytes("Map_WQ1430_v235_KLQ4Options", 1, KLQ4Record(Index));
  const int shift = KLQ4Shift(Index);
  auto put = [&](int bit, bool on) {
    b[0] = on ? static_cast<uint8_t>(b[0] | (1u << bit)) : static_cast<uint8_t>(b[0] & ~(1u << bit));
  };
  put(shift, Options->KLQ4OneTouchOutputButton());
  put(shift + 1, Options->KLQ4OneTouchDisarm());
  WriteMapBytes("Map_WQ1430_v235_KLQ4Options", b, KLQ4Record(Index));
}

void TWQ_RT_BasePanel::SetRemoteType(int32_t Index, const TWQRemoteControl* Remote) {
  TWQRemoteControl* remote = GetRemoteControl(Index);
  if (!remote || !Remote || !Remote->Changed()) return;
  remote->SetRemType(Remote->RemType());
  // FExtraRemoteData is one object shared by all remotes as the buffer for saving and loading, so
  // it must be filled right before the save.
  FExtraRemoteData->SetRemType(Remote->RemType());
  // Records count from 0 and remotes from 1; DeriveRemoteTypes uses the same Index - 1 when
  // loading.
  SaveObjectToRecord(kWQRTRemoteModelRecord, static_cast<uint32_t>(Index - 1), *FExtraRemoteData,
                     kWQRTRemoteModelRecord);
}

void TWQ_RT_BasePanel::DeriveRemoteTypes() {
  using A = TPanelButtonAction;
  for (int32_t r = 1; r < GetRemoteControlCount(); ++r) {
    TWQRemoteControl* remote = GetRemoteControl(r);
    if (!remote) continue;
    bool stored = false;
    try {
      stored = LoadObjectFromRecord(kWQRTRemoteModelRecord, static_cast<uint32_t>(r - 1), *FExtraRemoteData,
                                    kWQRTRemoteModelRecord);
    } catch (const std::exception&) {
      stored = false;  // a record that does not read as a model counts as none
    }
    // A stored model wins over whatever the buttons suggest. D and BC are then left as read, both
    // holding the shared nibble.
    if (stored) {
      remote->SetRemType(FExtraRemoteData->RemType());
      continue;
    }
    const bool klq4Option =
        remote->RemoteOptions().KLQ4OneTouchOutputButton() || remote->RemoteOptions().KLQ4OneTouchDisarm();
    const bool extraButtons = remote->ButtonE() != A::baDisabled || remote->ButtonF() != A::baDisabled ||
                              remote->ButtonCD() != A::baDisabled || remote->ButtonEF() != A::baDisabled;
    // With BC as the sole button in use the remote is taken for a KLQ987. The test needs A, B and
    // C disabled as well as no KLQ4 trait, so it cannot overlap the next branch.
    const bool onlyBC = remote->ButtonBC() != A::baDisabled && remote->ButtonA() == A::baDisabled &&
                        remote->ButtonB() == A::baDisabled && remote->ButtonC() == A::baDisabled && !extraButtons &&
                        !klq4Option;
    // Each branch also disables the button its model lacks. A remote with E in use becomes a KLQ4,
    // keeps D and loses BC; one with just A and B becomes a KLQ2_6 and loses D. The derived model
    // is not saved, so it is worked out again on the next fill.
    if (onlyBC) {
      remote->SetButtonD(A::baDisabled);
      remote->SetRemType(TRemType::rtKLQ987);
    } else if (extraButtons || klq4Option) {
      remote->SetButtonBC(A::baDisabled);
      remote->SetRemType(TRemType::rtKLQ4);
    } else {
      remote->SetButtonD(A::baDisabled);
      remote->SetRemType(TRemType::rtKLQ2_6);
    }
  }
}

void TWQ_RT_BasePanel::SetRemoteControlList(TRemoteControlList* List) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    auto* remote = dynamic_cast<TWQRemoteControl*>(List->GetItem(i));
    if (!remote || !remote->Changed()) continue;
    // The default set has neither serial, model record nor KLQ4 options here, so it takes a path
    // of its own.
    if (i == 0) {
      SetDefaultRemoteButtons(remote);
      continue;
    }
    SetRemoteControlSerialNo(i, remote->SerialNo(), FIsReversed);
    SetRemoteType(i, remote);
    SetRemoteButtons(i, remote);
    SetRemoteKLQ4Options(i, &remote->RemoteOptions());
  }
  // The flags are reset on the panel's own list after the loop, since the setters above test
  // Changed and would skip their work if the caller had passed that same list.
  if (FRemoteControlList) FRemoteControlList->ResetChanged();
  StoreFileImageRecord();
}

}  // namespace panel
