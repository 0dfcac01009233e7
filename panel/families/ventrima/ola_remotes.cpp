// The remote controls of the OLA panels: each user's remote (serial and pattern number), the 16
// button patterns in their two layouts, the default pattern and the KLQ4 templates. Every
// write is mirrored into the record view; pattern 16 into a group of its own, so that it never
// lands on the default-pattern byte that is record 16's first group.
#include <algorithm>

#include "panel/families/ventrima/kept_bytes.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/ventrima_codecs.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// Four bytes hold eight nibbles, one button option each. Both pattern layouts read and write all
// four, though the shorter one takes its buttons from the first two only and writes zeros to the
// rest.
constexpr uint32_t kPatternBytes = 4;
// Bounds only the default-pattern byte in SetDefaultRemotePattern. Loops over the patterns
// themselves go by RemoteControlPatternCount() instead.
constexpr uint32_t kMaxDefaultPattern = 16;

// The mirror of pattern 16: record 16 of the pattern records, its own group.
constexpr TVentrimaField kRemotePattern16{nullptr, fields::kRemotePattern.OLAMap, nullptr,
                                          ventrima::kRemotePatternRecordType, ventrima::kRemotePattern16GroupID};

// The mask keeps the value within 0 to 15 before the cast, so a whole byte passed by mistake still
// yields only its low nibble.
TButtonOption Button(uint8_t Nibble) { return static_cast<TButtonOption>(Nibble & 0x0F); }
uint8_t Hi(uint8_t Byte) { return static_cast<uint8_t>(Byte >> 4); }
uint8_t Lo(uint8_t Byte) { return static_cast<uint8_t>(Byte & 0x0F); }

}  // namespace

// ---- User remotes -------------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillUserRemotePatterns() {
  TValuesArray byte(1, 0);
  const TVentrimaFieldItems patterns = FieldItems(fields::kRemoteAssignedPattern);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n) {
    patterns.Read(n, byte);
    TPanelUser* user = UserAt(n);
    const uint32_t pattern = Lo(byte[0]);
    // User 1 is the system master, a class with its own setter; all later numbers are expected to
    // be TOLAUser. When the object is of another class, the value read is dropped and the loop
    // goes on with the next user.
    if (n == 1) {
      if (auto* master = ventrima::As<TOLASystemMaster>(user)) master->SetRemoteControlPatternID(pattern);
    } else if (auto* ola = ventrima::As<TOLAUser>(user)) {
      ola->SetRemoteControlPatternID(pattern);
    }
  }
}

// Loads each user's serial number into the user object as text. The field's items are looked up
// once before the loop and then read by user number, which starts at 1.
void TVentrimaPanel_OLA::FillUserRemoteSerialNos() {
  TValuesArray bytes(2, 0);
  const TVentrimaFieldItems serials = FieldItems(fields::kRemoteSerialNo);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n) {
    serials.Read(n, bytes);
    TPanelUser* user = UserAt(n);
    // The two bytes go in swapped: the second byte read is the first argument.
    const std::string text = ventrima::SixDigitSerialText(bytes[1], bytes[0]);
    if (n == 1) {
      if (auto* master = ventrima::As<TOLASystemMaster>(user)) master->SetRemoteSerialNo(text);
    } else if (auto* ola = ventrima::As<TOLAUser>(user)) {
      ola->SetRemoteSerialNo(text);
    }
  }
}

// Does the range check and the user look-up that PutUserRemotePattern leaves to its caller. User
// numbers run from 1 to UserCount(); for any other number nothing is changed or written.
void TVentrimaPanel_OLA::SetUserRemotePattern(uint32_t UserNo, int32_t PatternID) {
  if (UserNo == 0 || UserNo > static_cast<uint32_t>(UserCount())) return;
  PutUserRemotePattern(UserNo, UserAt(UserNo), PatternID);
}

