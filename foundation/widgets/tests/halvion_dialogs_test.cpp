/*
 * Checks the message box and the input dialog from outside, through their widgets' object names,
 * texts, geometry and results. Layout and copy checks build a box without showing it and inspect
 * it directly. Checks of results call the blocking functions, so each first queues an action that
 * runs inside the dialog's own event loop and closes it. The order matters: an action queued after
 * the blocking call would come too late, and the call would not return by itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "foundation/app_message.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "foundation/widgets/testing/qt_test_environment.h"

namespace foundation {
namespace halvion_dialogs_test {

// Registered during static initialisation, so that the application exists before a test creates a
// widget. GoogleTest owns the object; the pointer is there only to make the call happen.
const auto* const gQtEnvironment = foundation::testing::AddQtTestEnvironment("widgets_tests");

// Runs `action` on the modal dialog once it is shown.
void WhenModal(std::function<void(QWidget*)> action) {
  // The zero timer fires only once an event loop runs, which here is the one of the modal call
  // that follows. The action is captured by copy because this function has returned by then.
  QTimer::singleShot(0, [action] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(modal);
      return;
    }
    // No modal window yet: queue another try for the next turn of the event loop.
    WhenModal(action);
  });
}

// Finds the button by object name, not by caption, so translated captions make no difference. The
// assertion leaves only this helper, not the test that queued the action.
void ClickButton(QWidget* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

TEST(MessageBox, QuestionWithTranslatedYesAndNo) {
  const std::vector<TMsgDlgBtn> buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  // With no owner there is no Qt parent to delete the form, so the test holds it.
  std::unique_ptr<THalvionMessageForm> form(
      CreateAppMessageDialog(nullptr, "Delete the site?", "HRVS-7", TMsgDlgType::mtConfirmation, buttons, {"&Ja", "&Nein"}));
  ASSERT_NE(form->findChild<QLabel*>("Image"), nullptr);
  ASSERT_EQ(form->Message, form->findChild<QLabel*>("Message"));
  EXPECT_EQ(form->Message->text(), "Delete the site?");
  EXPECT_EQ(form->windowTitle(), "HRVS-7");
  auto* yes = form->findChild<QPushButton*>("Yes");
  auto* no = form->findChild<QPushButton*>("No");
  ASSERT_TRUE(yes && no);
  EXPECT_EQ(yes->text(), "&Ja");
  EXPECT_EQ(yes->property("ModalResult").toInt(), mrYes);
  EXPECT_EQ(yes->y(), no->y());
  // x + width - 1 is the last pixel column of Yes: at x 10 and width 75 that is 84, so No must
  // start at 85 or later.
  EXPECT_GT(no->x(), yes->x() + yes->width() - 1);
  EXPECT_GE(yes->y(), form->Message->y() + form->Message->height());
  EXPECT_LE(no->x() + no->width(), form->width());

  for (auto [name, result] : {std::pair{"Yes", mrYes}, std::pair{"No", mrNo}}) {
    WhenModal([name = name](QWidget* dialog) { ClickButton(dialog, name); });
    EXPECT_EQ(AppMessageDlg(nullptr, "Delete the site?", "HRVS-7", TMsgDlgType::mtConfirmation, buttons, {"Ja", "Nein"}),
              result);
  }
}

TEST(MessageBox, ResultsOfSingleButtonsAndOfClosing) {
  WhenModal([](QWidget* dialog) { ClickButton(dialog, "OK"); });
  EXPECT_EQ(AppMessageDlg(nullptr, "Failed", "HRVS-7", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, {"Ok"}), mrOk);
  WhenModal([](QWidget* dialog) { ClickButton(dialog, "All"); });
  EXPECT_EQ(AppMessageDlg(nullptr, "Copy", "HRVS-7", TMsgDlgType::mtCustom, {TMsgDlgBtn::mbAll, TMsgDlgBtn::mbIgnore}),
            mrAll);
  // Escape closes the box without a button, so the answer is mrCancel although the box offers only
  // Yes.
  WhenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(AppMessageDlg(nullptr, "Closed", "HRVS-7", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes}), mrCancel);
}

TEST(MessageBox, LaterButtonsKeepTheirDefaultCaptions) {
  // One caption for three buttons: index 0 takes "Fine", while indexes 1 and 2 fall back to their
  // defaults.
  std::unique_ptr<THalvionMessageForm> form(CreateAppMessageDialog(
      nullptr, "Again?", "HRVS-7", TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbAbort},
      {"Fine"}));
  EXPECT_EQ(form->findChild<QLabel*>("Image"), nullptr) << "a custom box has no icon";
  EXPECT_EQ(form->findChild<QPushButton*>("OK")->text(), "Fine");
  EXPECT_EQ(form->findChild<QPushButton*>("Retry")->text(), "&Retry");
  EXPECT_EQ(form->findChild<QPushButton*>("Abort")->property("ModalResult").toInt(), mrAbort);
  // Every button has the same width.
  EXPECT_EQ(form->findChild<QPushButton*>("OK")->width(), form->findChild<QPushButton*>("Abort")->width());
}

TEST(MessageBox, LongTextWrapsAtHalfTheScreen) {
  std::string longText;
  // 60 sentences of 41 characters give 2460 characters without a line break, so the extra height
  // can come only from wrapping.
  for (int k = 0; k < 60; ++k) longText += "The receiver lost its link to the panel. ";
  std::unique_ptr<THalvionMessageForm> shortBox(
      CreateAppMessageDialog(nullptr, "Short", "C", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, {}));
  std::unique_ptr<THalvionMessageForm> longBox(
      CreateAppMessageDialog(nullptr, longText, "C", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, {}));
  EXPECT_LE(longBox->Message->width(), Screen().width() / 2);
  EXPECT_GT(longBox->Message->height(), 4 * shortBox->Message->height());
  EXPECT_GT(longBox->height(), shortBox->height());
}

TEST(MessageBox, BoxOnAnOwnerNearTheRightEdgeStaysOnTheScreen) {
  QWidget owner;
  // The owner's centre lies exactly on the screen's right edge (width - 150 + 300 / 2), so a box
  // merely centred on it would stick out by half its width.
  owner.setGeometry(Screen().width() - 150, 100, 300, 200);
  owner.show();
  int right = 0;
  WhenModal([&right](QWidget* dialog) {
    // Read while the box is still open, since the click below ends it.
    right = dialog->x() + dialog->width();
    ClickButton(dialog, "OK");
  });
  EXPECT_EQ(AppMessageDlg(&owner, "Near the edge", "HRVS-7", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}), mrOk);
  EXPECT_EQ(right, Screen().x() + Screen().width());
}

TEST(MessageBox, ControlCCopiesTheTexts) {
  std::unique_ptr<THalvionMessageForm> form(CreateAppMessageDialog(
      nullptr, "T", "C", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, {}));
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A known text shows that Ctrl+Shift+C leaves the clipboard alone.
  clipboard->setText("before");
  QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(clipboard->text(), "before");
  QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
  const QString sep(27, '-');
  EXPECT_EQ(clipboard->text(), sep + "\r\nC\r\n" + sep + "\r\nT\r\n" + sep + "\r\nYes   No   \r\n" + sep);
  // Three rules, caption, text and button line make six parts plus the closing rule, seven in all,
  // with no line break after the last.
  EXPECT_EQ(clipboard->text().split("\r\n").size(), 7);
}

TEST(InputQuery, CancelKeepsTheValueAndOkTakesTheEdit) {
  std::string value = "old";
  WhenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->selectedText(), "old");
    EXPECT_EQ(edit->maxLength(), 255);
    edit->setText("typed");
    ClickButton(dialog, "Cancel");
  });
  EXPECT_FALSE(AppInputQuery(nullptr, "Name", "Site name:", value));
  EXPECT_EQ(value, "old");

  WhenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("Edit")->clear();
    ClickButton(dialog, "OK");
  });
  // An empty edit confirmed with OK is a valid answer and replaces "old"; the next dialog
  // therefore starts empty.
  EXPECT_TRUE(AppInputQuery(nullptr, "Name", "Site name:", value));
  EXPECT_EQ(value, "");

  WhenModal([](QWidget* dialog) {
    QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit"), "Haifa ");
    // One character, but two bytes in UTF-8, so the value returned holds 8 bytes for 7 characters.
    dialog->findChild<QLineEdit*>("Edit")->insert(QString::fromUtf8("\xC3\xA9"));
    QTest::keyClick(dialog->findChild<QLineEdit*>("Edit"), Qt::Key_Return);  // OK is the default button
  });
  EXPECT_TRUE(AppInputQuery(nullptr, "Name", "Site name:", value));
  EXPECT_EQ(value, "Haifa \xC3\xA9");
}

TEST(MessageBox, CoreBoxesGoThroughTheRegisteredDialog) {
  InstallAppMessageHook();
  WhenModal([](QWidget* dialog) { ClickButton(dialog, "No"); });
  EXPECT_EQ(AppMessageBox("Stop?", "HRVS-7", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}), mrNo);
  // The hook would outlast this test, so it is taken out again.
  SetAppMessageHook({});
}

}  // namespace halvion_dialogs_test
}  // namespace foundation
