/*
 * Drives the translation editor through its real window: opening files, editing cells, saving,
 * searching, sorting, placing the window and drawing it. The fixture builds a throwaway data
 * folder with copies of the sample files and starts the process-wide language manager on it, so
 * saves change only copies. Message boxes are modal and would block a test, so tests that expect
 * one keep a timer-driven responder alive that records the text and gives the answer. Results are
 * read from the widgets, from the files on disk and from separate language managers that load
 * those files again.
 */
#include "forms/translation/language_translation_form.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/tree/string_tree.h"
#include "forms/translation/translation_entry.h"
#include "forms/translation/translation_rules.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace language_translation_form_test {

namespace fs = std::filesystem;
using forms::translation::TfrmLanguageTranslation;
using forms::translation::TTranslationFileDialog;

// Binary mode keeps line ends and single-byte letters as they are, so two results can be compared
// to show that a file did not change. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers the program's message boxes as they open, in order (Yes when the script runs
// out), and keeps their texts.
class BoxResponder {
 public:
  // Filled in the order the boxes open. Comparing the whole list also shows that no further box
  // appeared.
  std::vector<std::string> Texts;
  // Used from the front, one value per box, and may be refilled between boxes.
  std::deque<int> Answers;

  // The timer fires inside the nested event loop of a modal box, so an answer arrives while the
  // code that opened the box is still waiting for it. The connection ends with timer_, a member,
  // so the captured this cannot outlive the responder.
  BoxResponder() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }

 private:
  void Answer() {
    auto* box = qobject_cast<foundation::THalvionMessageForm*>(QApplication::activeModalWidget());
    // A box just answered can still be the active modal widget on the next tick; last_ keeps it
    // from being recorded and answered twice.
    if (!box || !box->isVisible() || box == last_) return;
    last_ = box;
    Texts.push_back(box->Message->text().toStdString());
    int answer = foundation::mrYes;
    if (!Answers.empty()) {
      answer = Answers.front();
      Answers.pop_front();
    }
    // Ends the box's modal loop with this value as its result, so the text has to be read before.
    box->done(answer);
  }
  QTimer timer_;
  // Turns null when the box is destroyed, so a later box at the same address is not taken for the
  // one already answered.
  QPointer<QWidget> last_;
};

// A temporary installation: its data folder holds the language folder with the English
// default file and a French translation; the program's language manager reads it.
class TranslationEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hrvs_translation_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("HRVS_DATA_DIR", root_.c_str(), 1);
    // Has to match the layout the program derives from its data folder:
    // LoadHalvionDefaultLanguages is called without a path in a test below and must find the
    // French file here.
    base_ = root_ / "Halvion Security Systems/HRVS-7/{775BE354-DC43-7DCA-EB29-87612A4D739F}";
    fs::create_directories(Languages());
    fs::create_directories(root_ / "consts");
    // HRVS_TEST_DATA must be set for the test run: getenv answers null otherwise, and a path
    // cannot be built from null.
    const fs::path data = fs::path(std::getenv("HRVS_TEST_DATA"));
    fs::copy_file(data / "ENU_Halvion.lan", Languages() / "ENU_Halvion.lan");
    fs::copy_file(data / "FRC_Halvion.lan", Languages() / "FRC_Halvion.lan");
    // Comes after the copies, so that the files are there to be read. The trailing slash is needed
    // because ReloadSavedLanguage joins the folder and the file name without adding one.
    foundation::InitLanguageManager(Languages().string() + "/");
  }
  // The manager is process-wide and would carry this test's language into the next one, so it is
  // freed before its folder is deleted.
  void TearDown() override {
    foundation::FreeLanguageManager();
    ::unsetenv("HRVS_DATA_DIR");
    fs::remove_all(root_);
  }
  fs::path Languages() const { return base_ / "Languages"; }
  fs::path Lan(const char* name) const { return Languages() / name; }

  // An editor on the French file, its developer-only outputs kept in the temporary folder.
  std::unique_ptr<TfrmLanguageTranslation> OpenEditor(const char* file = "FRC_Halvion.lan") {
    // The form is left unshown; tests that need focus, cell rectangles or painting call show
    // themselves.
    auto form = std::make_unique<TfrmLanguageTranslation>(nullptr);
    form->LangMan().ConstFileFolder = (root_ / "consts").string() + "/";
    form->Init(file);
    return form;
  }
  // Goes through the tree's edit call for column 6, the translated text, and not straight to the
  // entry, so the editor notices the change. A missing key fails the test but returns only from
  // this helper; the caller goes on.
  static void SetTranslated(TfrmLanguageTranslation& f, const char* key, const QString& text) {
    controls::TVirtualNode* node = f.NodeOf(key);
    ASSERT_NE(node, nullptr) << key;
    f.VST->DoNewText(node, 6, text);
  }

  fs::path root_, base_;
};