// UserNo must already be in range and User must be the object of that same number, since neither
// is checked here. The number alone decides both the class expected and the item written.
void TVentrimaPanel_OLA::PutUserRemotePattern(uint32_t UserNo, TPanelUser* User, int32_t PatternID) {
  if (UserNo == 1) {
    if (auto* master = ventrima::As<TOLASystemMaster>(User))
      master->SetRemoteControlPatternID(static_cast<uint32_t>(PatternID));
  } else if (auto* ola = ventrima::As<TOLAUser>(User)) {
    ola->SetRemoteControlPatternID(static_cast<uint32_t>(PatternID));
  }
  // Stands outside the class test above, so the image gets the pattern even when User was not of
  // the expected class.
  WriteUserField(fields::kRemoteAssignedPattern, UserNo,
                 ventrima::KeptBytes<0x301>({static_cast<uint8_t>(PatternID & 0xFF)}));
}

void TVentrimaPanel_OLA::SetUserRemoteSerialNo(uint32_t UserNo, const std::string& SerialNo, bool StoredOrder) {
  // Returns before the serial text is parsed, so for an unknown user number the text is not looked
  // at.
  if (UserNo == 0 || UserNo > static_cast<uint32_t>(UserCount())) return;
  // Checked before anything changes: a half a byte cannot hold would read back as another number.
  PutUserRemoteSerialNo(UserNo, UserAt(UserNo), ventrima::SixDigitSerial(SerialNo), StoredOrder);
}

// Serial carries both the text for the user object and the two halves for the image, so one parse
// feeds both. As with PutUserRemotePattern, the caller answers for UserNo and User belonging
// together.
void TVentrimaPanel_OLA::PutUserRemoteSerialNo(uint32_t UserNo, TPanelUser* User,
                                               const ventrima::TSixDigitSerial& Serial, bool StoredOrder) {
  if (UserNo == 1) {
    if (auto* master = ventrima::As<TOLASystemMaster>(User)) master->SetRemoteSerialNo(Serial.Text);
  } else if (auto* ola = ventrima::As<TOLAUser>(User)) {
    ola->SetRemoteSerialNo(Serial.Text);
  }
  // StoredOrder only decides which half is written first: low then high when true, high then low
  // when false. The text set on the user object is the same either way.
  WriteUserField(fields::kRemoteSerialNo, UserNo,
                 StoredOrder ? ventrima::KeptBytes<0x302>({Serial.Low, Serial.High})
                             : ventrima::KeptBytes<0x302>({Serial.High, Serial.Low}));
}

void TVentrimaPanel_OLA::SetDefaultRemotePattern(uint32_t PatternNo) {
  // The range check guards the default-pattern byte alone. With PatternNo 0 that byte keeps its
  // value, while the loop below still gives every user pattern 0. The record number is passed
  // outright because the default pattern sits in record 16 of the pattern records.
  if (PatternNo >= 1 && PatternNo <= kMaxDefaultPattern)
    WriteFieldAt(fields::kRemoteDefaultPattern, 1, ventrima::kRemotePattern16RecordNo,
                 TValuesArray{static_cast<uint8_t>(PatternNo)});
  for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n)
    SetUserRemotePattern(n, static_cast<int32_t>(PatternNo));
}

// ---- Patterns: readers --------------------------------------------------------------------------

TBaseRemoteControlPattern* TVentrimaPanel_OLA::RemotePattern(uint32_t PatternNo) const {
  // Pattern numbers start at 1 and list positions at 0, so pattern 16 is item 15. A missing list,
  // number 0 or a number past the end gives nullptr. Callers pass the result straight to
  // dynamic_cast, which turns nullptr into nullptr, so their one test covers both a missing
  // pattern and one of another class.
  TRemoteControlPatternList* list = GetRemoteControlPatternList();
  if (!list || PatternNo == 0 || PatternNo > static_cast<uint32_t>(list->Count())) return nullptr;
  return list->GetItem(static_cast<int>(PatternNo - 1));
}

