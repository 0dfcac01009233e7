// Cell editing with the window's own controls: a TVSTEditor holds references to controls
// placed on a form (edit, combo box, spin and time edits, check box, buttons, the switch
// image, a calendar); the tree's OnCreateEditor asks it for a link (LinkEditor and its
// siblings), and the link borrows the control into the tree's viewport over the cell, routes
// the navigation keys between editable cells and rows, writes the text back and returns the
// control to its form parent when the tree releases it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "controls/tree/virtual_tree.h"
#include "platform/clock.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {

class TCustomVirtualStringTree;
class TKvRzSpinEdit;
class TKvRzTimeSpinEdit;
class TvtHASwitchManager;
class TVSTEditorLink;

enum class TVSTEditorType : uint8_t {
  etNone = 0, etEditor, etComboEditor, etSpinEditor, etTimeEditor, etMaskEditor, etCheckBoxEditor, etButtonEditor,
  etMenuButtonEditor, etHASwitchManager, etMonthCalendar, etUnicodeEditor
};

class TVSTEditor : public QObject {
  Q_OBJECT
 public:
  explicit TVSTEditor(QObject* Owner = nullptr);
  ~TVSTEditor() override;

  // The controls (not owned; a control destroyed first is forgotten with its parent). Each
  // setter remembers the control's current parent; the same control again changes nothing.
  QLineEdit* Editor() const;
  void SetEditor(QLineEdit* Value);
  QComboBox* ComboEditor() const;
  void SetComboEditor(QComboBox* Value);
  TKvRzSpinEdit* SpinEditor() const;
  void SetSpinEditor(TKvRzSpinEdit* Value);
  TKvRzTimeSpinEdit* TimeEditor() const;
  void SetTimeEditor(TKvRzTimeSpinEdit* Value);
  // A line edit with an input mask.
  QLineEdit* MaskEditor() const;
  void SetMaskEditor(QLineEdit* Value);
  QCheckBox* CheckBoxEditor() const;
  void SetCheckBoxEditor(QCheckBox* Value);
  QPushButton* ButtonEditor() const;
  void SetButtonEditor(QPushButton* Value);
  QToolButton* MenuButtonEditor() const;
  void SetMenuButtonEditor(QToolButton* Value);
  // The switch manager (not owned); its switch image is the control used.
  TvtHASwitchManager* HASwitchManager() const { return FSwitchManager; }
  void SetHASwitchManager(TvtHASwitchManager* Value);
  QCalendarWidget* MonthCalendar() const;
  void SetMonthCalendar(QCalendarWidget* Value);
  QLineEdit* UnicodeEditor() const;
  void SetUnicodeEditor(QLineEdit* Value);

  TVSTEditorLink* Link() const { return FLink; }
  bool FocusNextNodeOnEnter = true;

  // Start-up: hides every assigned control.
  void Loaded();