TEST_F(TranslationEditorTest, TranslateSaveReloadsTheProgramLanguage) {
  // The main window's part: its caption comes from the program's language; the Translate
  // command opens the editor, and each save reloads the saved language and the caption.
  QLabel caption;
  auto fillCaption = [&] { caption.setText(QString::fromStdString(foundation::TranslateConst(7, "Main window"))); };
  fillCaption();
  // The default text is still in use here, so the different caption at the end proves that the
  // reload took place.
  ASSERT_EQ(caption.text(), "Main window");
  std::vector<std::string> saved;
  // ShowLanguageTranslation does not return until the editor closes, so the user's part is queued
  // beforehand and runs once the event loop does.
  QTimer::singleShot(0, [&] {
    TfrmLanguageTranslation* f = forms::translation::LanguageTranslationForm();
    ASSERT_NE(f, nullptr);
    f->LangMan().ConstFileFolder = (root_ / "consts").string() + "/";
    EXPECT_TRUE(f->isMaximized()) << "no placement file yet: maximised";
    EXPECT_EQ(f->edtLanguageName->text(), QString::fromUtf8("Français"));
    EXPECT_EQ(f->NodeOf("C_Blank"), nullptr) << "blank default texts are hidden from translators";
    SetTranslated(*f, "C_Caption", QString::fromUtf8("Fenêtre neuve"));
    EXPECT_TRUE(f->LanguageChanged());
    // No responder runs in this test, so the changes are saved before close: a message box would
    // leave the modal loop waiting for good.
    EXPECT_TRUE(f->FileSave());
    f->close();
  });
  const int result = forms::translation::ShowLanguageTranslation(&caption, "FRC_Halvion.lan",
                                                                 [&](const std::string& name) {
                                                                   saved.push_back(name);
                                                                   if (forms::translation::ReloadSavedLanguage(name))
                                                                     fillCaption();
                                                                 });
  // Closing the window gives Rejected even after a successful save, so a caller learns of a save
  // from the callback and not from the result.
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(forms::translation::LanguageTranslationForm(), nullptr);
  // One editing session with a single FileSave gives two notifications of the same name, so a
  // subscriber has to bear a repeated reload.
  EXPECT_EQ(saved, (std::vector<std::string>{"Français", "Français"}));
  EXPECT_EQ(caption.text(), QString::fromUtf8("Fenêtre neuve"));
  // Both files were written, each keeping its first backup; the blank entry stays in the file.
  EXPECT_TRUE(fs::exists(Lan("ENU_Halvion.~lan")));
  EXPECT_TRUE(fs::exists(Lan("FRC_Halvion.~lan")));
  // A manager of its own reads the files from disk, so the checks cover what was written and not
  // what the program holds in memory.
  foundation::TLManager fresh;
  ASSERT_TRUE(fresh.LoadDefaultLanguageFile(Lan("ENU_Halvion.lan").string()));
  ASSERT_TRUE(fresh.LoadTranslatedLanguageFile(Lan("FRC_Halvion.lan").string()));
  EXPECT_EQ(fresh.TLDS(7, "Main window"), "Fenêtre neuve");
  EXPECT_EQ(fresh.TLDS(0, "Ok"), "D'accord");
  EXPECT_EQ(fresh.TranslatedInfo.FileVersion, "4.1.0");
  // Both blanks have to survive: DroppedAtSave removes an empty default text, not one made of
  // blanks.
  EXPECT_EQ(fresh.DefaultStrings().GetText("C_Blank"), "  ");
}

