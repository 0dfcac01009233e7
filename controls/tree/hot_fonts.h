// The string tree's font colour and style sets by the state of the tree, the node and the
// cell (HotFonts). They act only with the paint option toHotFonts; writing an entry does
// not repaint, the new value shows at the next paint.
#pragma once

#include <QColor>
#include <QFont>
#include <array>
#include <memory>

#include "controls/tree/vt_tree_types.h"

namespace controls {

class TBaseVirtualTree;
class TVTColors;

// The styles of a font as a set, and back onto a font (the other font settings are kept).
TFontStyles FontStylesOf(const QFont& Font);
void ApplyFontStyles(QFont& Font, TFontStyles Styles);

// Colours of a disabled tree or node: entries 0-3 (FontColor, FocusedCellColor,
// FocusedNodeColor, SelectedNodeColor).
class TDisabledVST_FontColors {
 public:
  explicit TDisabledVST_FontColors(TBaseVirtualTree* AOwner);
  virtual ~TDisabledVST_FontColors() = default;

  QColor GetColor(int Index) const { return FColors[static_cast<size_t>(Index & 7)]; }
  // Stores only a different value; nothing is repainted.
  void SetColor(int Index, const QColor& Value);
  // The first eight colours of the tree's colours; the tree is repainted unless updating.
  void Assign(const TVTColors& Source);
  // Entry by entry.
  void Assign(const TDisabledVST_FontColors& Source);

  QColor FontColor() const { return GetColor(0); }
  void SetFontColor(const QColor& v) { SetColor(0, v); }
  QColor FocusedCellColor() const { return GetColor(1); }
  void SetFocusedCellColor(const QColor& v) { SetColor(1, v); }
  QColor FocusedNodeColor() const { return GetColor(2); }
  void SetFocusedNodeColor(const QColor& v) { SetColor(2, v); }
  QColor SelectedNodeColor() const { return GetColor(3); }
  void SetSelectedNodeColor(const QColor& v) { SetColor(3, v); }

 protected:
  TBaseVirtualTree* FOwner;
  std::array<QColor, 8> FColors;
};

// Colours of an enabled tree with (focused) or without (unfocused) the input focus; entries
// 4-7 are the hot-track colours.
class TFocusedVST_FontColors : public TDisabledVST_FontColors {
 public:
  explicit TFocusedVST_FontColors(TBaseVirtualTree* AOwner);
  QColor FocusedCellTrackColor() const { return GetColor(4); }
  void SetFocusedCellTrackColor(const QColor& v) { SetColor(4, v); }
  QColor FocusedNodeTrackColor() const { return GetColor(5); }
  void SetFocusedNodeTrackColor(const QColor& v) { SetColor(5, v); }
  QColor SelectedNodeTrackColor() const { return GetColor(6); }
  void SetSelectedNodeTrackColor(const QColor& v) { SetColor(6, v); }
  QColor TrackColor() const { return GetColor(7); }
  void SetTrackColor(const QColor& v) { SetColor(7, v); }
};

class TUnFocusedVST_FontColors : public TFocusedVST_FontColors {
 public:
  using TFocusedVST_FontColors::TFocusedVST_FontColors;
};

// Styles: entries 0-3 as the colours; 4-7 are TrackStyle, FocusedCellTrackStyle,
// FocusedNodeTrackStyle, SelectedNodeTrackStyle (numbered unlike the colours).
class TDisabledVST_FontStyles {
 public:
  explicit TDisabledVST_FontStyles(TBaseVirtualTree* AOwner);
  virtual ~TDisabledVST_FontStyles() = default;

  TFontStyles GetStyle(int Index) const { return FStyles[static_cast<size_t>(Index & 7)]; }
  void SetStyle(int Index, TFontStyles Value);
  void Assign(const TDisabledVST_FontStyles& Source);

  TFontStyles FontStyle() const { return GetStyle(0); }
  void SetFontStyle(TFontStyles v) { SetStyle(0, v); }
  TFontStyles FocusedCellStyle() const { return GetStyle(1); }
  void SetFocusedCellStyle(TFontStyles v) { SetStyle(1, v); }
  TFontStyles FocusedNodeStyle() const { return GetStyle(2); }
  void SetFocusedNodeStyle(TFontStyles v) { SetStyle(2, v); }
  TFontStyles SelectedNodeStyle() const { return GetStyle(3); }
  void SetSelectedNodeStyle(TFontStyles v) { SetStyle(3, v); }

