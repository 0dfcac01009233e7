// The main window's settings and translation commands over the real data module: who gets
// the settings dialog and on which page, what the other operators get instead, the modem's
// signal strength reaching the open dialog, and a save in the translation editor becoming
// the program's language and captions.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "controls/tree/string_tree.h"
#include "forms/change_password_form.h"
#include "forms/main/events_form.h"
#include "forms/main/tests/events_fixture.h"
#include "forms/settings/settings_form.h"
#include "forms/settings/signal_meter.h"
#include "forms/translation/language_translation_form.h"
#include "forms/translation/translation_entry.h"
#include "foundation/language_files.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/records/receiver_settings.h"

namespace events_commands_test {

using events_fixture::Count;
using events_fixture::EventsForm;
using events_fixture::ModalResponder;
using events_fixture::WaitFor;
using forms::TfrmEvents;

constexpr const char* kText194 = "Only administrators can access the settings menu";
constexpr const char* kText129 = "You do not have enough rights to access this menu";

// One command of the toolbar or header, as the operator gives it.
struct TCommand {
  const char* Name;
  std::function<void(TfrmEvents&)> Give;
};

QAction* SettingsItem(TfrmEvents& W, const char* Name) {
  auto* item = W.PopupMenuSettings->findChild<QAction*>(Name);
  EXPECT_NE(item, nullptr) << Name;
  return item;
}

void ClickLogo(TfrmEvents& W) { QTest::mouseClick(W.imgCustomLogo, Qt::LeftButton); }

class EventsCommands : public EventsForm {
 protected:
  // The window shown for the operator with that id (0: the administrator), no login.
  TfrmEvents& ShownFor(int32_t OperatorID) {
    dm_->SetCurrentOperatorID(OperatorID);
    TfrmEvents& w = MakeWindow();
    w.show();
    return w;
  }
  int32_t OperID() { return dm_->GetOperator("oper")->OperatorID; }
};

// Every way to the settings an administrator has opens the dialog on its page, as the
// process-wide settings dialog while it shows.
TEST_F(EventsCommands, AnAdministratorGetsTheSettingsDialogOnTheCommandsPage) {
  struct TCase {
    TCommand Command;
    int Page;
  };
  const TCase cases[] = {
      {{"btnSettings", [](TfrmEvents& w) { w.btnSettings->click(); }}, forms::spInput},
      {{"menuInputSettings", [](TfrmEvents& w) { SettingsItem(w, "menuInputSettings")->trigger(); }}, 0},
      {{"menuOutputSettings", [](TfrmEvents& w) { SettingsItem(w, "menuOutputSettings")->trigger(); }}, 1},
      {{"menuEventsSettings", [](TfrmEvents& w) { SettingsItem(w, "menuEventsSettings")->trigger(); }}, 2},
      {{"menuSecurityProfilesSettings",
        [](TfrmEvents& w) { SettingsItem(w, "menuSecurityProfilesSettings")->trigger(); }},
       3},
      {{"menuOtherSettings", [](TfrmEvents& w) { SettingsItem(w, "menuOtherSettings")->trigger(); }}, 4},
      {{"mnuOperators", [](TfrmEvents& w) { SettingsItem(w, "mnuOperators")->trigger(); }}, 5},
      {{"mnuEmailAccountSettings", [](TfrmEvents& w) { SettingsItem(w, "mnuEmailAccountSettings")->trigger(); }}, 6},
      {{"mnuAccountsSettings", [](TfrmEvents& w) { SettingsItem(w, "mnuAccountsSettings")->trigger(); }}, 7},
      {{"mnuVideoSettings", [](TfrmEvents& w) { SettingsItem(w, "mnuVideoSettings")->trigger(); }}, 8},
      {{"imgCustomLogo", ClickLogo}, forms::spOther},
  };
  TfrmEvents& w = ShownFor(0);
  for (const TCase& c : cases) {
    ModalResponder responder;
    int shownPage = -1;
    bool referenced = false;
    responder.OnModal = [&](QWidget& m) {
      if (auto* dialog = qobject_cast<forms::TfrmSettings*>(&m)) {
        shownPage = dialog->ActivePage();
        referenced = forms::ActiveSettingsDialog() == dialog;
        static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
      } else if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(&m)) {
        box->done(foundation::mrOk);
      }
    };
    c.Command.Give(w);
    EXPECT_EQ(responder.Seen, std::vector<std::string>{"forms::TfrmSettings"}) << c.Command.Name;
    EXPECT_EQ(shownPage, c.Page) << c.Command.Name;
    EXPECT_TRUE(referenced) << c.Command.Name;
    EXPECT_EQ(forms::ActiveSettingsDialog(), nullptr) << c.Command.Name;
  }
}