void TVentrimaPanel_OLA::FillRemoteControlPatternGroup() {
  // Either kind of support is enough to take the eight-nibble reader and both template readers.
  // Other panels use the two-byte layout below and have no templates loaded.
  if (SupportKLQ4() || SupportRemoteControlPattern_OLA45_889_V210()) {
    Fill_KLQ4_Option_Templates();
    Fill_KLQ4_Assignment_Templates();
    Fill_RemoteControlPatterns();
    return;
  }
  TValuesArray bytes(kPatternBytes, 0);
  for (uint32_t p = 1; p <= RemoteControlPatternCount(); ++p) {
    ReadField(fields::kRemotePattern, p, bytes);
    auto* pattern = dynamic_cast<TOLA46_150_RemoteControlPattern*>(RemotePattern(p));
    if (!pattern) continue;
    pattern->SetRemoteControlPatternID(p);
    pattern->SetButtonA(TButtonOption::boDisabled);
    pattern->SetButtonB(TButtonOption::boDisabled);
    pattern->SetButtonC(TButtonOption::boDisabled);
    pattern->SetButtonBC(TButtonOption::boDisabled);
    // Each byte holds two buttons, high nibble first: bytes 0x12 0x34 give A option 1, B option 2,
    // C option 3 and BC option 4. SetRemoteControlPattern_OLA_150 packs them in the same order, so
    // the two must change together.
    pattern->SetButtonA(Button(Hi(bytes[0])));
    pattern->SetButtonB(Button(Lo(bytes[0])));
    pattern->SetButtonC(Button(Hi(bytes[1])));
    pattern->SetButtonBC(Button(Lo(bytes[1])));
  }
}

void TVentrimaPanel_OLA::Fill_RemoteControlPatterns() {
  TValuesArray bytes(kPatternBytes, 0);
  for (uint32_t p = 1; p <= RemoteControlPatternCount(); ++p) {
    ReadField(fields::kRemotePattern, p, bytes);
    auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(p));
    if (!pattern) continue;
    pattern->SetRemoteControlPatternID(p);
    using Setter = void (TOLA45_889_V210_RemoteControlPattern::*)(TButtonOption);
    // The order of this table is the order of the nibbles in the image. It must match the order in
    // which SetRemoteControlPattern_OLA45_889_V210 packs them, or buttons would swap options
    // between a read and a write.
    const Setter setters[] = {
        &TOLA45_889_V210_RemoteControlPattern::SetButtonA,  &TOLA45_889_V210_RemoteControlPattern::SetButtonB,
        &TOLA45_889_V210_RemoteControlPattern::SetButtonC,  &TOLA45_889_V210_RemoteControlPattern::SetButtonD,
        &TOLA45_889_V210_RemoteControlPattern::SetButtonE,  &TOLA45_889_V210_RemoteControlPattern::SetButtonF,
        &TOLA45_889_V210_RemoteControlPattern::SetButtonCD, &TOLA45_889_V210_RemoteControlPattern::SetButtonEF,
    };
    for (Setter set : setters) (pattern->*set)(TButtonOption::boDisabled);
    for (size_t k = 0; k < std::size(setters); ++k) {
      // Setter k takes nibble k: k / 2 picks the byte, and an even k its high half. For button F,
      // k is 5, so it gets the low nibble of bytes[2].
      const uint8_t byte = bytes[k / 2];
      const TButtonOption button = Button(k % 2 == 0 ? Hi(byte) : Lo(byte));
      (pattern->*setters[k])(button);
      // The fourth nibble serves both D and the BC pair, so both get the same option. The writer
      // does the reverse and stores whichever of the two is in use.
      if (k == 3) pattern->SetButtonBC(button);
      // One button other than boDisabled is enough to mark the pattern used, and disabled buttons
      // after it do not undo that.
      pattern->SetUsed(pattern->Used() || button != TButtonOption::boDisabled);
    }
  }
}

void TVentrimaPanel_OLA::Fill_KLQ4_Option_Templates() {
  TValuesArray byte(1, 0);
  for (uint32_t p = 1; p <= RemoteControlPatternCount(); ++p) {
    auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(p));
    if (!pattern) continue;
    ReadField(fields::kKLQ4OptionsTemplate, p, byte);
    // Bit 0 is the PGM option and bit 1 the disarm option, so a byte of 2 turns on disarm alone.
    // The two option setters below write with the same masks, 0x01 and 0x02.
    pattern->SetOLA_KLQ4_OneTouchPGMKeys((byte[0] & 1) != 0);
    pattern->SetOLA_KLQ4_OneTouchDisarmKeys((byte[0] & 2) != 0);
  }
}

