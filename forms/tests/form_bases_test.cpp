// The form bases with a test owner that supplies the two layout events, and the load-event
// dialog on them.
#include "forms/form_bases.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "forms/load_event_form.h"

namespace form_bases_test {

using forms::TFrmGuiState;

// An owner that stores one saved layout and hands it to the windows it creates.
struct LayoutOwner {
  foundation::TGUIState store;
  int assigned = 0, saved = 0;
  std::unique_ptr<TFrmGuiState> form = std::make_unique<TFrmGuiState>(nullptr, true);
  LayoutOwner() {
    form->OnAssignFormGuiState = [this](TFrmGuiState& Sender) {
      ++assigned;
      Sender.GUIState()->Assign(store);
    };
    form->OnSaveFormGuiState = [this](TFrmGuiState& Sender) {
      ++saved;
      store.Assign(*Sender.GUIState());
    };
  }
};

// A window with two splitters and nested page controls.
struct LayoutForm {
  TFrmGuiState* form;
  QSplitter* first;
  QSplitter* second;
  QTabWidget* outer;
  QTabWidget* inner;
  explicit LayoutForm(QWidget* owner) : form(new TFrmGuiState(owner, true)) {
    auto* layout = new QVBoxLayout(form);
    first = new QSplitter(form);
    first->setObjectName("first");
    second = new QSplitter(form);
    second->setObjectName("second");
    for (QSplitter* s : {first, second}) {
      s->addWidget(new QWidget(s));
      s->addWidget(new QWidget(s));
      s->resize(400, 100);
      s->setSizes({200, 200});
      layout->addWidget(s);
    }
    outer = new QTabWidget(form);
    layout->addWidget(outer);
    auto* page1 = new QWidget;
    page1->setProperty("Tag", 1);
    auto* page2 = new QWidget;
    page2->setProperty("Tag", 2);
    outer->addTab(page1, "1");
    outer->addTab(page2, "2");
    inner = new QTabWidget(page2);
    for (int tag : {3, 4}) {
      auto* page = new QWidget;
      page->setProperty("Tag", tag);
      inner->addTab(page, QString::number(tag));
    }
    form->FMainPageControl = outer;
  }
};

TEST(FormBases, LayoutIsSavedAndRestoredOnlyThroughTheOwnersEvents) {
  LayoutOwner owner;
  {
    LayoutForm first(owner.form.get());
    first.form->Init();
    EXPECT_EQ(owner.assigned, 1);
    first.form->show();
    first.form->setGeometry(100, 80, 420, 300);
    first.second->setSizes({150, 250});
    first.first->setSizes({50, 350});
    first.outer->setCurrentIndex(1);
    first.form->close();
    EXPECT_EQ(owner.saved, 1);
    delete first.form;
  }
  EXPECT_EQ(owner.store.Width, 420);
  EXPECT_EQ(owner.store.SelectedTab, 2);
  // Only the splitter created last is saved.
  ASSERT_EQ(owner.store.SplitterList.Count(), 1);
  EXPECT_EQ(owner.store.SplitterList.Items(0)->SplitterName, "second");

  // Restored: bounds, the last splitter, and the page whose tag is saved, inside its outer
  // page control.
  owner.store.SelectedTab = 4;
  owner.store.Left = 1900;  // would leave the screen
  LayoutForm again(owner.form.get());
  again.form->Init();
  EXPECT_EQ(again.form->width(), 420);
  EXPECT_EQ(again.form->x(), 0);
  EXPECT_NEAR(again.second->sizes().value(0), 150, 4);  // less the handle
  EXPECT_NEAR(again.first->sizes().value(0), 200, 4);   // left as built
  EXPECT_EQ(again.outer->currentIndex(), 1);
  EXPECT_EQ(again.inner->currentIndex(), 1);
  delete again.form;

  // Owned by a plain window: no layout events, nothing read or written.
  QWidget plain;
  LayoutForm alone(&plain);
  EXPECT_EQ(alone.form->FormOwner(), nullptr);
  alone.form->Init();
  alone.form->close();
  EXPECT_EQ(owner.assigned, 2);
  EXPECT_EQ(owner.saved, 1);
  delete alone.form;

  // A native window no open form has: an ownerless window without desktop parenting.
  std::unique_ptr<TFrmGuiState> orphan(TFrmGuiState::CreateForWindow(WId(0x7fff1234)));
  EXPECT_EQ(orphan->parentWidget(), nullptr);
  EXPECT_FALSE(orphan->ParentDesktopwindow());
}

TEST(LoadEventForm, OneOpenDialogAndTheChoiceReachesTheOwner) {
  bool exists = true;
  forms::TfrmLoadEvent* dialog = forms::TfrmLoadEvent::CreateUniqueInstance(nullptr, exists);
  EXPECT_FALSE(exists);
  QPointer<forms::TfrmLoadEvent> guard(dialog);
  std::vector<std::pair<int, int>> calls;
  dialog->OnLoadEvents = [&](forms::TfrmLoadEvent&, int events, int access) { calls.emplace_back(events, access); };
  dialog->Init();
  dialog->show();
  EXPECT_FALSE(dialog->cbxNumberOfEvents->isEnabled());
  EXPECT_EQ(forms::TfrmLoadEvent::CreateUniqueInstance(nullptr, exists), dialog);
  EXPECT_TRUE(exists);
  dialog->btnLastEvents->setChecked(true);
  EXPECT_TRUE(dialog->cbxNumberOfEvents->isEnabled());
  dialog->cbxNumberOfEvents->setCurrentIndex(6);
  QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());  // it frees itself
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(1000, 0));
}

}  // namespace form_bases_test