// The settings marked to show by themselves open on page 0 when the window shows.
TEST_F(EventsCommands, SettingsMarkedToShowOpenWhenTheWindowShows) {
  dm_->HVXReceiverSettings()->AutoShowSettings = true;
  ModalResponder responder;
  int shownPage = -1;
  responder.OnModal = [&](QWidget& m) {
    if (auto* dialog = qobject_cast<forms::TfrmSettings*>(&m)) {
      shownPage = dialog->ActivePage();
      static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
    }
  };
  ShownFor(0);
  ASSERT_TRUE(WaitFor([&] { return shownPage >= 0 && !forms::ActiveSettingsDialog(); }));
  EXPECT_EQ(shownPage, forms::spInput);
  EXPECT_EQ(Count(responder.Seen, "forms::TfrmSettings"), 1u);
}

// Another operator never reaches the settings or the editor: its own credentials from the
// settings button, a refusal (once) from everything else; without an operator the settings
// button refuses too.
TEST_F(EventsCommands, OtherOperatorsGetTheirCredentialsOrARefusal) {
  const TCommand settingsButton{"btnSettings", [](TfrmEvents& w) { w.btnSettings->click(); }};
  const TCommand settingsMenu{"mnuOperators", [](TfrmEvents& w) { SettingsItem(w, "mnuOperators")->trigger(); }};
  const TCommand logo{"imgCustomLogo", ClickLogo};
  const TCommand translate{"btnTranslate", [](TfrmEvents& w) { w.btnTranslate->click(); }};
  struct TCase {
    bool WithOperator;
    TCommand Command;
    std::string Seen;
  };
  const TCase cases[] = {
      {true, settingsButton, "forms::TfrmChangePassword"},
      {true, settingsMenu, kText194},
      {true, logo, kText129},
      {true, translate, kText129},
      {false, settingsButton, kText194},
      {false, settingsMenu, kText194},
      {false, logo, kText129},
      {false, translate, kText129},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Command.Name) + (c.WithOperator ? " as oper" : " without operator"));
    TfrmEvents& w = ShownFor(c.WithOperator ? OperID() : -1);
    receiver::THVXReceiverOperator* oper = dm_->GetOperator("oper");
    oper->ChangingPassword = true;
    ModalResponder responder;
    responder.OnModal = [](QWidget& m) {
      if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(&m))
        box->done(foundation::mrOk);
      else if (auto* d = qobject_cast<QDialog*>(&m))
        d->done(QDialog::Rejected);
    };
    c.Command.Give(w);
    EXPECT_EQ(responder.Seen, std::vector<std::string>{c.Seen});
    EXPECT_EQ(forms::ActiveSettingsDialog(), nullptr);
    EXPECT_EQ(forms::translation::LanguageTranslationForm(), nullptr);
    // The credentials dialog ends the operator's password change, saved or not.
    EXPECT_EQ(oper->ChangingPassword, !(c.WithOperator && c.Seen == "forms::TfrmChangePassword"));
  }
}

// The modem's reading reaches the status bar and, while it shows, the settings dialog's meter.
TEST_F(EventsCommands, SignalStrengthReachesTheOpenSettingsDialog) {
  TfrmEvents& w = ShownFor(0);
  ModalResponder responder;
  int meterValue = -1;
  std::string meterHint;
  responder.OnModal = [&](QWidget& m) {
    auto* dialog = qobject_cast<forms::TfrmSettings*>(&m);
    if (!dialog) return;
    dm_->Events.OnGPRSSignalStrengthUpdate(*dm_, 63);
    meterValue = dialog->meterSignalStrength->value();
    meterHint = dialog->meterSignalStrength->toolTip().toStdString();
    static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
  };
  w.btnSettings->click();
  ASSERT_EQ(Count(responder.Seen, "forms::TfrmSettings"), 1u);
  EXPECT_EQ(meterValue, 113 - 63);
  EXPECT_EQ(meterHint, forms::SignalStrengthHint(63).toStdString());
  EXPECT_EQ(w.RzStatusPanelSMS->toolTip().toStdString(), "GSM modem ready");
  // With the dialog gone the reading still reaches the status bar.
  dm_->Events.OnGPRSSignalStrengthUpdate(*dm_, 0);
  EXPECT_EQ(w.RzStatusPanelSMS->toolTip().toStdString(), "GSM modem error: GSM network lost");
}

// ---- Translation -------------------------------------------------------------------------

constexpr int kTextCount = 200;

