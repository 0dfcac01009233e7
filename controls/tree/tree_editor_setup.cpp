/*
 * Sets the starting values of the editor set-up records, copies one record to another and keeps
 * the linked fields of the paint set-up in step. The constructors call Reset, so it defines a new
 * record as well as a cleared one. In the paint set-up the time format leads: setting it rebuilds
 * the format text and moves the display to one that fits, while a display that does not fit is
 * refused.
 */
#include "controls/tree/tree_editor_setup.h"

#include "controls/tree/virtual_tree.h"

namespace controls {

void TvtEditorSetup::Reset() {
  FocusRect = false;
  FocusRectFitToEditor = true;
  HideFocusTextRect = true;
}

void TvtEditorSetup::Assign(const TvtEditorSetup& NewSetup) {
  FocusRect = NewSetup.FocusRect;
  HideFocusTextRect = NewSetup.HideFocusTextRect;
  FocusRectFitToEditor = NewSetup.FocusRectFitToEditor;
}

// The fields have no initial values in the class and the constructor relies on this method, so a
// field added there must be set here too.
void TvtMenuButtonPaintSetup::Reset() {
  Alignment = TAlignment::taLeftJustify;
  AlignmentVertical = TAlignmentVertical::avCenter;
  Caption.clear();
  Down = false;
  DownColor = QColor(0xEE, 0xEE, 0xEE);
  DefaultColor = QColor(0xEE, 0xEE, 0xEE);
  DisabledIndex = -1;
  Enabled = true;
  Flat = false;
  Font = QFont(QStringLiteral("Arial"));
  Font.setPointSize(9);
  HotTrack = true;
  HotTrackColor = SysColor(TSysColor::clBtnShadow);
  HotTrackColorType = THotTrackColorType::htctActual;
  Images = nullptr;
  ImageIndex = -1;
  Layout = 0;
  Margin = 0;
  MouseOverButton = false;
  State = 0;
  ShowDownVersion = false;
  TextShadowDepth = 0;
  TextStyle = TTextStyle::tsNormal;
  TextHighlightColor = QColor(Qt::white);
  TextShadowColor = SysColor(TSysColor::clBtnShadow);
  ShowDownPattern = false;
  ShowArrow = true;
  Spacing = 4;
  UseRightToLeftAlignment = false;
  LightTextStyle = false;
}

void TvtMenuButtonPaintSetup::Assign(const TSetupRecord* Source) {
  // The cast yields null for a null Source as well as for a record of another class, so both leave
  // this one unchanged.
  const auto* source = dynamic_cast<const TvtMenuButtonPaintSetup*>(Source);
  if (!source || source == this) return;
  *this = *source;
}

void TvtEditorPaintSetup::SetChecked(bool Value) {
  FChecked = Value;
  // Keeps the number in step with the flag; writing IntValue directly does not change FChecked.
  IntValue = Value ? 1 : 0;
}

// Seconds affect only the two colon formats, and the AMPM suffix needs both hh_mm_12 and
// vtd12Hours_AMPM. Those two with seconds give "hh:mm:ss AMPM".
static QString TimeFormatText(TvstTimeFormat Format, TvstTimeDisplay Display, bool Seconds) {
  QString text;
  switch (Format) {
    case TvstTimeFormat::H_h_mm: text = QStringLiteral("H'h'mm"); break;
    case TvstTimeFormat::HH_mm_24: text = Seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"); break;
    case TvstTimeFormat::hh_mm_12: text = Seconds ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"); break;
  }
  if (Display == TvstTimeDisplay::vtd12Hours_AMPM && Format == TvstTimeFormat::hh_mm_12) text += QStringLiteral(" AMPM");
  return text;
}

void TvtEditorPaintSetup::SetTimeDisplay(TvstTimeDisplay Value) {
  const bool twelve = Value == TvstTimeDisplay::vtd12Hours || Value == TvstTimeDisplay::vtd12Hours_AMPM;
  // Both sides must agree on being 12-hour. With hh_mm_12 a request for vtd24Hours compares false
  // with true and is dropped without notice.
  if (twelve == (FTimeFormat == TvstTimeFormat::hh_mm_12)) FTimeDisplay = Value;
}

void TvtEditorPaintSetup::SetTimeFormat(TvstTimeFormat Value) {
  // Stored first, because SetTimeDisplay at the end checks its value against the new format.
  FTimeFormat = Value;
  FTimeFormat_String = TimeFormatText(FTimeFormat, FTimeDisplay, FShowSeconds);
  SetTimeDisplay(Value == TvstTimeFormat::hh_mm_12 ? TvstTimeDisplay::vtd12Hours_AMPM : TvstTimeDisplay::vtd24Hours);
}

void TvtEditorPaintSetup::SetShowSeconds(bool Value) {
  FShowSeconds = Value;
  // Setting the same format again rebuilds the format text; with HH_mm_24 it changes from "HH:mm"
  // to "HH:mm:ss".
  SetTimeFormat(FTimeFormat);
}

void TvtEditorPaintSetup::Reset() {
  IntValue = -1;
  BiDiMode = Qt::LeftToRight;
  FChecked = false;
  CheckBoxFocusRect = false;
  CheckRectColor = QColor();
  CheckRectThickness = 1;
  Color = SysColor(TSysColor::clWindow);
  ComboBoxStyle = TComboBoxStyle::csOwnerDrawVariable;
  VCComboBoxStyle = TVTComboBoxStyle::vtDropDownMatch;
  TextLayout = TTextLayout::tlCenter;
  Enabled = true;
  FrameVisible = true;
  FrameColor = SysColor(TSysColor::clBtnFace);
  FocusRect = false;
  FocusRectFitToEditor = true;
  HideCaption = false;
  HorzAlignment = TAlignment::taLeftJustify;
  FText.clear();
  FMouseHitX = FMouseHitY = 0;
  BarPercentage = 50;
  TextAlignment = TAlignment::taLeftJustify;
  Time_FollowSystemFormat = true;
  // Seconds and display are written directly and before the format, since SetTimeFormat builds its
  // text from them. The text after a reset is "hh:mm AMPM".
  FShowSeconds = false;
  FTimeDisplay = TvstTimeDisplay::vtd12Hours_AMPM;
  SetTimeFormat(TvstTimeFormat::hh_mm_12);
  MenuButton.Reset();
  CellRect = QRect();
  UseWideChar = false;
  FontName = QStringLiteral("Arial");
  FontCharSet = 0;
  FontSize = 8;
}

void TvtEditorPaintSetup::Assign(const TvtEditorPaintSetup& S) {
  if (&S == this) return;
  BiDiMode = S.BiDiMode;
  // Written directly and not through SetChecked, so this record's IntValue stays as it was.
  FChecked = S.FChecked;
  CheckBoxFocusRect = S.CheckBoxFocusRect;
  CheckRectColor = S.CheckRectColor;
  CheckRectThickness = S.CheckRectThickness;
  Color = S.Color;
  ComboBoxStyle = S.ComboBoxStyle;
  TextLayout = S.TextLayout;
  Enabled = S.Enabled;
  FrameVisible = S.FrameVisible;
  FrameColor = S.FrameColor;
  FocusRect = S.FocusRect;
  FocusRectFitToEditor = S.FocusRectFitToEditor;
  HideCaption = S.HideCaption;
  HorzAlignment = S.HorzAlignment;
  FText = S.FText;
  CellRect = S.CellRect;
  FontName = S.FontName;
  FontCharSet = S.FontCharSet;
  FontSize = S.FontSize;
  MenuButton.Assign(&S.MenuButton);
}

}  // namespace controls