void TVentrimaPanel_OLA::Fill_KLQ4_Assignment_Templates() {
  TValuesArray byte(1, 0);
  for (uint32_t p = 1; p <= RemoteControlPatternCount(); ++p) {
    auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(p));
    if (!pattern) continue;
    ReadField(fields::kKLQ4AssignmentTemplate, p, byte);
    // One byte holds both sides, left in the high nibble: 0x21 gives left template 2 and right
    // template 1.
    pattern->SetOLA_KLQ4_LeftAssignment_Template(static_cast<TOLA_KLQ4_Assignment_Template>(Hi(byte[0])));
    pattern->SetOLA_KLQ4_RightAssignment_Template(static_cast<TOLA_KLQ4_Assignment_Template>(Lo(byte[0])));
  }
}

// ---- Patterns: writers --------------------------------------------------------------------------

int32_t TVentrimaPanel_OLA::ButtonOptionToCode(uint8_t Option) { return Option <= 15 ? Option : -1; }

void TVentrimaPanel_OLA::WriteRemotePatternBytes(uint32_t PatternNo, const TValuesArray& Bytes) {
  // Both fields share one OLA map, so the choice affects only where the bytes are mirrored.
  // Pattern bytes have to be written through here: with the plain field, pattern 16's mirror would
  // go to record 16's first group, which is the default-pattern byte.
  WriteField(PatternNo == ventrima::kRemotePattern16RecordNo ? kRemotePattern16 : fields::kRemotePattern, PatternNo,
             Bytes);
}

void TVentrimaPanel_OLA::SetRemoteControlPattern(uint32_t PatternNo, TBaseRemoteControlPattern* Pattern) {
  // The layout follows from the panel, not from the class of Pattern. The chosen writer then takes
  // from Pattern whatever buttons its class offers.
  if (SupportRemoteControlPattern_OLA45_889_V210())
    SetRemoteControlPattern_OLA45_889_V210(PatternNo, Pattern);
  else
    SetRemoteControlPattern_OLA_150(PatternNo, Pattern);
}

namespace {

// Two button options as one byte, each nibble through the panel's code.
uint8_t NibblePair(TVentrimaPanel_OLA& Panel, TButtonOption High, TButtonOption Low) {
  // ButtonOptionToCode gives -1 for an option above 15, and the mask turns that into 15, so a code
  // can never spill into the neighbouring nibble.
  const auto code = [&](TButtonOption b) {
    return static_cast<uint8_t>(Panel.ButtonOptionToCode(static_cast<uint8_t>(b)) & 0x0F);
  };
  // Options 3 and 10 make 0x3A.
  return static_cast<uint8_t>(code(High) << 4 | code(Low));
}

}  // namespace

void TVentrimaPanel_OLA::SetRemoteControlPattern_OLA_150(uint32_t PatternNo, TBaseRemoteControlPattern* Pattern) {
  // The panel's own pattern object is updated first and the bytes are then built from it, so image
  // and object agree. If the panel has no such pattern of this class, or Pattern is null or of an
  // unrelated class, nothing is changed or written.
  auto* own = dynamic_cast<TOLA46_150_RemoteControlPattern*>(RemotePattern(PatternNo));
  const auto* given = dynamic_cast<const TRemoteControlPattern*>(Pattern);
  if (!own || !given) return;
  own->SetButtonA(given->ButtonA());
  own->SetButtonB(given->ButtonB());
  own->SetButtonC(given->ButtonC());
  // A given pattern without a BC pair leaves the panel's BC option as it was, and that kept option
  // is written again below.
  if (const auto* pair = dynamic_cast<const TOLA46_150_RemoteControlPattern*>(given)) own->SetButtonBC(pair->ButtonBC());
  WriteRemotePatternBytes(PatternNo, TValuesArray{NibblePair(*this, own->ButtonA(), own->ButtonB()),
                                                  NibblePair(*this, own->ButtonC(), own->ButtonBC()), 0, 0});
}