TEST_F(TranslationEditorTest, SaveChecksRefuseAndWriteNothing) {
  // Another file of the folder already uses the name "Deutsch".
  std::string other = ReadAll(Lan("FRC_Halvion.lan"));
  // The file holds the name in single bytes, with E7 for the c with cedilla, so 14 + 8 = 22 bytes
  // are replaced. The literal is split because the following "a" would otherwise be read as a
  // further hex digit.
  other.replace(other.find("Language Name=Fran"), std::string("Language Name=Fran\xE7" "ais").size(),
                "Language Name=Deutsch");
  std::ofstream(Lan("Other.lan"), std::ios::binary) << other;
  const std::string frenchBefore = ReadAll(Lan("FRC_Halvion.lan"));
  struct Case {
    const char* name;
    std::function<void(TfrmLanguageTranslation&)> change;
    std::string message;
  } cases[] = {
      {"language name in use", [](TfrmLanguageTranslation& f) { f.edtLanguageName->setText("Deutsch"); },
       "This Language Name already exists, please enter another"},
      {"duplicate id",
       [](TfrmLanguageTranslation& f) {
         f.LangMan().ProgrammerMode = true;
         // Column 4 is the ID, so two rows now carry C_Ok.
         f.VST->DoNewText(f.NodeOf("C_Cancel"), 4, "C_Ok");
         // A new row whose id is still "C_" goes before the check.
         f.InsertStringConstant(f.NodeOf("C_Ok"));
       },
       "Files not saved.\nC_Ok already exists!"},
  };
  // Each case opens a new editor on the same files, which works only because a refused save leaves
  // them as they were.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxResponder boxes;
    auto f = OpenEditor();
    c.change(*f);
    EXPECT_FALSE(f->FileSave());
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{c.message});
    EXPECT_EQ(f->NodeOf("C_"), nullptr);
    // A successful save leaves these backups, as the test above shows, so their absence tells that
    // neither file was replaced.
    EXPECT_FALSE(fs::exists(Lan("ENU_Halvion.~lan")));
    EXPECT_FALSE(fs::exists(Lan("FRC_Halvion.~lan")));
    EXPECT_EQ(ReadAll(Lan("FRC_Halvion.lan")), frenchBefore);
  }
}

TEST_F(TranslationEditorTest, SaveAsOntoAnExistingFileAsksFirst) {
  std::ofstream(Lan("Target.lan"), std::ios::binary) << "[<<Information>>]\r\nLanguage Name=Old\r\n";
  const std::string targetBefore = ReadAll(Lan("Target.lan"));
  // No has to come first: Yes overwrites Target.lan, after which it would no longer equal
  // targetBefore.
  for (int answer : {foundation::mrNo, foundation::mrYes}) {
    BoxResponder boxes;
    boxes.Answers = {answer};
    auto f = OpenEditor();
    // The same language under another file needs a name of its own.
    f->edtLanguageName->setText("Nouveau");
    // Takes the place of the file dialog; the returned path counts as the user's choice.
    f->FileChooser = [&](TTranslationFileDialog kind, const std::string& folder, const std::string&) {
      EXPECT_EQ(kind, TTranslationFileDialog::Save);
      EXPECT_EQ(folder, Languages().string() + "/");
      return Lan("Target.lan").string();
    };
    f->FileSaveAs();
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.Texts.back();
    EXPECT_EQ(boxes.Texts[0], "The filename you entered already exists, would you like to overwrite it?");
    foundation::TLManager check;
    // Holds for No as well, since an information section without any texts is enough for a file to
    // load.
    ASSERT_TRUE(check.LoadTranslatedLanguageFile(Lan("Target.lan").string()));
    if (answer == foundation::mrNo) {
      EXPECT_EQ(ReadAll(Lan("Target.lan")), targetBefore);
    } else {
      EXPECT_EQ(check.TranslatedInfo.LanguageName, "Nouveau");
      // After the overwrite the editor works on the new file and no longer on the French one.
      EXPECT_EQ(f->LangMan().TranslatedInfo.FileName, Lan("Target.lan").string());
    }
    f->SetLanguageChanged(false);
  }
}

TEST_F(TranslationEditorTest, SearchF3WrapsAndOffersToRestart) {
  auto f = OpenEditor();
  f->show();
  QLabel elsewhere("another window of the program");
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  auto focusedKey = [&] {
    const auto* e = f->EntryOf(f->VST->FocusedNode());
    return e ? e->NameID() : std::string();
  };
  // F3 pressed while another window of the program is the active one.
  auto pressF3 = [&] {
    // Activation is renewed before each press because the editor or a message box may have taken
    // it in between.
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QTest::keyClick(&elsewhere, Qt::Key_F3);
  };
  BoxResponder boxes;
  // Case is ignored, and the default texts (column 5) are searched in row order, so C_Item2 is met
  // before C_Item10.
  f->SearchColumn(5, "ITEM");
  EXPECT_EQ(focusedKey(), "C_Item2");
  EXPECT_EQ(f->VST->FocusedColumn(), 5);
  pressF3();
  EXPECT_EQ(focusedKey(), "C_Item10");
  EXPECT_TRUE(boxes.Texts.empty());
  // Nothing is left below C_Item10, so the next F3 opens the box. The answer is queued first
  // because the key press does not return until the box is closed.
  boxes.Answers = {foundation::mrYes};
  pressF3();
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0],
            "You have reached the end of the list. Do you want to restart searching from the beginning?");
  // Yes only sets the search back; this further press finds the first hit. Had Yes searched by
  // itself, the focus would now be on C_Item10.
  pressF3();
  EXPECT_EQ(focusedKey(), "C_Item2") << "Yes restarts from the first row";
  // Moves on to C_Item10, the last hit, so that the press after it meets the end again.
  pressF3();
  boxes.Answers = {foundation::mrNo};
  pressF3();
  EXPECT_EQ(f->SearchColumnIndex(), -1) << "No ends the search";
  EXPECT_EQ(boxes.Texts.size(), 2u);
  // A text that is nowhere: the message, the search text is dropped.
  f->SearchColumn(6, "nowhere");
  EXPECT_EQ(boxes.Texts.back(), "Text not found");
  EXPECT_TRUE(f->SearchTextValue().empty());
  f->hide();
}