  // Each forgets the current link (without freeing it), hands out a new link of its kind
  // through EditLink with the sizes (0: not set) and sets the control's value.
  void LinkEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin = 0, int Height = 0,
                  int TopOffset = 0, int Width = 0);
  void LinkUnicodeEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin = 0, int Height = 0,
                         int TopOffset = 0, int Width = 0);
  void LinkMaskEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin = 0, int Height = 0,
                      int TopOffset = 0, int Width = 0);
  // A non-editable combo selects Text's item (none when absent); an editable one shows Text.
  void LinkComboEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin = 0, int Height = 0,
                       int TopOffset = 0, int Width = 0);
  void LinkSpinEditor(std::shared_ptr<IVTEditLink>& EditLink, double Value, int Margin = 0, int Height = 0,
                      int TopOffset = 0, int Width = 0);
  void LinkTimeEditor(std::shared_ptr<IVTEditLink>& EditLink, platform::DateTime Time, int Margin = 0, int Height = 0,
                      int TopOffset = 0, int Width = 0);
  void LinkCheckBoxEditor(std::shared_ptr<IVTEditLink>& EditLink, Qt::CheckState Value, int Margin = 0,
                          int Height = 0, int TopOffset = 0, int Width = 0);
  void LinkMonthCalendarEditor(std::shared_ptr<IVTEditLink>& EditLink, QDate Value, int Margin = 0, int Height = 0,
                               int TopOffset = 0, int Width = 0);
  void LinkButtonEditor(std::shared_ptr<IVTEditLink>& EditLink, bool Down, const QString& Caption, int Margin = 0,
                        int Height = 0, int TopOffset = 0, int Width = 0);
  void LinkMenuButtonEditor(std::shared_ptr<IVTEditLink>& EditLink, bool Down, const QString& Caption, int ImageIndex,
                            int Margin = 0, int Height = 0, int TopOffset = 0, int Width = 0);
  void LinkHASwitchManagerEditor(std::shared_ptr<IVTEditLink>& EditLink, int SwitchIndex, int Margin = 0,
                                 int Height = 0, int TopOffset = 0, int Width = 0);

  // The control used for a kind and the parent it had on the form.
  QWidget* ControlOf(TVSTEditorType Kind) const;
  QWidget* RememberedParent(TVSTEditorType Kind) const;

 private:
  friend class TVSTEditorLink;
  struct TSlot {
    QPointer<QWidget> Control;
    QPointer<QWidget> Parent;
  };
  void SetControl(TVSTEditorType Kind, QWidget* Value);
  TVSTEditorLink* NewLink(std::shared_ptr<IVTEditLink>& EditLink, TVSTEditorType Kind, int Margin, int Height,
                          int TopOffset, int Width);
  // Links announce themselves (Value) and their release (nullptr).
  void SetLink(TVSTEditorLink* Value);

  std::array<TSlot, 12> FSlots;
  TvtHASwitchManager* FSwitchManager = nullptr;
  TVSTEditorLink* FLink = nullptr;
};

// The edit link the tree drives; lives as long as the tree (or a key in progress) holds it.
class TVSTEditorLink : public QObject, public IVTEditLink, public std::enable_shared_from_this<TVSTEditorLink> {
  Q_OBJECT
 public:
  TVSTEditorLink(TVSTEditor* EditorLink, TVSTEditorType EditType);
  ~TVSTEditorLink() override;

  bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) override;
  bool BeginEdit() override;
  bool EndEdit() override;
  bool CancelEdit() override;
  QRect GetBounds() const override;
  void SetBounds(const QRect& R) override;
  bool CanStop() const { return !FStopping; }

  TVSTEditorType EditType() const { return FEditType; }
  QWidget* Control() const { return FEdit; }
  int TopOffset = 0;
  int Margin = 0;
  int Width = 0;
  int Height = 0;
  int FixedColumn = -1;  // kept; the switch manager's own fixed column places the image

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The navigation keys; true when the key is consumed.
  bool KeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool EditLike() const;
  bool ListDropped() const;
  int NextEditableColumn(TVirtualNode* Node, int Column) const;
  int PreviousEditableColumn(TVirtualNode* Node, int Column) const;
  // Focuses Row (same column) after ending the edit, the tree taking the focus with the
  // selection reduced to the row.
  void MoveToRow(TVirtualNode* Row);
  void ReduceSelection(TVirtualNode* Before);
  void ReleaseFilter();
  // The link survives until the event loop is idle again (a key may make the tree drop it).
  void KeepAliveUntilIdle();

  QPointer<TVSTEditor> EditorLink;
  QPointer<QWidget> FEdit;
  TVSTEditorType FEditType;
  QPointer<QWidget> FParentForm;
  QPointer<TBaseVirtualTree> Tree;
  TVirtualNode* Node = nullptr;
  int Column = NoColumn;
  bool FStopping = false;
  bool FHasModified = false;
  bool FProcessingKeyDown = false;
  bool FFiltering = false;
  Qt::MouseButton FSwitchButton = Qt::LeftButton;
  std::vector<QMetaObject::Connection> FConnections;
};

}  // namespace controls