void TVentrimaPanel_OLA::SetRemoteControlPattern_OLA45_889_V210(uint32_t PatternNo,
                                                                TBaseRemoteControlPattern* Pattern) {
  auto* own = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(PatternNo));
  const auto* given = dynamic_cast<const TRemoteControlPattern*>(Pattern);
  if (!own || !given) return;
  own->SetButtonA(given->ButtonA());
  own->SetButtonB(given->ButtonB());
  own->SetButtonC(given->ButtonC());
  // Only a pattern of the full class carries the other buttons. From any other, A, B and C are
  // taken and the rest keep the panel's options, which are still packed into the bytes below.
  if (const auto* full = dynamic_cast<const TOLA45_889_V210_RemoteControlPattern*>(given)) {
    own->SetButtonD(full->ButtonD());
    own->SetButtonE(full->ButtonE());
    own->SetButtonF(full->ButtonF());
    own->SetButtonCD(full->ButtonCD());
    own->SetButtonEF(full->ButtonEF());
    own->SetButtonBC(full->ButtonBC());
  }
  // D and BC share the fourth nibble, and D wins unless it is disabled. With C at option 2, D
  // disabled and BC at option 5, the second byte becomes 0x25, which Fill_RemoteControlPatterns
  // reads back as both D and BC at 5.
  const TButtonOption d = own->ButtonD() == TButtonOption::boDisabled ? own->ButtonBC() : own->ButtonD();
  WriteRemotePatternBytes(PatternNo, TValuesArray{NibblePair(*this, own->ButtonA(), own->ButtonB()),
                                                  NibblePair(*this, own->ButtonC(), d),
                                                  NibblePair(*this, own->ButtonE(), own->ButtonF()),
                                                  NibblePair(*this, own->ButtonCD(), own->ButtonEF())});
}

void TVentrimaPanel_OLA::SetRemoteControlPatternList(TRemoteControlPatternList* Value) {
  if (SupportRemoteControlPattern_OLA45_889_V210())
    SetRemoteControlPatternList_OLA45_889_V210(Value);
  else
    SetRemoteControlPatternList_OLA_150(Value);
}

// Both list writers walk the positions both lists have: a shorter list leaves the panel's
// later patterns as they are.
void TVentrimaPanel_OLA::SetRemoteControlPatternList_OLA45_889_V210(TRemoteControlPatternList* Value) {
  if (!Value) return;
  // With 16 patterns in the panel and 8 in Value, count is 8 and patterns 9 to 16 are not touched.
  const uint32_t count = std::min(RemoteControlPatternCount(), static_cast<uint32_t>(Value->Count()));
  for (uint32_t p = 1; p <= count; ++p) {
    TBaseRemoteControlPattern* source = Value->GetItem(static_cast<int>(p - 1));
    SetRemoteControlPattern(p, source);
    const auto* klq4 = dynamic_cast<const TOLA45_889_V210_RemoteControlPattern*>(source);
    // A source of another class has had its buttons written by now but carries no template
    // settings, so the panel's templates stay as they are.
    if (!klq4) continue;
    // The two options share one byte and the two assignments another. Each call reads its byte
    // again and changes only its own bits, so none of the four undoes another.
    SetKLQ4_Option_OneTouchPGMKeys(p, klq4->OLA_KLQ4_OneTouchPGMKeys());
    SetKLQ4_Option_OneTouchDisarmKeys(p, klq4->OLA_KLQ4_OneTouchDisarmKeys());
    SetKLQ4_LeftAssignment_Template(p, klq4->OLA_KLQ4_LeftAssignment_Template());
    SetKLQ4_RightAssignment_Template(p, klq4->OLA_KLQ4_RightAssignment_Template());
  }
}

