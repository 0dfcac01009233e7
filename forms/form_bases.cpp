/*
 * Restores a form's layout when it opens and saves it when it closes, through a state object that
 * each form owns. Init has the assign callback fill that state, then applies bounds, splitter and
 * tab; FormClose captures the layout into the same state and hands it to the save callback.
 * Closing can arrive through closeEvent or done, so a closed flag keeps the save to one per
 * showing. The constructor does not call Init: the callbacks must be set and the child controls
 * must exist first, because the restore steps search for them.
 */
#include "forms/form_bases.h"

#include <QCloseEvent>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>

#include "forms/layout_capture.h"
#include "forms/logic/form_bounds.h"
#include "foundation/language_manager.h"

namespace forms {

namespace {

// The form itself is written as an empty name. Saving and restoring both build the key here, so a
// saved splitter is found again only while its own name and its parent's name stay the same.
std::string FormParentName(const QWidget* Widget, const QWidget* Form) {
  const QWidget* parent = Widget->parentWidget();
  return !parent || parent == Form ? std::string() : parent->objectName().toStdString();
}

// The splitter created last (the children in creation order, scanned from the end).
QSplitter* LastFormSplitter(QWidget* Form) {
  const QList<QSplitter*> splitters = Form->findChildren<QSplitter*>();
  return splitters.isEmpty() ? nullptr : splitters.last();
}

}  // namespace

void ApplyLanguageFontToForm(QWidget* Form) {
  // Just the family is replaced; size and weight stay as the form had them.
  if (foundation::CurrentFontName.empty()) return;
  QFont font = Form->font();
  font.setFamily(QString::fromStdString(foundation::CurrentFontName));
  Form->setFont(font);  // the form's children inherit it
}

TFrmGuiState::TFrmGuiState(QWidget* AOwner, bool ParentDesktopwindow)
    : TFormHalvionCaption(AOwner),
      FGUIState(std::make_unique<foundation::TGUIState>()),
      FParentDesktopwindow(ParentDesktopwindow) {
  if (FParentDesktopwindow)
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
  setWindowTitle("-");
  // The cast gives null for no owner or an owner of another class. The callbacks are copied, so a
  // later change in the owner does not reach this form, and they receive this form as Sender, not
  // the owner.
  if (auto* owner = qobject_cast<TFrmGuiState*>(AOwner)) {
    FFormOwner = owner;
    if (owner->OnAssignFormGuiState) OnAssignFormGuiState = owner->OnAssignFormGuiState;
    if (owner->OnSaveFormGuiState) OnSaveFormGuiState = owner->OnSaveFormGuiState;
  }
}

TFrmGuiState* TFrmGuiState::CreateForWindow(WId ParentWindow) {
  // internalWinId() is 0 for a widget without a native window, so a ParentWindow of 0 would match
  // such a widget if it were not excluded.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (ParentWindow != 0 && widget->internalWinId() == ParentWindow) return new TFrmGuiState(widget, true);
  return new TFrmGuiState(nullptr, false);
}

TFrmGuiState::~TFrmGuiState() = default;

void TFrmGuiState::FillCaptions() { ApplyLanguageFontToForm(this); }

// A fixed-size form has equal minimum and maximum sizes; its position is still restored but its
// size is left alone.
bool TFrmGuiState::Sizeable() const { return minimumSize() != maximumSize(); }

void TFrmGuiState::Init() {
  if (!OnAssignFormGuiState) return;
  OnAssignFormGuiState(*this);
  // Read after the callback, so the callback itself can switch restoring off. FormClose then still
  // calls the save callback, but without capturing.
  if (!EnabledGuiState) return;
  if (doFormResize) RestoreBounds();
  RestoreSplitter();
  RestoreTab();
}

void TFrmGuiState::RestoreBounds() {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const QSize screenSize = shown ? shown->geometry().size() : QSize(1920, 1080);
  if (FGUIState->IsFormStateExists()) {
    const int left = RestoredFormOrigin(FGUIState->Left, FGUIState->Width, screenSize.width());
    const int top = RestoredFormOrigin(FGUIState->Top, FGUIState->Height, screenSize.height());
    move(left, top);
    if (Sizeable()) resize(FGUIState->Width, GetGuiStateHeight());
    return;
  }
  int width = 0, height = 0;
  if (GetDefaultSize(width, height) && Sizeable()) resize(width, height);
}

void TFrmGuiState::RestoreSplitter() {
  QSplitter* splitter = LastFormSplitter(this);
  if (!splitter || splitter->count() < 2) return;
  const foundation::TGUISplitter* saved =
      FGUIState->SplitterList.GetSplitter(splitter->objectName().toStdString(), FormParentName(splitter, this));
  // A negative position counts as nothing saved.
  if (!saved || saved->Position < 0) return;
  QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int size : sizes) total += size;
  sizes[0] = saved->Position;
  // The second pane takes what the first leaves of the present total. With sizes 200 and 300 and a
  // saved 120, the result is 120 and 380; a saved 600 would give 600 and 0, which Qt scales to the
  // space there is.
  sizes[1] = std::max(0, total - saved->Position);
  for (int k = 2; k < sizes.size(); ++k) sizes[k] = 0;
  splitter->setSizes(sizes);
}

