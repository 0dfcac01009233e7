// The records that describe an in-cell editor: the focus choices handed to the creation
// events, the look of a painted or live editor, and the look of a menu-button editor.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

#include "controls/tree/vt_tree_types.h"

namespace controls {

enum class TvstTimeDisplay : uint8_t { vtd12Hours, vtd12Hours_AMPM, vtd24Hours };
enum class TvstTimeFormat : uint8_t { H_h_mm, HH_mm_24, hh_mm_12 };
enum class TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum class TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum class TVTComboBoxStyle : uint8_t { vtDropDown, vtDropDownList, vtDropDownMatch };
enum class TAlignmentVertical : uint8_t { avTop, avCenter, avBottom };
enum class THotTrackColorType : uint8_t { htctComplement, htctActual };
enum class TTextStyle : uint8_t { tsNormal, tsRaised, tsRecessed, tsShadow };

// A record that can be asked to copy another; a source of another class changes nothing.
class TSetupRecord {
 public:
  virtual ~TSetupRecord() = default;
};

class TvtEditorSetup : public TSetupRecord {
 public:
  TvtEditorSetup() { Reset(); }
  void Reset();
  void Assign(const TvtEditorSetup& NewSetup);
  bool FocusRect = false;
  bool HideFocusTextRect = true;
  bool FocusRectFitToEditor = true;
};

class TvtMenuButtonPaintSetup : public TSetupRecord {
 public:
  TvtMenuButtonPaintSetup() { Reset(); }
  void Reset();
  // Copies every field, only from a menu-button set-up.
  void Assign(const TSetupRecord* Source);
  TAlignment Alignment;
  TAlignmentVertical AlignmentVertical;
  QString Caption;
  bool Down;
  QColor DownColor;
  QColor DefaultColor;
  int DisabledIndex;
  bool Enabled;
  bool Flat;
  QFont Font;
  bool HotTrack;
  QColor HotTrackColor;
  THotTrackColorType HotTrackColorType;
  const void* Images;  // not owned
  int ImageIndex;
  int Layout;  // glyph left 0, right 1, top 2, bottom 3
  int Margin;
  bool MouseOverButton;
  int State;  // up 0
  bool ShowDownVersion;
  int TextShadowDepth;
  TTextStyle TextStyle;
  QColor TextHighlightColor;
  QColor TextShadowColor;
  bool ShowDownPattern;
  bool ShowArrow;
  int Spacing;
  bool UseRightToLeftAlignment;
  bool LightTextStyle;
};

class TvtEditorPaintSetup : public TSetupRecord {
 public:
  TvtEditorPaintSetup() { Reset(); }
  void Reset();
  // Copies the look (text included) and the menu-button set-up; keeps the value, the time
  // settings, the bar percentage, the combo style, the wide-char flag and the picture.
  void Assign(const TvtEditorPaintSetup& NewSetup);

  int IntValue = -1;
  Qt::LayoutDirection BiDiMode = Qt::LeftToRight;
  bool Checked() const { return FChecked; }
  // Also sets IntValue to 0 or 1.
  void SetChecked(bool Value);
  bool CheckBoxFocusRect = false;
  QColor CheckRectColor;  // invalid: no colour of its own
  int CheckRectThickness = 1;
  QColor Color;
  TComboBoxStyle ComboBoxStyle = TComboBoxStyle::csOwnerDrawVariable;
  TVTComboBoxStyle VCComboBoxStyle = TVTComboBoxStyle::vtDropDownMatch;
  TTextLayout TextLayout = TTextLayout::tlCenter;
  bool Enabled = true;
  bool FrameVisible = true;
  QColor FrameColor;
  bool FocusRect = false;
  bool FocusRectFitToEditor = true;
  bool HideCaption = false;
  bool HideFocusTextRect = false;
  TAlignment HorzAlignment = TAlignment::taLeftJustify;
  QString FText;
  int FMouseHitX = 0;
  int FMouseHitY = 0;
  uint32_t BarPercentage = 50;
  TAlignment TextAlignment = TAlignment::taLeftJustify;
  bool Time_FollowSystemFormat = true;
  TvstTimeDisplay TimeDisplay() const { return FTimeDisplay; }
  // Taken only when it fits the format (12-hour displays with hh_mm_12, 24 hours otherwise).
  void SetTimeDisplay(TvstTimeDisplay Value);
  TvstTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TvstTimeFormat Value);
  QString TimeFormat_String() const { return FTimeFormat_String; }
  bool ShowSeconds() const { return FShowSeconds; }
  void SetShowSeconds(bool Value);
  QRect CellRect;
  bool UseWideChar = false;
  QString FontName;
  int FontCharSet = 0;
  int FontSize = 8;
  TvtMenuButtonPaintSetup MenuButton;
  const QImage* Glyph = nullptr;  // not owned

 private:
  bool FChecked = false;
  TvstTimeDisplay FTimeDisplay = TvstTimeDisplay::vtd12Hours_AMPM;
  TvstTimeFormat FTimeFormat = TvstTimeFormat::hh_mm_12;
  QString FTimeFormat_String;
  bool FShowSeconds = false;
};

}  // namespace controls
