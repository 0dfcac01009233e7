/*
 * Fills and copies the colour and style sets that TVTHotFonts owns, one object for each state. The
 * constructors take their defaults from the system colours and from the owner tree's palette and
 * font at that moment, so later changes of those do not reach the stored entries. Colours and
 * styles sit in arrays of eight in the base classes, which lets one Assign copy the entries of
 * derived sets too.
 */
#include "controls/tree/hot_fonts.h"

#include "controls/tree/virtual_tree.h"

namespace controls {

TFontStyles FontStylesOf(const QFont& Font) {
  TFontStyles styles;
  // QFont::bold() is true for any weight above medium, so a demi-bold font comes back from
  // ApplyFontStyles as plain bold.
  if (Font.bold()) styles.Include(TFontStyle::fsBold);
  if (Font.italic()) styles.Include(TFontStyle::fsItalic);
  if (Font.underline()) styles.Include(TFontStyle::fsUnderline);
  if (Font.strikeOut()) styles.Include(TFontStyle::fsStrikeOut);
  return styles;
}

// A style missing from the set is switched off, not left as it was.
void ApplyFontStyles(QFont& Font, TFontStyles Styles) {
  Font.setBold(Styles.Contains(TFontStyle::fsBold));
  Font.setItalic(Styles.Contains(TFontStyle::fsItalic));
  Font.setUnderline(Styles.Contains(TFontStyle::fsUnderline));
  Font.setStrikeOut(Styles.Contains(TFontStyle::fsStrikeOut));
}

namespace {

// Names the active colour group, so the result does not depend on the tree being disabled or
// inactive at the time.
QColor TreeFontColor(const TBaseVirtualTree* Tree) { return Tree->palette().color(QPalette::Active, QPalette::Text); }

}  // namespace

TDisabledVST_FontColors::TDisabledVST_FontColors(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
  FColors.fill(SysColor(TSysColor::clInactiveCaptionText));
  FColors[0] = FColors[7] = SysColor(TSysColor::clGrayText);
}

void TDisabledVST_FontColors::SetColor(int Index, const QColor& Value) {
  // The mask keeps the index within the eight entries by wrapping it: 8 becomes 0 and -1 becomes
  // 7.
  QColor& entry = FColors[static_cast<size_t>(Index & 7)];
  if (entry != Value) entry = Value;
}

void TDisabledVST_FontColors::Assign(const TVTColors& Source) {
  // Relies on the first eight values of TVTColors::Index being numbered 0 to 7 in the order of the
  // entries here.
  for (int i = 0; i < 8; ++i) FColors[static_cast<size_t>(i)] = Source.Color(static_cast<TVTColors::Index>(i));
  if (!FOwner->TreeStates().Contains(TVirtualTreeState::tsUpdating)) FOwner->viewport()->update();
}

// Copies the entries only: FOwner stays, and unlike the overload above nothing is repainted.
void TDisabledVST_FontColors::Assign(const TDisabledVST_FontColors& Source) { FColors = Source.FColors; }

// The base constructor has already put in the disabled colours; all eight are overwritten here.
// The unfocused set inherits this constructor and so starts with the same colours.
TFocusedVST_FontColors::TFocusedVST_FontColors(TBaseVirtualTree* AOwner) : TDisabledVST_FontColors(AOwner) {
  FColors.fill(SysColor(TSysColor::clHighlightText));
  FColors[0] = FColors[7] = TreeFontColor(AOwner);
}

TDisabledVST_FontStyles::TDisabledVST_FontStyles(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
  FStyles.fill(TFontStyles());
  // Only the first entry takes over the tree font's styles; the other seven start empty.
  FStyles[0] = FontStylesOf(AOwner->font());
}

void TDisabledVST_FontStyles::SetStyle(int Index, TFontStyles Value) {
  TFontStyles& entry = FStyles[static_cast<size_t>(Index & 7)];
  if (entry != Value) entry = Value;
}

void TDisabledVST_FontStyles::Assign(const TDisabledVST_FontStyles& Source) { FStyles = Source.FStyles; }

TEditingVST_FontColors::TEditingVST_FontColors(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
  FColors.fill(TreeFontColor(AOwner));
}

TEditingVST_FontStyles::TEditingVST_FontStyles(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
  FStyles.fill(TFontStyles());
  FStyles[0] = FontStylesOf(AOwner->font());
}

// The sets read the owner's palette and font while being built, so AOwner must not be null and its
// widget part must already be constructed.
TVTHotFonts::TVTHotFonts(TBaseVirtualTree* AOwner)
    : FFocusedColors(std::make_unique<TFocusedVST_FontColors>(AOwner)),
      FUnFocusedColors(std::make_unique<TUnFocusedVST_FontColors>(AOwner)),
      FDisabledColors(std::make_unique<TDisabledVST_FontColors>(AOwner)),
      FFocusedStyles(std::make_unique<TFocusedVST_FontStyles>(AOwner)),
      FUnFocusedStyles(std::make_unique<TUnFocusedVST_FontStyles>(AOwner)),
      FDisabledStyles(std::make_unique<TDisabledVST_FontStyles>(AOwner)),
      FEditingColors(std::make_unique<TEditingVST_FontColors>(AOwner)),
      FEditingStyles(std::make_unique<TEditingVST_FontStyles>(AOwner)) {}

void TVTHotFonts::Assign(const TVTHotFonts& Source) {
  if (&Source == this) return;
  // Copies into the existing sets instead of replacing them, so pointers handed out by the
  // accessors stay valid and each set keeps its own owner. No repaint is requested.
  FFocusedColors->Assign(*Source.FFocusedColors);
  FUnFocusedColors->Assign(*Source.FUnFocusedColors);
  FDisabledColors->Assign(*Source.FDisabledColors);
  FFocusedStyles->Assign(*Source.FFocusedStyles);
  FUnFocusedStyles->Assign(*Source.FUnFocusedStyles);
  FDisabledStyles->Assign(*Source.FDisabledStyles);
  FEditingColors->Assign(*Source.FEditingColors);
  FEditingStyles->Assign(*Source.FEditingStyles);
}

}  // namespace controls