void TFrmGuiState::RestoreTab() {
  if (!FMainPageControl) return;
  // Negative numbers fall back to 0. A page without a Tag property also reads as 0 and so matches
  // that default.
  const int tab = FGUIState->SelectedTab > 0 ? FGUIState->SelectedTab : 0;
  // FMainPageControl just enables the restore; the search covers each tab widget in the form, from
  // the end of the list, and stops at the first page with the number.
  const QList<QTabWidget*> pageControls = findChildren<QTabWidget*>();
  for (auto it = pageControls.rbegin(); it != pageControls.rend(); ++it) {
    QTabWidget* pages = *it;
    for (int k = 0; k < pages->count(); ++k) {
      if (pages->widget(k)->property("Tag").toInt() != tab) continue;
      pages->setCurrentIndex(k);
      // A page control on a page of an outer one shows that page too (a page's parent is
      // the tab widget's stack).
      for (QWidget* w = pages; w && w != this; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        auto* outer = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        // indexOf gives -1 unless w is itself a page of that tab widget. The walk ends at the
        // nearest outer one.
        if (outer && outer->indexOf(w) >= 0) {
          outer->setCurrentIndex(outer->indexOf(w));
          break;
        }
      }
      return;
    }
  }
}

void TFrmGuiState::CaptureLayout() {
  // A maximized form keeps the bounds already in the state, so its full-screen size does not
  // replace the normal one.
  if (!isMaximized()) {
    FGUIState->Height = GetCurrentHeight();
    FGUIState->Width = width();
    FGUIState->Left = x();
    FGUIState->Top = y();
  }
  if (FSelectedTabSheet)
    FGUIState->SelectedTab = FSelectedTabSheet->property("Tag").toInt();
  else if (FMainPageControl && FMainPageControl->currentWidget())
    FGUIState->SelectedTab = FMainPageControl->currentWidget()->property("Tag").toInt();
  if (QSplitter* splitter = LastFormSplitter(this); splitter && splitter->count() >= 2) {
    const std::string name = splitter->objectName().toStdString();
    const std::string parent = FormParentName(splitter, this);
    foundation::TGUISplitter* entry = FGUIState->SplitterList.GetSplitter(name, parent);
    if (!entry) {
      entry = FGUIState->SplitterList.AddSplitter();
      entry->SplitterName = name;
      entry->SplitterParent = parent;
    }
    entry->Position = splitter->sizes().value(0);
  }
  CaptureTreeLayouts(this, *FGUIState);
  CaptureGridLayouts(this, *FGUIState);
}

void TFrmGuiState::FormClose() {
  // QDialog's closeEvent rejects a visible dialog, which comes back through done, so one close can
  // get here twice. The flag is set before the callback, so a close made from inside it does not
  // save again either.
  if (FClosed) return;
  FClosed = true;
  if (!FGUIState || !OnSaveFormGuiState) return;
  if (EnabledGuiState) CaptureLayout();
  OnSaveFormGuiState(*this);
}

void TFrmGuiState::closeEvent(QCloseEvent* Event) {
  FormClose();
  TFormHalvionCaption::closeEvent(Event);
}

void TFrmGuiState::done(int Result) {
  FormClose();
  TFormHalvionCaption::done(Result);
}

int TFrmGuiState::ShowModal() {
  setWindowFlags((windowFlags() & ~(Qt::Window | Qt::WindowMinimizeButtonHint)) | Qt::Dialog);
  // Lets a form that was closed before save its layout again after this showing.
  FClosed = false;
  return exec();
}

}  // namespace forms
