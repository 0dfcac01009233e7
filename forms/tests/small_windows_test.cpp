// The small windows the core opens through its hooks: the import question and the
// "Send Email" wait window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "forms/form_bases.h"
#include "forms/import_overwrite_form.h"
#include "forms/logic/tests/login_fixture.h"
#include "forms/send_email_form.h"

namespace small_windows_test {

using SmallWindows = login_fixture::LoginDatabase;

// Each row of the table is one way out of the dialog with the checkbox state set before it. The
// tick has to come back in ApplyToAll however the dialog ends: the close box row sets it and still
// expects true, with the same result code as Cancel.
TEST_F(SmallWindows, TheImportQuestionAnswersTheDataModule) {
  forms::InstallImportOverwriteHook(*dm_, nullptr);
  ASSERT_TRUE(dm_->Events.AskImportOverwrite);
  const struct {
    const char* button;  // nullptr: the close box
    bool all;
    int result;
  } cases[] = {{"overwrite", true, receiver::kImportOverwrite},
               {"keep", false, receiver::kImportKeep},
               {"cancel", false, receiver::kImportCancel},
               {nullptr, true, receiver::kImportCancel}};
  for (const auto& c : cases) {
    // Queued before the question is asked, because AskImportOverwrite blocks until the dialog is
    // answered; the timer then fires while the dialog is open. The ASSERT inside leaves only the
    // lambda, not the test.
    QTimer::singleShot(0, [&] {
      forms::TfrmImportOverwriteAccount* d = forms::ImportOverwriteDialog();
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->lblDescription->text(), "Overwrite account [1234] ?");
      d->cbxApplyToAll->setChecked(c.all);
      if (!c.button)
        d->close();
      else
        QTest::mouseClick(std::string(c.button) == "overwrite" ? d->btnOverwrite
                          : std::string(c.button) == "keep"    ? d->btnKeep
                                                               : d->btnCancel,
                          Qt::LeftButton);
    });
    const receiver::TImportAnswer answer = dm_->Events.AskImportOverwrite(*dm_, "Overwrite account [1234] ?");
    EXPECT_EQ(answer.ModalResult, c.result) << (c.button ? c.button : "close box");
    EXPECT_EQ(answer.ApplyToAll, c.all);
    // Once answered, the dialog can no longer be found, so the next pass cannot pick up the old
    // one.
    EXPECT_EQ(forms::ImportOverwriteDialog(), nullptr);
  }
}

TEST_F(SmallWindows, TheSendEmailWindowShowsWhileSendingAndCancels) {
  int cancelled = 0;
  {
    receiver::TSendEmailWindow hook = forms::MakeSendEmailWindow(nullptr);
    hook.Show([&] { ++cancelled; });
    forms::TfrmSendEmail* window = forms::FindFormOfClass<forms::TfrmSendEmail>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->btnOK->isHidden());
    // The click must reach the callback at once, so the counter is already 1 before hook.Close()
    // is called.
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    hook.Close();
    EXPECT_EQ(forms::FindFormOfClass<forms::TfrmSendEmail>(), nullptr);
  }
  // Freed with the last copy of the hook.
  QPointer<QWidget> left;
  // topLevelWidgets() also lists hidden windows, so one that was merely hidden by Close() would
  // still turn up here.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<forms::TfrmSendEmail*>(w)) left = w;
  EXPECT_TRUE(left.isNull());
}

}  // namespace small_windows_test
