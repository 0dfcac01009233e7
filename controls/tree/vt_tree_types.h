// The tree grid's small types: option and state sets, the node record, the editable-column
// set and the event shapes.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "controls/vt/vt_types.h"

class QPainter;

namespace controls {

// A set of enum members (members numbered from 0, fewer than the bits of Bits).
template <class E, class Bits = uint64_t>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E e : Items) Include(e);
  }
  constexpr bool Contains(E e) const { return (bits_ >> static_cast<unsigned>(e)) & 1u; }
  constexpr TSet& Include(E e) {
    bits_ = static_cast<Bits>(bits_ | (Bits{1} << static_cast<unsigned>(e)));
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    bits_ = static_cast<Bits>(bits_ & ~(Bits{1} << static_cast<unsigned>(e)));
    return *this;
  }
  constexpr TSet operator+(TSet o) const { return FromBits(static_cast<Bits>(bits_ | o.bits_)); }
  constexpr TSet operator-(TSet o) const { return FromBits(static_cast<Bits>(bits_ & ~o.bits_)); }
  constexpr TSet operator+(E e) const { return TSet(*this).Include(e); }
  constexpr TSet operator-(E e) const { return TSet(*this).Exclude(e); }
  constexpr bool operator==(const TSet&) const = default;
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Bits ToBits() const { return bits_; }
  static constexpr TSet FromBits(Bits b) {
    TSet s;
    s.bits_ = b;
    return s;
  }

 private:
  Bits bits_ = 0;
};

// Node states, bits 0-15 in this order.
enum class TVirtualNodeState : uint8_t {
  vsInitialized, vsChecking, vsCutOrCopy, vsDisabled, vsDeleting, vsExpanded, vsHasChildren, vsVisible,
  vsSelected, vsInitialUserData, vsAllChildrenHidden, vsClearing, vsMultiline, vsHeightMeasured,
  vsDeactivated, vsSeparator
};
using TVirtualNodeStates = TSet<TVirtualNodeState, uint16_t>;

// The columns (0..255) of a row that accept an in-cell editor. A column outside 0..255 is
// never in the set, and including one changes nothing.
class TEditableColumns {
 public:
  static constexpr int kSize = 256;
  bool Contains(int Column) const { return Column >= 0 && Column < kSize && bits_.test(static_cast<size_t>(Column)); }
  void Include(int Column) {
    if (Column >= 0 && Column < kSize) bits_.set(static_cast<size_t>(Column));
  }
  void Exclude(int Column) {
    if (Column >= 0 && Column < kSize) bits_.reset(static_cast<size_t>(Column));
  }
  void Clear() { bits_.reset(); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<kSize> bits_;
};

// One row of the tree. The per-node user data (NodeDataSize bytes, zeroed) follows the
// record; GetNodeData gives its address.
struct TVirtualNode {
  uint32_t Index = 0;          // among its siblings
  uint32_t AbsoluteIndex = 0;  // position in tree order, when AddChild was asked to store it
  uint32_t ChildCount = 0;
  uint32_t CreationOrder = 0;  // set by the tree when the node is added; unique per tree
  int32_t Tag = 0;             // free value for the owning window
  uint16_t NodeHeight = 0;
  TVirtualNodeStates States;
  uint8_t Align = 0;
  uint8_t CheckState = 0;
  uint8_t CheckType = 0;
  uint8_t Dummy = 0;
  uint32_t TotalCount = 1;   // this node and all descendants
  uint32_t TotalHeight = 0;  // pixel height of this node and its expanded descendants
  int32_t FlashNode = 0;     // kept for the owning window
  TEditableColumns EditableColumns;
  TVirtualNode* Parent = nullptr;
  TVirtualNode* PrevSibling = nullptr;
  TVirtualNode* NextSibling = nullptr;
  TVirtualNode* FirstChild = nullptr;
  TVirtualNode* LastChild = nullptr;
  void* ObjectData = nullptr;    // the program object shown by the row (not owned)
  void* ObjectDataEx = nullptr;  // a second reference kept for the owning window

