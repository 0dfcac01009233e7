// The bases of the program's dialogs: TFormHalvionCaption (a caption-filling hook),
// TFrmGuiState (owner and taskbar choice, modal showing, and the optional save and restore
// of the window layout into a TGUIState for an owner that supplies the two layout events)
// and TFormDesktop (a top-level window with its own taskbar button).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "netmsg/object_model/gui_state.h"

class QTabWidget;

namespace forms {

// The current language's font on the widget and every widget it holds.
void ApplyLanguageFontToForm(QWidget* Form);

class TFormHalvionCaption : public QDialog {
  Q_OBJECT
 public:
  explicit TFormHalvionCaption(QWidget* Owner) : QDialog(Owner) {}
  virtual void FillCaptions() {}
};

class TFrmGuiState;
using TFormNotifyEvent = std::function<void(TFrmGuiState& Sender)>;

class TFrmGuiState : public TFormHalvionCaption {
  Q_OBJECT
 public:
  // With ParentDesktopwindow the window is top-level with its own taskbar button. When the
  // owner is itself a TFrmGuiState, its two layout events are handed on.
  explicit TFrmGuiState(QWidget* AOwner, bool ParentDesktopwindow = true);
  // The open top-level window whose native window is ParentWindow becomes the owner (with
  // desktop parenting); none: an ownerless window without it.
  static TFrmGuiState* CreateForWindow(WId ParentWindow);
  ~TFrmGuiState() override;

  void FillCaptions() override;

  // Lets the owner fill GUIState, then restores the bounds, the splitter and the tab.
  // Nothing happens without OnAssignFormGuiState.
  virtual void Init();
  // Without the minimise button and the own taskbar button, modally; the modal result.
  virtual int ShowModal();

  bool EnabledGuiState = true;
  TFormNotifyEvent OnAssignFormGuiState;
  TFormNotifyEvent OnSaveFormGuiState;
  bool SaveAndLoadColVisible = false;
  bool doFormResize = true;
  // The page control whose selected page is saved (pages carry their number in the
  // dynamic property "Tag"), and the page saved instead of the current one when set.
  QTabWidget* FMainPageControl = nullptr;
  QWidget* FSelectedTabSheet = nullptr;

  foundation::TGUIState* GUIState() const { return FGUIState.get(); }
  TFrmGuiState* FormOwner() const { return FFormOwner; }
  bool ParentDesktopwindow() const { return FParentDesktopwindow; }

 protected:
  virtual int GetGuiStateHeight() const { return FGUIState->Height; }
  virtual int GetCurrentHeight() const { return height(); }
  // True to impose a size when nothing is saved.
  virtual bool GetDefaultSize(int& Width, int& Height) const { return false; }
  // Captures the layout and hands it to OnSaveFormGuiState.
  virtual void FormClose();
  void closeEvent(QCloseEvent* Event) override;
  void done(int Result) override;

 private:
  void RestoreBounds();
  void RestoreSplitter();
  void RestoreTab();
  void CaptureLayout();
  bool Sizeable() const;

  std::unique_ptr<foundation::TGUIState> FGUIState;
  TFrmGuiState* FFormOwner = nullptr;
  bool FParentDesktopwindow = true;
  bool FClosed = false;
};

class TFormDesktop : public TFrmGuiState {
  Q_OBJECT
 public:
  explicit TFormDesktop(QWidget* AOwner, bool ParentDesktopWindow = true) : TFrmGuiState(AOwner, ParentDesktopWindow) {}
};

// The open top-level window of exactly class T, or none.
template <class T>
T* FindFormOfClass() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->metaObject() == &T::staticMetaObject && !widget->testAttribute(Qt::WA_WState_Hidden)) {
      return static_cast<T*>(widget);
    }
  return nullptr;
}

}  // namespace forms