 protected:
  TBaseVirtualTree* FOwner;
  std::array<TFontStyles, 8> FStyles;
};

class TFocusedVST_FontStyles : public TDisabledVST_FontStyles {
 public:
  using TDisabledVST_FontStyles::TDisabledVST_FontStyles;
  TFontStyles TrackStyle() const { return GetStyle(4); }
  void SetTrackStyle(TFontStyles v) { SetStyle(4, v); }
  TFontStyles FocusedCellTrackStyle() const { return GetStyle(5); }
  void SetFocusedCellTrackStyle(TFontStyles v) { SetStyle(5, v); }
  TFontStyles FocusedNodeTrackStyle() const { return GetStyle(6); }
  void SetFocusedNodeTrackStyle(TFontStyles v) { SetStyle(6, v); }
  TFontStyles SelectedNodeTrackStyle() const { return GetStyle(7); }
  void SetSelectedNodeTrackStyle(TFontStyles v) { SetStyle(7, v); }
};

class TUnFocusedVST_FontStyles : public TFocusedVST_FontStyles {
 public:
  using TFocusedVST_FontStyles::TFocusedVST_FontStyles;
};

// The colour and style of the row being edited (entry 0 only).
class TEditingVST_FontColors {
 public:
  explicit TEditingVST_FontColors(TBaseVirtualTree* AOwner);
  QColor FontColor() const { return FColors[0]; }
  void SetFontColor(const QColor& v) { FColors[0] = v; }
  void Assign(const TEditingVST_FontColors& Source) { FColors = Source.FColors; }

 private:
  TBaseVirtualTree* FOwner;
  std::array<QColor, 8> FColors;
};

class TEditingVST_FontStyles {
 public:
  explicit TEditingVST_FontStyles(TBaseVirtualTree* AOwner);
  TFontStyles FontStyle() const { return FStyles[0]; }
  void SetFontStyle(TFontStyles v) { FStyles[0] = v; }
  void Assign(const TEditingVST_FontStyles& Source) { FStyles = Source.FStyles; }

 private:
  TBaseVirtualTree* FOwner;
  std::array<TFontStyles, 8> FStyles;
};

class TVTHotFonts {
 public:
  explicit TVTHotFonts(TBaseVirtualTree* AOwner);
  TVTHotFonts(const TVTHotFonts&) = delete;
  TVTHotFonts& operator=(const TVTHotFonts&) = delete;
  // Copies the eight sets entry by entry.
  void Assign(const TVTHotFonts& Source);

  TFocusedVST_FontColors* FocusedVST_FontColors() const { return FFocusedColors.get(); }
  TUnFocusedVST_FontColors* UnFocusedVST_FontColors() const { return FUnFocusedColors.get(); }
  TDisabledVST_FontColors* DisabledVST_FontColors() const { return FDisabledColors.get(); }
  TFocusedVST_FontStyles* FocusedVST_FontStyles() const { return FFocusedStyles.get(); }
  TUnFocusedVST_FontStyles* UnFocusedVST_FontStyles() const { return FUnFocusedStyles.get(); }
  TDisabledVST_FontStyles* DisabledVST_FontStyles() const { return FDisabledStyles.get(); }
  TEditingVST_FontColors* EditingVST_FontColors() const { return FEditingColors.get(); }
  TEditingVST_FontStyles* EditingVST_FontStyles() const { return FEditingStyles.get(); }

 private:
  std::unique_ptr<TFocusedVST_FontColors> FFocusedColors;
  std::unique_ptr<TUnFocusedVST_FontColors> FUnFocusedColors;
  std::unique_ptr<TDisabledVST_FontColors> FDisabledColors;
  std::unique_ptr<TFocusedVST_FontStyles> FFocusedStyles;
  std::unique_ptr<TUnFocusedVST_FontStyles> FUnFocusedStyles;
  std::unique_ptr<TDisabledVST_FontStyles> FDisabledStyles;
  std::unique_ptr<TEditingVST_FontColors> FEditingColors;
  std::unique_ptr<TEditingVST_FontStyles> FEditingStyles;
};

}  // namespace controls