  // The children in sibling order (the view finds a row by its number here).
  std::vector<TVirtualNode*> Children;
};

// Column index values: no column (a tree without columns) and "none found".
inline constexpr int NoColumn = -1;
inline constexpr int InvalidColumn = -2;

enum class TSortDirection { sdAscending = 0, sdDescending = 1 };
enum class TVSTTextType { ttNormal = 0, ttStatic = 1 };
enum class TThumbPos { tposNone, tposTop, tposBottom, tposLeft, tposRight };
enum class TEditNodePostType { edntEdit, edntCancelEdit, edntEndEdit };

enum class TVTAutoOption : uint8_t {
  toAutoDropExpand, toAutoExpand, toAutoScroll, toAutoScrollOnExpand, toAutoSort, toAutoSpanColumns,
  toAutoTristateTracking, toAutoHideButtons, toAutoDeleteMovedNodes, toDisableAutoscrollOnFocus,
  toAutoChangeScale, toAutoFreeOnCollapse, toDisableAutoscrollOnEdit, toAutoBidiColumnOrdering,
  toAutoDigitSortFilter, toAutoSorting, toAutoSortDirection, toAutoHideSearchBoxOnEnter,
  toAutoHideSearchResultsBoxOnEnter, toAutoFocusOnCollapsedNode, toAutoFocusOnExpandedNode,
  toAutoSelectOnCollapsedNode, toAutoSelectOnExpandedNode
};
enum class TVTMiscOption : uint8_t {
  toAcceptOLEDrop, toCheckSupport, toEditable, toFullRepaintOnResize, toGridExtensions, toInitOnSave,
  toReportMode, toToggleOnDblClick, toWheelPanning, toReadOnly, toVariableNodeHeight, toFullRowDrag,
  toNodeHeightResize, toNodeHeightDblClickResize, toEditOnClick, toEditOnDblClick, toUseInternalObjects,
  toDeleteOnDelKey, toEndNodeToNextNodeOnEnter, toNextEditableColOnEnter
};
enum class TVTPaintOption : uint8_t {
  toHideFocusRect, toHideSelection, toHotTrack, toPopupMode, toShowBackground, toShowButtons,
  toShowDropmark, toShowHorzGridLines, toShowRoot, toShowTreeLines, toShowVertGridLines, toThemeAware,
  toUseBlendedImages, toGhostedIfUnfocused, toFullVertGridLines, toAlwaysHideSelection,
  toUseBlendedSelection, toStaticBackground, toHotFonts, toHideFocusRectIfEditing, toFocusRectFitToEditor,
  toExtendSelectionOnEditors
};
enum class TVTStringOption : uint8_t { toSaveCaptions, toShowStaticText, toAutoAcceptEditChange, toUseDefaultText };
enum class TVTSelectionOption : uint8_t {
  toDisableDrawSelection, toExtendedFocus, toFullRowSelect, toLevelSelectConstraint, toMiddleClickSelect,
  toMultiSelect, toRightClickSelect, toSiblingSelectConstraint, toCenterScrollIntoView,
  toSimpleDrawSelection, toSelectionFitToColBounds, toCanEditOnRightClick
};
enum class TVTColumnOption : uint8_t {
  coAllowClick, coDraggable, coEnabled, coParentBidiMode, coParentColor, coResizable, coShowDropMark,
  coVisible, coAutoSpring, coFixed, coSmartResize, coAllowFocus, coDisableAnimatedResize, coWrapCaption,
  coUseCaptionAlignment, coEditable, coAutoSortingAllowed, coAutoDigitSortFilter, coShowSearchBtn,
  coSearchBtnWithDateTime, coUseSearchResultList, coUseAutoSearch, coParentCursor
};
enum class TVTHeaderOption : uint8_t {
  hoAutoResize, hoColumnResize, hoDblClickResize, hoDrag, hoHotTrack, hoOwnerDraw, hoRestrictDrag,
  hoShowHint, hoShowImages, hoShowSortGlyphs, hoVisible, hoAutoSpring, hoFullRepaintOnResize,
  hoDisableAnimatedResize, hoHeightResize, hoHeightDblClickResize
};
enum class THeaderStyle { hsThickButtons, hsFlatButtons, hsPlates };
// Tree states used by the additions.
enum class TVirtualTreeState : uint8_t {
  tsAutoSorting, tsRightClicking, tsParentChanging, tsEditorsFocusIsChanging, tsKeyboardInUse, tsSizing,
  tsThumbTracking, tsVCLDragging, tsUseCache, tsValidationNeeded, tsEditing, tsUpdating, tsClearing,
  tsLeftButtonDown  // while an edit started by a left click on the focused cell begins
};

using TVTAutoOptions = TSet<TVTAutoOption>;
using TVTMiscOptions = TSet<TVTMiscOption>;
using TVTPaintOptions = TSet<TVTPaintOption>;
using TVTStringOptions = TSet<TVTStringOption>;
using TVTSelectionOptions = TSet<TVTSelectionOption>;
using TVTColumnOptions = TSet<TVTColumnOption>;
using TVTHeaderOptions = TSet<TVTHeaderOption>;
using TVirtualTreeStates = TSet<TVirtualTreeState>;

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, uint8_t>;

// What a header click hit.
struct TVTHeaderHitInfo {
  int Column = NoColumn;
  Qt::MouseButton Button = Qt::LeftButton;
  Qt::KeyboardModifiers Shift;
  int X = 0;
  int Y = 0;
};

// What lies under a point of the tree.
struct THitInfo {
  TVirtualNode* HitNode = nullptr;
  int HitColumn = NoColumn;
};

}  // namespace controls
