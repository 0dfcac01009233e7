// The translation editor: the default ("ENU_Halvion.lan") and one translated language file
// side by side, the translated file's language information, fonts and code pages, search,
// and saving both files through its own language manager.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QShortcut;
class QTreeWidget;

namespace controls {
class TVirtualStringTree;
struct TVirtualNode;
}  // namespace controls

namespace forms::translation {

// A drop-down list of the character sets a font offers, each item carrying its number.
class TFontCharsetComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TFontCharsetComboBox(QWidget* Parent = nullptr);

  std::string FontName() const { return FFontName; }
  void SetFontName(const std::string& Value);
  bool AddDefaultCharset() const { return FAddDefaultCharset; }
  void SetAddDefaultCharset(bool Value);
  std::string DefaultCharsetCaption = "(Default)";

  int GetCharsets(int Index) const;
  int IndexOfCharset(int Charset) const;
  // Selects the item of the character set (the first item when none carries it).
  void SelectCharset(int Charset);

  std::function<void(TFontCharsetComboBox&)> OnChange;

 private:
  void Rebuild();
  std::string FFontName;
  bool FAddDefaultCharset = false;
  bool FRebuilding = false;
};

// The list of default texts that several entries share ("Search Redundant Default Text").
class TfrmRedundantItems : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRedundantItems(QWidget* Owner);
  void Clear();
  void AddItem(int Group, const std::string& NameID, const std::string& DefaultText);
  void SetStatus(const std::string& Left, const std::string& Right);

  QTreeWidget* Tree = nullptr;
  QLabel* StatusLeft = nullptr;
  QLabel* StatusRight = nullptr;
};

// How the editor asks for a file name: the kind of dialog, its folder and filter; empty
// for a cancelled dialog.
enum class TTranslationFileDialog { Open, Save, OpenXml };
using TTranslationFileChooser =
    std::function<std::string(TTranslationFileDialog Kind, const std::string& Folder, const std::string& Filter)>;

class TfrmLanguageTranslation : public forms::TFrmGuiState {
  Q_OBJECT
 public:
  explicit TfrmLanguageTranslation(QWidget* AOwner);
  ~TfrmLanguageTranslation() override;

  using forms::TFrmGuiState::Init;
  // Re-reads the placement; opens FileName (relative to the language folder) when it is not
  // the translated file already loaded; fills the rows when nothing was loaded yet.
  void Init(const std::string& FileName);

  // Raised after a save with the translated language's name: by the manager when it wrote
  // the translated file, and once more after the file was read again.
  std::function<void(QObject* Sender, const std::string& LanguageName)> OnSaveLanguageNotify;
  // Replaces the file dialogs (the standard ones when empty).
  TTranslationFileChooser FileChooser;

  // Commands.
  void FileNew();
  void FileOpen();
  bool FileSave();
  void FileSaveAs();
  void FillTranslatedString();
  void SearchRedundantDefaultText();
  void UpdateSetupLanguageXML();
  // Enter in a column's search box, and F3.
  void SearchColumn(int Column, const std::string& Text);
  void SearchNext();
  // A left click on a status cell (columns 2 and 3).
  void StatusClick(controls::TVirtualNode* Node, int Column);
  // The Windows language, font, character set and code page choices.
  void LanguageChosen(int Index);
  void FontChosen(int Index);
  void CharsetChosen(int Index);
  void CodePageChosen(int Index);
  void FontSizeChanged();
  // Host operations.
  bool LoadHalvionDefaultLanguages();
  bool AddItem(const std::string& NameID, const std::string& DefaultText);
  bool LocateConstante(const std::string& NameID);
  bool LocateDefaultText(const std::string& DefaultText);
  bool LocateNumberID(int NumberID);
  // Programmer-mode row commands.
  void InsertStringConstant(controls::TVirtualNode* After);
  void DeleteRow(controls::TVirtualNode* Node);
  void DeleteItems();

  foundation::TLManager& LangMan() { return *FLangMan; }
  foundation::TLTranslated* EntryOf(controls::TVirtualNode* Node) const;
  controls::TVirtualNode* NodeOf(const std::string& NameID) const;
  // Shows or hides what programmer mode offers (columns, Tools menu, row menu).
  void ApplyMode();
  // Unsaved changes.
  bool LanguageChanged() const { return FLanguageChanged; }
  void SetLanguageChanged(bool Value) { FLanguageChanged = Value; }
  bool StructureChanged() const { return FStructureLanguageChanged; }
  bool HideForm = false;
  int SearchColumnIndex() const { return FSearchColumn; }
  const std::string& SearchTextValue() const { return FSearchText; }
  uint8_t CurrentCharset() const { return FCurrentCharset; }
  std::string BaseFolder() const { return FBaseFolder; }
  std::string PlacementFile() const { return FBaseFolder + "Ini/LanguageTranslation.ini"; }

  controls::TVirtualStringTree* VST = nullptr;
  QLineEdit* edtLanguageName = nullptr;
  QLineEdit* edtCompanyName = nullptr;
  QComboBox* cbbFontName = nullptr;
  QLineEdit* FontSize = nullptr;
  TFontCharsetComboBox* cmbFontCharset = nullptr;
  QComboBox* cbbCodePage = nullptr;
  QComboBox* cbbLanguageBox = nullptr;
  QLineEdit* edtVersion = nullptr;
  QLineEdit* edtRevision = nullptr;
  QLineEdit* edtBuild = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QAction* FileNewCmd = nullptr;
  QAction* FileOpenCmd = nullptr;
  QAction* FileSaveCmd = nullptr;
  QAction* FileSaveAsCmd = nullptr;
  QAction* FileExitCmd = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* popupMenuVST = nullptr;
  TfrmRedundantItems* RedundantItems = nullptr;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildWindow();
  void SetupTree();
  void ReadPlacement();
  void WritePlacement();
  void FillRows();
  void RefreshStatusBar();
  bool AskSaveBefore(int TextId, const char* Text);
  bool OpenFiles(const std::string& TranslatedFile);
  void FitCharset(uint8_t Charset, bool TryArial, int ScanFrom);
  void SelectFont(const std::string& Name);
  void DoDeleteConstant(controls::TVirtualNode* Node);
  bool Locate(int Column, const std::function<bool(const foundation::TLTranslated&)>& Match);
  void FocusRow(controls::TVirtualNode* Node, int Column);
  std::string ChooseFile(TTranslationFileDialog Kind, const std::string& Folder, const std::string& Filter);
  void ShowNotFound();
  void NotifySaved(const std::string& LanguageName);
  bool CloseQuery();

  std::unique_ptr<foundation::TLManager> FLangMan;
  QFont FDefaultFont;
  QFont FTranslatedFont;
  std::string FBaseFolder;
  bool FFolderUsable = true;
  bool FLanguageChanged = false;
  bool FStructureLanguageChanged = false;
  bool FDataLoaded = false;
  bool FLoadingData = false;
  bool FClosing = false;
  int FSearchColumn = -1;
  std::string FSearchText;
  int FSearchFromRow = 0;
  int FSearchStartRow = 0;
  int FNewNodeHeight = 20;
  uint8_t FCurrentCharset = 0;
  bool FPlacementMaximized = true;
  QShortcut* FSearchAgain = nullptr;
  // Entries edited since the last load or save (their default and translated cells are marked).
  std::unordered_set<const foundation::TLTranslated*> FChangedEntries;
};

}  // namespace forms::translation