TEST_F(TranslationEditorTest, SortStatusClicksAndCharsetFitting) {
  auto f = OpenEditor();
  f->LangMan().ProgrammerMode = true;
  f->ApplyMode();
  // Wide enough for the status columns to lie inside the viewport, since the clicks below aim at
  // cell centres.
  f->resize(1200, 600);
  f->show();
  // Sorted by "#": the rows follow the numbers.
  std::vector<std::string> order;
  for (auto* n = f->VST->GetFirst(); n; n = f->VST->GetNext(n)) order.push_back(f->EntryOf(n)->NameID());
  // C_Ok has number 0 and C_Caption number 7, the lowest and the highest in the file.
  EXPECT_EQ(order.front(), "C_Ok");
  EXPECT_EQ(order.back(), "C_Caption");
  // Status clicks: the default status cycles; lsNew in "Status" becomes translated.
  controls::TVirtualNode* node = f->NodeOf("C_Cancel");
  foundation::TLTranslated* e = f->EntryOf(node);
  ASSERT_NE(e, nullptr);
  // Set directly because no click leads to lsNew: NextStatus only leaves it.
  e->SetStatus(foundation::TLStatus::lsNew);
  const QPoint statusCell = f->VST->GetDisplayRect(node, 3).center();
  QTest::mouseClick(f->VST->viewport(), Qt::LeftButton, {}, statusCell);
  EXPECT_EQ(e->Status(), foundation::TLStatus::lsTranslated);
  const auto before = e->DefaultStatus();
  // The cycle has four steps, for example translated, correction needed, error, not translated and
  // back to translated. The cell is located anew for each click, so a row that moved would still
  // be hit.
  for (int k = 0; k < 4; ++k) QTest::mouseClick(f->VST->viewport(), Qt::LeftButton, {}, f->VST->GetDisplayRect(node, 2).center());
  EXPECT_EQ(e->DefaultStatus(), before) << "four clicks go round once";

  // Choosing Russian: code page 1251, character set 204, and a font that offers it.
  const int russian = f->cbbLanguageBox->findData("RUS");
  ASSERT_GE(russian, 0);
  f->cbbLanguageBox->setCurrentIndex(russian);
  // Called directly because QComboBox emits activated only for a user's choice, not for
  // setCurrentIndex.
  f->LanguageChosen(russian);
  EXPECT_EQ(f->CurrentCharset(), 204);
  EXPECT_EQ(f->LangMan().TranslatedInfo.CodePage, 1251);
  EXPECT_EQ(f->cbbCodePage->currentData().toInt(), 1251);
  // The installed fonts differ between machines, so the font is checked only where some family in
  // the list offers Cyrillic.
  bool anyCyrillic = false;
  for (int i = 0; i < f->cbbFontName->count(); ++i) {
    const auto sets = forms::translation::CharsetsOfFamily(f->cbbFontName->itemText(i).toStdString());
    anyCyrillic = anyCyrillic || std::find(sets.begin(), sets.end(), 204) != sets.end();
  }
  if (anyCyrillic) {
    EXPECT_EQ(f->cmbFontCharset->GetCharsets(f->cmbFontCharset->currentIndex()), 204);
    const auto sets = forms::translation::CharsetsOfFamily(f->cmbFontCharset->FontName());
    EXPECT_NE(std::find(sets.begin(), sets.end(), 204), sets.end());
  }
  // A font size that is not a number: the conversion error, the row height stays.
  BoxResponder boxes;
  const int height = f->VST->DefaultNodeHeight();
  f->FontSize->setText("abc");
  f->FontSizeChanged();
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"'abc' is not a valid integer value"});
  EXPECT_EQ(f->VST->DefaultNodeHeight(), height);
  // The character-set list ends with the default entry.
  EXPECT_EQ(f->cmbFontCharset->GetCharsets(f->cmbFontCharset->count() - 1), 1);
  f->SetLanguageChanged(false);
  f->hide();
}