// A language file of kTextCount texts C_T0.. ; Texts gives some of them, the rest are
// "<Prefix> <n>".
void WriteLanguage(const std::string& File, const std::string& Name, const std::string& Ext, bool Default,
                   const std::string& Prefix, const std::map<int, std::string>& Texts) {
  foundation::TLInformation info;
  info.IsDefault = Default;
  info.LanguageName = Name;
  info.LanguageExt = Ext;
  info.LanguageFontName = "Arial";
  info.CompanyName = "Halvion Security Systems";
  info.FileVersion = "4.1.0";
  info.FileBuild = 1;
  info.TranslationVersion = "1.0.0";
  std::vector<foundation::TLanguageFileEntry> entries;
  for (int i = 0; i < kTextCount; ++i) {
    const auto given = Texts.find(i);
    entries.push_back({"C_T" + std::to_string(i), given != Texts.end() ? given->second : Prefix + " " + std::to_string(i),
                       1, "1.0.0"});
  }
  const std::string bytes = Default ? foundation::BuildDefaultLanguageFile(info, entries)
                                    : foundation::BuildTranslatedLanguageFile(info, entries);
  std::ofstream(File, std::ios::binary) << bytes;
}

class EventsTranslation : public EventsCommands {
 protected:
  void SetUp() override {
    EventsCommands::SetUp();
    // The installation's language folder: English (the default file) and German.
    foundation::InitLanguageManager();
    std::filesystem::create_directories(foundation::LanguageFolder);
    WriteLanguage(foundation::LanguageFolder + foundation::kEnglishLanguageFile, "English", "ENU", true, "Text",
                  {{195, "Settings"}, {196, "Translate"}});
    WriteLanguage(foundation::LanguageFolder + "DEU_Halvion.lan", "Deutsch", "DEU", false, "Text de",
                  {{195, "Einstellungen"}, {196, "Übersetzen"}});
    foundation::InitLanguageManager();
    receiver::THVXReceiverSettings* settings = dm_->HVXReceiverSettings();
    settings->LanguageName = "Deutsch";
    ASSERT_EQ(settings->UpdateCurrentLanguageName(), 0);
  }
  void TearDown() override {
    window_.reset();
    foundation::FreeLanguageManager();
    EventsCommands::TearDown();
  }
  static std::vector<std::string> LanguageMenu(TfrmEvents& W, std::string& Checked) {
    std::vector<std::string> names;
    for (QAction* item : W.PopupMenuLanguages->actions()) {
      names.push_back(item->text().toStdString());
      if (item->isChecked()) Checked = item->text().toStdString();
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The administrator's Translate opens the editor on the current language; each save makes
// the saved language (renamed here) the program's: the settings file names it, the language
// menu lists and marks it, and the window's captions come from it.
TEST_F(EventsTranslation, ASaveInTheEditorBecomesTheProgramsLanguageAndCaptions) {
  TfrmEvents& w = ShownFor(0);
  ASSERT_EQ(w.btnTranslate->text().toStdString(), "Übersetzen");
  std::string checked;
  ASSERT_EQ(LanguageMenu(w, checked), (std::vector<std::string>{"Deutsch", "English"}));
  ASSERT_EQ(checked, "Deutsch");

  ModalResponder responder;
  std::string openedOn;
  bool saved = false;
  responder.OnModal = [&](QWidget& m) {
    auto* editor = qobject_cast<forms::translation::TfrmLanguageTranslation*>(&m);
    if (!editor) {
      if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(&m)) box->done(foundation::mrOk);
      return;
    }
    EXPECT_EQ(forms::translation::LanguageTranslationForm(), editor);
    editor->LangMan().ConstFileFolder = root_.string() + "/";
    openedOn = editor->edtLanguageName->text().toStdString();
    controls::TVirtualNode* node = editor->NodeOf("C_T196");
    ASSERT_NE(node, nullptr);
    editor->VST->DoNewText(node, 6, "Sprachen");
    editor->edtLanguageName->setText("Deutsch (Schweiz)");
    saved = editor->FileSave();
    editor->close();
  };
  w.btnTranslate->click();
  EXPECT_EQ(Count(responder.Seen, "forms::translation::TfrmLanguageTranslation"), 1u);
  EXPECT_EQ(openedOn, "Deutsch");
  ASSERT_TRUE(saved);
  EXPECT_EQ(forms::translation::LanguageTranslationForm(), nullptr);

  EXPECT_EQ(w.btnTranslate->text().toStdString(), "Sprachen");
  EXPECT_EQ(w.btnSettings->text().toStdString(), "Einstellungen");
  EXPECT_EQ(LanguageMenu(w, checked), (std::vector<std::string>{"Deutsch (Schweiz)", "English"}));
  EXPECT_EQ(checked, "Deutsch (Schweiz)");
  EXPECT_EQ(dm_->HVXReceiverSettings()->LanguageName, "Deutsch (Schweiz)");
  receiver::THVXReceiverSettings written;
  written.IniFileName = dm_->HVXReceiverSettings()->IniFileName;
  ASSERT_EQ(written.ReadFromIniFile(""), 0);
  EXPECT_EQ(written.LanguageName, "Deutsch (Schweiz)");
}

}  // namespace events_commands_test