void TVentrimaPanel_OLA::SetRemoteControlPatternList_OLA_150(TRemoteControlPatternList* Value) {
  if (!Value) return;
  const uint32_t count = std::min(RemoteControlPatternCount(), static_cast<uint32_t>(Value->Count()));
  for (uint32_t p = 1; p <= count; ++p) {
    const auto* source = dynamic_cast<const TRemoteControlPattern*>(Value->GetItem(static_cast<int>(p - 1)));
    auto* own = dynamic_cast<TRemoteControlPattern*>(RemotePattern(p));
    // A position where either side is missing or of an unrelated class is skipped, and the walk
    // goes on with the next one.
    if (!source || !own) continue;
    // The ID is copied from the source, but the position p alone decides which pattern of the
    // image is written.
    own->SetRemoteControlPatternID(source->RemoteControlPatternID());
    own->SetButtonA(source->ButtonA());
    own->SetButtonB(source->ButtonB());
    own->SetButtonC(source->ButtonC());
    const auto* pair = dynamic_cast<const TOLA46_150_RemoteControlPattern*>(source);
    // BC is copied only when both sides have the pair; otherwise the panel's pattern keeps its
    // own.
    if (auto* ownPair = dynamic_cast<TOLA46_150_RemoteControlPattern*>(own); pair && ownPair)
      ownPair->SetButtonBC(pair->ButtonBC());
    // Passes the panel's own pattern, already updated, so the writer copies it onto itself and
    // goes on to pack and write the bytes.
    SetRemoteControlPattern(p, own);
  }
}

// ---- KLQ4 templates -----------------------------------------------------------------------------

void TVentrimaPanel_OLA::WriteKLQ4Bits(const TVentrimaField& Field, uint32_t KLQ4_TemplateNo, uint8_t Mask,
                                       uint8_t Bits) {
  // Read, change, write: the bits outside Mask come from the image, so the setting that shares the
  // byte survives. With 0x5A stored, Mask 0xF0 and Bits 0x30, the result is 0x0A | 0x30 = 0x3A.
  // Bits must already be shifted to its place under Mask.
  TValuesArray byte(1, 0);
  ReadField(Field, KLQ4_TemplateNo, byte);
  WriteField(Field, KLQ4_TemplateNo, TValuesArray{static_cast<uint8_t>((byte[0] & ~Mask) | (Bits & Mask))});
}

void TVentrimaPanel_OLA::SetKLQ4_Option_OneTouchPGMKeys(uint32_t KLQ4_TemplateNo, bool Value) {
  auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(KLQ4_TemplateNo));
  // Without a pattern object of the KLQ4 class, neither the object nor the image changes. The
  // three setters below keep the same rule.
  if (!pattern) return;
  pattern->SetOLA_KLQ4_OneTouchPGMKeys(Value);
  WriteKLQ4Bits(fields::kKLQ4OptionsTemplate, KLQ4_TemplateNo, 0x01, Value ? 0x01 : 0);
}

void TVentrimaPanel_OLA::SetKLQ4_Option_OneTouchDisarmKeys(uint32_t KLQ4_TemplateNo, bool Value) {
  auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(KLQ4_TemplateNo));
  if (!pattern) return;
  pattern->SetOLA_KLQ4_OneTouchDisarmKeys(Value);
  // Mask 0x02 leaves the PGM option in bit 0 as it is.
  WriteKLQ4Bits(fields::kKLQ4OptionsTemplate, KLQ4_TemplateNo, 0x02, Value ? 0x02 : 0);
}

void TVentrimaPanel_OLA::SetKLQ4_LeftAssignment_Template(uint32_t KLQ4_TemplateNo, TOLA_KLQ4_Assignment_Template Value) {
  auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(KLQ4_TemplateNo));
  if (!pattern) return;
  pattern->SetOLA_KLQ4_LeftAssignment_Template(Value);
  // The value is shifted into the high nibble to lie under the mask: template 2 becomes 0x20. The
  // outer cast drops whatever the shift pushes past eight bits.
  WriteKLQ4Bits(fields::kKLQ4AssignmentTemplate, KLQ4_TemplateNo, 0xF0, static_cast<uint8_t>(static_cast<uint8_t>(Value) << 4));
}

void TVentrimaPanel_OLA::SetKLQ4_RightAssignment_Template(uint32_t KLQ4_TemplateNo,
                                                         TOLA_KLQ4_Assignment_Template Value) {
  auto* pattern = dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(RemotePattern(KLQ4_TemplateNo));
  if (!pattern) return;
  pattern->SetOLA_KLQ4_RightAssignment_Template(Value);
  // The right side lies in the low nibble and needs no shift; the mask in WriteKLQ4Bits keeps a
  // value above 15 from reaching the left side's bits.
  WriteKLQ4Bits(fields::kKLQ4AssignmentTemplate, KLQ4_TemplateNo, 0x0F, static_cast<uint8_t>(Value));
}

}  // namespace panel
