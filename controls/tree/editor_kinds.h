// The in-cell editor kinds with a live control: one link class drives every kind (Rz_Edit
// and vc_CheckBox have their own, in tree_editors.h). A kind is a Qt control, the keys it
// hands to the tree, what a click in its first 100 ms does, and the text it shows and gives
// back. The link watches the control (and the line edit inside it) through an event filter,
// so the controls stay plain Qt and kit controls.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "controls/tree/tree_editors.h"

class QListWidget;
class QMenu;

namespace controls {

// The framework's combo box: tells its link when the list opens and closes.
class TVCComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TVCComboBox(QWidget* Owner = nullptr);
  void showPopup() override;
  void hidePopup() override;
  bool DroppedDown() const { return FDroppedDown; }
  // Size the list to its widest item when it opens.
  bool FAutoSizeDropDownList = false;
  // Open the list once when the text is first taken.
  bool FAllowAutoDropDown = false;
  std::function<void()> OnDropDown;
  std::function<void()> OnCloseUp;

 private:
  bool FDroppedDown = false;
};

// A line edit with a drop-down list of checkable items; its text names the checked ones.
class TVTCheckListEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TVTCheckListEdit(QWidget* Owner = nullptr);
  ~TVTCheckListEdit() override;
  QListWidget* Items() const { return FList; }
  void AddItem(const QString& Text, bool Checked = false);
  bool DroppedDown() const;
  void DropDown();
  void CloseUp();
  std::function<void()> OnChange;

 private:
  void TakeChecks();
  QListWidget* FList;  // owned (a top-level pop-up)
};

// The link of every kind without a class of its own.
// The menu button: a tool button whose drop-down and pop-up menus it owns. It keeps the
// whole menu-button set-up it was prepared from (what Qt has no place for is kept there).
class TVTRzMenuButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TVTRzMenuButton(QWidget* Owner = nullptr);
  // Loads the button from the set-up: never down, group index 2.
  void Prepare(const TvtMenuButtonPaintSetup& Setup);
  const TvtMenuButtonPaintSetup& Setup() const { return FSetup; }
  int GroupIndex() const { return FGroupIndex; }

 private:
  TvtMenuButtonPaintSetup FSetup;
  int FGroupIndex = 0;
};

class TKindLink : public TEditLink {
 public:
  // Glyph: the bit-button kinds' picture (copied; the link owns the copy).
  TKindLink(TvtEditorType Kind, TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown,
            const QImage* Glyph = nullptr);
  ~TKindLink() override;

  TvtEditorType GetTypeRef() const override { return FKind; }
  bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) override;
  bool BeginEdit() override;
  QString ValueText() const override;
  void GetText(QString& NewText) override;
  void SetFrameColor(const QColor& Value) override;
  void SetFrameVisible(bool Value) override;
  void ReleaseEditResources() override;

  // The mouse lies on the rightmost ButtonWidth pixels of the control.
  bool MouseIsOnComboBoxButton(int ButtonWidth) const;
  // Whether the live control takes the painted font and colour (false: its text is hidden).
  bool PaintText(QFont Font, QColor FontColour);
  // The control takes the cell's colour.
  void Paint(const QColor& BrushColour);
  const QImage& GlyphCopy() const { return FGlyph; }
  bool CancelKey() const { return FCancelKey; }

  // Everything the control and its inner line edit receive passes here first; true when
  // the event was dealt with.
  bool ControlEvent(QObject* Watched, QEvent* Event);

 private:
  enum class TPattern { Edit, Picker, Combo, CheckList, SkinButton, RaizeButton };
  TPattern Pattern() const;
  QLineEdit* LineEdit() const;
  TVCComboBox* Combo() const;
  bool KeyPasses(const QKeyEvent* Event) const;
  bool KeyDown(QObject* Watched, QKeyEvent* Event);
  void Entered();
  void FirstEnterClick();
  void ControlClicked();
  void CloseUp();
  void DropDownAfterText();
  void SizeDropDownList();
  void Changed();
  void StepSpin(bool Up);
  bool Relaying() const { return FTree && Editors() && !FStopping; }

  TvtEditorType FKind;
  QImage FGlyph;
  QPointer<QObject> FFilter;
  bool FInside = false;
  bool FCancelKey = false;
  bool FMustRefreshText = false;
  bool FDateMode = true;
  const QEvent* FLastKey = nullptr;
};

// The link of an editor kind; nullptr for the kinds that are painted only.
std::unique_ptr<TEditLink> CreateKindLink(TvtEditorType Kind, TBaseVirtualTree* Tree, int RefIndex, bool FromKDown,
                                          const QImage* Glyph);

// The kinds with a live control, in kind order.
const std::vector<TvtEditorType>& LiveEditorKinds();

}  // namespace controls