// The stored placement is the only link between the three editors, so their order matters: the
// first closes maximised, the second finds that state and closes at 1400 x 700, the third has to
// open at that size.
TEST_F(TranslationEditorTest, AWindowClosedMaximisedReopensMaximised) {
  {
    auto f = OpenEditor();
    f->showNormal();
    f->setGeometry(40, 50, 700, 500);
    f->showMaximized();
    ASSERT_TRUE(f->close());
  }
  {
    auto f = OpenEditor();
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    f->showNormal();
    f->setGeometry(30, 40, 1400, 700);
    ASSERT_TRUE(f->close());
  }
  auto f = OpenEditor();
  EXPECT_FALSE(f->windowState() & Qt::WindowMaximized);
  // The position is left out, as a window manager may shift the window.
  EXPECT_EQ(f->geometry().size(), QSize(1400, 700));
}

// The editor drawn on a French file; saved as PNG into HRVS_TRANSLATION_SHOTS when it is set
// (the screenshots under Xvfb).
TEST_F(TranslationEditorTest, TheEditorDraws) {
  auto f = OpenEditor();
  f->setGeometry(40, 50, 1200, 700);
  f->show();
  // Lets the pending layout and paint events run before the window is grabbed.
  QApplication::processEvents();
  const QImage shot = f->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The grabbed image is in device pixels: at a ratio of 2 a window of 1200 x 700 gives 2400 x
  // 1400.
  EXPECT_EQ(shot.size(), f->size() * f->devicePixelRatio());
  if (const char* folder = std::getenv("HRVS_TRANSLATION_SHOTS")) {
    EXPECT_TRUE(shot.save(QString("%1/translation_editor.png").arg(folder)));
  }
}

TEST_F(TranslationEditorTest, HostOperationsAddLocateAndListRedundantTexts) {
  BoxResponder boxes;
  auto f = std::make_unique<TfrmLanguageTranslation>(nullptr);
  // Used in place of Init: the editor finds its files by itself and sets HideForm, which turns the
  // close at the end into a hide.
  ASSERT_TRUE(f->LoadHalvionDefaultLanguages());
  EXPECT_TRUE(f->HideForm);
  EXPECT_EQ(f->LangMan().TranslatedInfo.FileName, Lan("FRC_Halvion.lan").string());
  ASSERT_TRUE(f->AddItem("C_Again", "OK"));
  const foundation::TLTranslated* added = f->EntryOf(f->NodeOf("C_Again"));
  ASSERT_NE(added, nullptr);
  // The next number after the file's highest, 7.
  EXPECT_EQ(added->NumberID, 8);
  EXPECT_EQ(added->DefaultStatus(), foundation::TLStatus::lsNew);
  auto focusedKey = [&] { return f->EntryOf(f->VST->FocusedNode())->NameID(); };
  // IDs are found without regard to case, unlike the default texts below.
  EXPECT_TRUE(f->LocateConstante("c_again"));
  EXPECT_EQ(focusedKey(), "C_Again");
  EXPECT_TRUE(f->LocateDefaultText("Setup finished"));
  EXPECT_EQ(focusedKey(), "C_MSG_Finish");
  EXPECT_TRUE(f->LocateNumberID(1));
  EXPECT_EQ(focusedKey(), "C_Cancel");
  EXPECT_TRUE(boxes.Texts.empty());
  EXPECT_FALSE(f->LocateDefaultText("setup finished")) << "default texts compare exactly";
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Text not found"});
  // "OK" repeats "Ok" (case ignored): one group of two rows.
  f->SearchRedundantDefaultText();
  ASSERT_NE(f->RedundantItems, nullptr);
  ASSERT_EQ(f->RedundantItems->Tree->topLevelItemCount(), 2);
  EXPECT_EQ(f->RedundantItems->Tree->topLevelItem(0)->text(1), "C_Again");
  EXPECT_EQ(f->RedundantItems->Tree->topLevelItem(1)->text(1), "C_Ok");
  // Counts the rows listed, not the groups.
  EXPECT_EQ(f->RedundantItems->StatusLeft->text(), "Count: 2");
  // Closing only hides the window.
  f->SetLanguageChanged(false);
  f->show();
  f->close();
  EXPECT_TRUE(f->isHidden());
  // Hiding stores no placement.
  EXPECT_FALSE(fs::exists(base_ / "Ini/LanguageTranslation.ini"));
}

}  // namespace language_translation_form_test
