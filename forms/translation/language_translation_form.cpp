/*
 * Runs the editor window for translated strings: a grid in which each row points at one entry of
 * the language manager's list. Files are loaded through FLangMan, after which FillRows rebuilds
 * the rows; edits come back through the grid's callbacks, which write to the entry and raise the
 * change flags. Those flags decide whether opening another file or closing the window asks first,
 * and a completed FileSave clears them. The rows hold plain pointers, so they must be rebuilt or
 * removed together with the entries behind them.
 */
#include "forms/translation/language_translation_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "controls/tree/column_search.h"
#include "controls/tree/string_tree.h"
#include "forms/translation/translation_rules.h"
#include "foundation/ansi_text.h"
#include "foundation/language_files.h"
#include "foundation/language_fonts.h"
#include "foundation/version_info.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "platform/folders.h"

namespace forms::translation {

namespace {

using controls::TVirtualNode;
using controls::TVTColumnOption;
using foundation::TLStatus;
using foundation::TLTranslated;
using foundation::TMsgDlgBtn;
using foundation::TMsgDlgType;
using foundation::TranslateConst;

// Reads the bytes as UTF-8; toStdString() on the way back writes UTF-8 too, so texts survive the
// round trip.
QString Qs(const std::string& s) { return QString::fromStdString(s); }

// Columns of the rows.
enum : int { colNumber = 0, colVersion, colDefaultRevised, colStatus, colID, colDefault, colTranslated, colMaxSize };

// Indexed by the numeric value of a TLStatus. Slot 0 is an invalid colour meaning no fill, and
// callers check for 1 to 3 before they index.
const QColor kStatusColors[] = {QColor(), QColor(0, 212, 0), QColor(255, 144, 0), QColor(255, 0, 0)};
const QColor kNewIdColor(166, 202, 240);
const QColor kChangedColor(255, 255, 169);

// The background a cell is filled with; invalid for none.
QColor TranslationCellColor(const TLTranslated& Entry, bool Changed, int Column) {
  // The status column is settled here alone: a value outside 1 to 3 gives no fill, and the changed
  // colour never applies to it.
  if (Column == colStatus) {
    const int s = static_cast<int>(Entry.Status());
    return s >= 1 && s <= 3 ? kStatusColors[s] : QColor();
  }
  if (Column == colID && Entry.DefaultStatus() == TLStatus::lsNew) return kNewIdColor;
  // Both text columns of a changed entry are coloured, whichever of its cells was edited.
  if ((Column == colDefault || Column == colTranslated) && Changed) return kChangedColor;
  return QColor();
}

std::string Caption113() { return TranslateConst(113, "HRVS-7"); }

}  // namespace

// ---- TFontCharsetComboBox -----------------------------------------------------------------

TFontCharsetComboBox::TFontCharsetComboBox(QWidget* Parent) : QComboBox(Parent) {
  // Rebuild clears and refills the box, which emits this signal for steps in between. FRebuilding
  // mutes those, and Rebuild calls OnChange once itself at the end.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!FRebuilding && OnChange) OnChange(*this);
  });
}

// Rebuilds even when the name is the same, so OnChange also runs each time.
void TFontCharsetComboBox::SetFontName(const std::string& Value) {
  FFontName = Value;
  Rebuild();
}

void TFontCharsetComboBox::SetAddDefaultCharset(bool Value) {
  if (Value == FAddDefaultCharset) return;
  FAddDefaultCharset = Value;
  Rebuild();
}

int TFontCharsetComboBox::GetCharsets(int Index) const {
  // The item data holds the charset number. -1 stands for no such item, which also covers
  // currentIndex() being -1 in an empty box.
  return Index >= 0 && Index < count() ? itemData(Index).toInt() : -1;
}

int TFontCharsetComboBox::IndexOfCharset(int Charset) const {
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toInt() == Charset) return i;
  return -1;
}

// A charset the list does not offer falls back to the first item, and an empty list to no
// selection.
void TFontCharsetComboBox::SelectCharset(int Charset) {
  const int index = IndexOfCharset(Charset);
  setCurrentIndex(index >= 0 ? index : (count() > 0 ? 0 : -1));
}

void TFontCharsetComboBox::Rebuild() {
  // Read before clear(), which loses the selection. With nothing selected this is -1, which
  // matches no item, so SelectCharset takes the first one.
  const int remembered = GetCharsets(currentIndex());
  FRebuilding = true;
  clear();
  if (!FFontName.empty()) {
    std::vector<std::pair<QString, int>> items;
    // Pairs each charset of the family with its script name from the table; a charset without a
    // table row is left out.
    for (uint8_t charset : CharsetsOfFamily(FFontName)) {
      for (const auto& row : CharsetTable())
        if (row.Charset == charset) items.emplace_back(QString::fromLatin1(row.ScriptName), charset);
    }
    // Sorted by script name without regard to case; charsets that share a name keep the order the
    // family gave them.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    for (const auto& [name, charset] : items) addItem(name, charset);
  }
  // Added after the sort, so the default entry is last in the list. Without a font name it is the
  // only one.
  if (FAddDefaultCharset) addItem(Qs(DefaultCharsetCaption), int{kDefaultCharset});
  SelectCharset(remembered);
  FRebuilding = false;
  // Runs after the flag is down and the selection is final, so a listener reads the finished list.
  // It is called even if the same charset ended up selected.
  if (OnChange) OnChange(*this);
}

// ---- TfrmRedundantItems -------------------------------------------------------------------

TfrmRedundantItems::TfrmRedundantItems(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Redundant Default Text");
  auto* layout = new QVBoxLayout(this);
  Tree = new QTreeWidget(this);
  Tree->setHeaderLabels({"Group ", "Constant ID", "Default Test"});
  // The groups are told apart by the number in the first column, not by nesting, so no expand
  // marks are needed.
  Tree->setRootIsDecorated(false);
  layout->addWidget(Tree);
  auto* bar = new QStatusBar(this);
  StatusLeft = new QLabel(bar);
  StatusRight = new QLabel(bar);
  bar->addWidget(StatusLeft, 1);
  bar->addWidget(StatusRight, 1);
  layout->addWidget(bar);
  resize(600, 400);
}

void TfrmRedundantItems::Clear() { Tree->clear(); }

void TfrmRedundantItems::AddItem(int Group, const std::string& NameID, const std::string& DefaultText) {
  // Giving the tree as parent both appends the row and hands it over to the tree, which deletes it
  // in Clear().
  new QTreeWidgetItem(Tree, {QString::number(Group), Qs(NameID), Qs(DefaultText)});
}

void TfrmRedundantItems::SetStatus(const std::string& Left, const std::string& Right) {
  StatusLeft->setText(Qs(Left));
  StatusRight->setText(Qs(Right));
}

// ---- TfrmLanguageTranslation: start -------------------------------------------------------

TfrmLanguageTranslation::TfrmLanguageTranslation(QWidget* AOwner)
    : forms::TFrmGuiState(AOwner), FLangMan(std::make_unique<foundation::TLManager>()) {
  setObjectName("frmLanguageTranslation");
  // Passes the manager's save event on to the window's own listener, if one is set.
  FLangMan->OnSaveLanguage = [this](foundation::TLManager*, const std::string& Name) { NotifySaved(Name); };
  const std::string version = foundation::TVersionInfo().GetHalvionVersionStr();
  setWindowTitle(Qs((FLangMan->ProgrammerMode ? "Language Translation - Programmer Version "
                                              : "Language Translation - Version ") + version));
  // Ends in a slash because the names below it, "Languages" and "Ini", are simply appended. It has
  // to be set before ReadPlacement, which creates the "Ini" folder under it.
  FBaseFolder = foundation::GetCommonDocumentsFolder() +
                "/Halvion Security Systems/HRVS-7/{775BE354-DC43-7DCA-EB29-87612A4D739F}/";
  // Creates the widgets that the rest of the constructor fills, so it must come before the font,
  // language and code page steps.
  BuildWindow();
  ReadPlacement();
  if (platform::ForceFolders(FBaseFolder + "Languages")) {
    FLangMan->LanguageDir = FBaseFolder + "Languages/";
  } else {
    // Only the first %s is replaced; a translation without one is shown as it is. The window opens
    // after this warning as well, with LanguageDir left as the manager had it.
    std::string text = TranslateConst(305, "Directory %s Languages not found.");
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, FBaseFolder);
    foundation::AppMessageDlg(this, text, Caption113(), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK},
                              {TranslateConst(33, "Ok")});
  }
  // Fonts: every family without "@", sorted.
  QStringList families;
  // Names starting with "@" are the Windows variants of fonts for vertical text, which are of no
  // use in the grid.
  for (const QString& family : QFontDatabase::families())
    if (!family.contains('@')) families << family;
  families.sort(Qt::CaseInsensitive);
  cbbFontName->addItems(families);
  // Also fills the charset box for that font, so it has to run before the SelectCharset below.
  SelectFont("Arial");
  FCurrentCharset = FLangMan->TranslatedInfo.LanguageFontCharSet;
  cmbFontCharset->SelectCharset(FCurrentCharset);
  // Windows languages and code pages.
  for (const auto& language : WindowsLanguages()) cbbLanguageBox->addItem(Qs(language.Name), Qs(language.Ext));
  // The item data is the language's short code. If the list has no "ENU", findData gives -1 and
  // nothing is selected.
  cbbLanguageBox->setCurrentIndex(cbbLanguageBox->findData("ENU"));
  for (const auto& entry : CodePageEntries()) cbbCodePage->addItem(entry.Text, entry.CodePage);
  cbbCodePage->setCurrentIndex(CodePageIndex(FLangMan->TranslatedInfo.CodePage));
  // Needs the columns from SetupTree and the Tools menu, both made in BuildWindow.
  ApplyMode();
  // F3 searches again wherever the focus is in the application while the editor is open.
  FSearchAgain = new QShortcut(QKeySequence(Qt::Key_F3), this);
  FSearchAgain->setContext(Qt::ApplicationShortcut);
  connect(FSearchAgain, &QShortcut::activated, this, [this] { SearchNext(); });
}

TfrmLanguageTranslation::~TfrmLanguageTranslation() {
  // The editors lose the focus while the window goes away, after the members their
  // editingFinished handlers read (FLangMan) are gone: the handlers must not run any more.
  edtLanguageName->disconnect(this);
  edtCompanyName->disconnect(this);
}

void TfrmLanguageTranslation::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  auto* menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);
  QMenu* file = menuBar->addMenu("&File");
  FileNewCmd = file->addAction("&New", this, [this] { FileNew(); });
  FileOpenCmd = file->addAction("&Open...", this, [this] { FileOpen(); });
  FileSaveCmd = file->addAction("&Save", this, [this] { FileSave(); });
  FileSaveAsCmd = file->addAction("Save &As...", this, [this] { FileSaveAs(); });
  file->addSeparator();
  FileExitCmd = file->addAction("E&xit", this, [this] { close(); });
  ToolsMenu = menuBar->addMenu("&Tools");
  ToolsMenu->addAction("Search Redundant Default Text", this, [this] { SearchRedundantDefaultText(); });
  ToolsMenu->addAction("Fill Translated String", this, [this] { FillTranslatedString(); });
  ToolsMenu->addAction("Update Setup Language XML", this, [this] { UpdateSetupLanguageXML(); });

  auto* info = new QWidget(this);
  info->setObjectName("pnlInformation");
  auto* grid = new QGridLayout(info);
  edtLanguageName = new QLineEdit(info);
  edtCompanyName = new QLineEdit("Halvion Security Systems", info);
  cbbFontName = new QComboBox(info);
  FontSize = new QLineEdit("9", info);
  cmbFontCharset = new TFontCharsetComboBox(info);
  // No font name is set yet, so for now the box holds just the default entry; SelectFont adds the
  // others.
  cmbFontCharset->SetAddDefaultCharset(true);
  cbbCodePage = new QComboBox(info);
  cbbLanguageBox = new QComboBox(info);
  edtVersion = new QLineEdit(info);
  edtRevision = new QLineEdit(info);
  edtBuild = new QLineEdit(info);
  // These three are never shown. They carry the parts of the version between FillRows, which
  // splits it into them, and FileSave, which joins them again.
  for (QLineEdit* hidden : {edtVersion, edtRevision, edtBuild}) hidden->hide();
  int row = 0;
  auto addRow = [&](const char* caption, QWidget* w) {
    grid->addWidget(new QLabel(caption, info), row / 2, (row % 2) * 2);
    grid->addWidget(w, row / 2, (row % 2) * 2 + 1);
    ++row;
  };
  addRow("Language Name", edtLanguageName);
  addRow("Company Name", edtCompanyName);
  addRow("Font", cbbFontName);
  addRow("Font Size", FontSize);
  addRow("Character Set", cmbFontCharset);
  addRow("Code Page", cbbCodePage);
  addRow("Windows Language", cbbLanguageBox);
  layout->addWidget(info);

  VST = new controls::TVirtualStringTree(this);
  VST->setObjectName("VST");
  layout->addWidget(VST, 1);
  // Installs the grid's callbacks while it is still empty, so they are in place when FillRows adds
  // the first row.
  SetupTree();

  auto* bar = new QStatusBar(this);
  StatusPanel0 = new QLabel(bar);
  StatusPanel1 = new QLabel(bar);
  bar->addWidget(StatusPanel0);
  bar->addWidget(StatusPanel1, 1);
  layout->addWidget(bar);

  connect(edtLanguageName, &QLineEdit::editingFinished, this,
          [this] { FLanguageChanged = edtLanguageName->text().toStdString() != FLangMan->TranslatedInfo.LanguageName; });
  connect(edtCompanyName, &QLineEdit::editingFinished, this,
          [this] { FLanguageChanged = edtCompanyName->text().toStdString() != FLangMan->TranslatedInfo.CompanyName; });
  // The combo boxes are connected to activated, which Qt emits for a choice by the user but not
  // for setCurrentIndex. FillRows and the constructor can therefore set them without running these
  // handlers.
  connect(cbbLanguageBox, &QComboBox::activated, this, [this](int i) { LanguageChosen(i); });
  connect(cbbFontName, &QComboBox::activated, this, [this](int i) { FontChosen(i); });
  connect(cmbFontCharset, &QComboBox::activated, this, [this](int i) { CharsetChosen(i); });
  connect(cbbCodePage, &QComboBox::activated, this, [this](int i) { CodePageChosen(i); });
  // Sent on Enter or when the field loses the focus, so a half-typed number is not judged at every
  // key.
  connect(FontSize, &QLineEdit::editingFinished, this, [this] { FontSizeChanged(); });

  // Left empty here; OnRightClick fills it for the row that was clicked.
  popupMenuVST = new QMenu(this);
}

void TfrmLanguageTranslation::SetupTree() {
  using controls::TVTMiscOption;
  // A row stores only the address of its entry. The entry itself belongs to the manager's list.
  VST->SetNodeDataSize(sizeof(TLTranslated*));
  const char* captions[] = {"#",  "Default String Version", "Default String Revised", "Status", "ID",
                            "Default String", "Translated String", "Max text size"};
  const int widths[] = {60, 60, 60, 60, 160, 320, 320, 90};
  // Columns are created in the order of the enum above, so position c in both arrays must describe
  // column c. A new column needs a place in the enum, in captions and widths, and in this count.
  for (int c = 0; c < 8; ++c) {
    auto* column = VST->Header()->AddColumn(captions[c], widths[c]);
    controls::TVTColumnOptions options = column->Options() + TVTColumnOption::coVisible + TVTColumnOption::coAllowClick;
    // These two columns have no search button: the version is hidden in both modes, and the
    // revised column shows a dot instead of text.
    if (c != colVersion && c != colDefaultRevised) options = options + TVTColumnOption::coShowSearchBtn;
    column->SetOptions(options);
  }
  VST->TreeOptions()->SetMiscOptions(VST->TreeOptions()->MiscOptions() + TVTMiscOption::toEditable);
  // Full row selection is turned off and extended focus on, so that a single cell can be focused
  // and edited. Multiple selection is what lets DeleteItems work on several rows.
  VST->TreeOptions()->SetSelectionOptions(VST->TreeOptions()->SelectionOptions() -
                                          controls::TVTSelectionOption::toFullRowSelect +
                                          controls::TVTSelectionOption::toExtendedFocus +
                                          controls::TVTSelectionOption::toMultiSelect);
  VST->SetDefaultNodeHeight(FNewNodeHeight);
  // The grid asks for texts when it needs them and keeps no copy, which is why a change to an
  // entry needs only a repaint to show.
  VST->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    const TLTranslated* e = EntryOf(Node);
    if (!e) return;
    switch (Column) {
      case colNumber: Text = QString::number(e->NumberID); break;
      case colVersion: Text = Qs(e->Version()); break;
      case colID: Text = FLangMan->ProgrammerMode ? Qs(e->NameID()) : QString(); break;
      case colDefault: Text = Qs(e->DefaultText()); break;
      case colTranslated: Text = Qs(e->Text()); break;
      case colMaxSize:
        // The cell shows the default text's length; its editor edits the description.
        Text = VST->EditingNode() == Node && VST->EditingColumn() == colMaxSize ? Qs(e->Description())
                                                                                 : QString::number(Qs(e->DefaultText()).size());
        break;
      // The status and revised columns come here. They carry no text, since OnPaintText shows them
      // as a fill and a dot.
      default: Text.clear();
    }
  };
  VST->OnPaintText = [this](QObject*, QPainter& Canvas, TVirtualNode* Node, int Column, controls::TVSTTextType) {
    const TLTranslated* e = EntryOf(Node);
    if (!e) return;
    const QRect cell = VST->GetDisplayRect(Node, Column);
    // A selected row keeps its selection colour, as the fill would hide it.
    if (QColor fill = TranslationCellColor(*e, FChangedEntries.count(e) > 0, Column); fill.isValid() && !VST->Selected(Node)) Canvas.fillRect(cell, fill);
    if (Column == colDefaultRevised) {
      const int s = static_cast<int>(e->DefaultStatus());
      // Guards the colour table: status 0 draws no dot, and a larger value would index past its
      // end.
      if (s >= 1 && s <= 3) {
        // The dot is 6 pixels smaller than the shorter side of the cell, so a cell of 60 by 20
        // gets a dot 14 wide.
        const int d = std::min(cell.height(), cell.width()) - 6;
        Canvas.setBrush(kStatusColors[s]);
        Canvas.drawEllipse(QRect(cell.center().x() - d / 2, cell.center().y() - d / 2, d, d));
      }
    }
    // Only the translated column uses the translated file's font. The number column is left out of
    // the next check and keeps the grid's own font.
    QFont font = Column == colTranslated ? FTranslatedFont : FDefaultFont;
    if (Column == colID || Column == colDefault || Column == colMaxSize || Column == colTranslated) Canvas.setFont(font);
  };
  VST->OnCompareNodes = [this](QObject*, TVirtualNode* A, TVirtualNode* B, int Column, int& Result) {
    const TLTranslated* a = EntryOf(A);
    const TLTranslated* b = EntryOf(B);
    // If either row has no entry, Result stays as the grid passed it in.
    if (a && b) Result = CompareTranslationTexts(SortTextOf(*a, Column), SortTextOf(*b, Column));
  };
  VST->OnHeaderClick = [this](QObject*, const controls::TVTHeaderHitInfo& Hit) {
    // Only a left click on a real column sorts. A click in a header whose search box is open
    // belongs to the box.
    if (Hit.Button != Qt::LeftButton || Hit.Column < 0 || VST->ColumnSearch()->SearchBoxShowing(Hit.Column)) return;
    auto* header = VST->Header();
    // The direction flips whichever column is clicked. After FillRows, which sorts upwards by
    // number, a first click on Status sorts downwards and a second one upwards again.
    const auto direction = header->SortDirection() == controls::TSortDirection::sdAscending
                               ? controls::TSortDirection::sdDescending
                               : controls::TSortDirection::sdAscending;
    header->SetSortColumn(Hit.Column);
    header->SetSortDirection(direction);
    VST->SortTree(Hit.Column, direction);
  };
  // The translated text can be edited in both modes, while ID, default text and description are
  // open to programmer mode only. A row without an entry is never editable.
  VST->OnEditing = [this](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    const bool programmer = FLangMan->ProgrammerMode;
    Allowed = EntryOf(Node) != nullptr &&
              (Column == colTranslated || (programmer && (Column == colID || Column == colDefault || Column == colMaxSize)));
  };
  // Moving the focus to an editable cell opens its editor, by mouse or by keyboard, so no separate
  // edit command is needed.
  VST->OnFocusChanged = [this](QObject*, TVirtualNode* Node, int Column) {
    if (Node && VST->CanEdit(Node, Column)) VST->EditNodePost(controls::TEditNodePostType::edntEdit, Node, Column);
  };
  // Takes over what the cell editor returns. Each case compares with the stored text first and
  // leaves if they are equal, so opening and leaving an editor does not count as a change.
  VST->OnNewText = [this](QObject*, TVirtualNode* Node, int Column, const QString& NewText) {
    TLTranslated* e = EntryOf(Node);
    if (!e) return;
    const std::string text = NewText.toStdString();
    switch (Column) {
      case colTranslated:
        if (text == e->Text()) return;
        e->SetText(text);
        FLanguageChanged = true;
        break;
      case colDefault:
        if (text == e->DefaultText()) return;
        e->SetDefaultText(text);
        // A rewritten default text gets the status lsTranslated and the current version of the
        // default file, so the old marks do not stay on the new wording.
        e->SetDefaultStatus(TLStatus::lsTranslated);
        e->SetVersion(FLangMan->DefaultInfo.TranslationVersion);
        FLanguageChanged = FStructureLanguageChanged = true;
        break;
      case colID:
        if (text == e->NameID()) return;
        e->SetNameID(text);
        FLanguageChanged = FStructureLanguageChanged = true;
        break;
      case colMaxSize:
        if (text == e->Description()) return;
        e->SetDescription(text);
        FLanguageChanged = true;
        break;
      default: return;
    }
    // Reached only after a real change. FChangedEntries colours the row until the next completed
    // save or the next FillRows.
    e->SetChanged(true);
    FChangedEntries.insert(e);
    VST->viewport()->update();
  };
  VST->OnRightClick = [this](QObject*, int16_t X, int16_t Y, const controls::THitInfo& Hit) {
    if (!FLangMan->ProgrammerMode || !Hit.HitNode) return;
    // One menu object serves each right click. Clearing it removes the actions that were bound to
    // the row clicked before.
    popupMenuVST->clear();
    const auto& list = FLangMan->TranslatedList;
    // The caption names the last entry of the whole list, not the clicked row. An empty list gives
    // an empty name instead of reading item -1.
    const std::string last = list.Count() > 0 ? list.Items(list.Count() - 1).NameID() : std::string();
    TVirtualNode* node = Hit.HitNode;
    popupMenuVST->addAction(Qs("Insert String Constant after \"" + last + "\""), this,
                            [this, node] { InsertStringConstant(node); })
        ->setShortcut(QKeySequence("Ctrl+F5"));
    // With several rows selected the command works on the selection; otherwise it takes the
    // clicked row, selected or not.
    QAction* remove = VST->SelectedCount() <= 1
                          ? popupMenuVST->addAction("Delete Row", this, [this, node] { DeleteRow(node); })
                          : popupMenuVST->addAction("Delete selected Items", this, [this] { DeleteItems(); });
    remove->setShortcut(QKeySequence("Ctrl+F9"));
    // X and Y are relative to the viewport, whereas popup() wants screen coordinates.
    popupMenuVST->popup(VST->viewport()->mapToGlobal(QPoint(X, Y)));
  };
  // In an item view the viewport receives the mouse presses, so the filter sits there and not on
  // VST.
  VST->viewport()->installEventFilter(this);
  auto* search = VST->ColumnSearch();
  search->OnColumnSearchBoxKeyDown = [this](QObject*, int Column, const QString& Text, platform::DateTime, int& Key,
                                            Qt::KeyboardModifiers, bool& CloseWnd) {
    // Only Enter starts a search; other keys are left to the search box. CloseWnd is set to false
    // so the box stays open for another try.
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
    CloseWnd = false;
    SearchColumn(Column, Text.toStdString());
  };
}

// Null for a null node and for a row without data, so the callbacks can test the result alone.
foundation::TLTranslated* TfrmLanguageTranslation::EntryOf(TVirtualNode* Node) const {
  if (!Node) return nullptr;
  auto** data = static_cast<TLTranslated**>(VST->GetNodeData(Node));
  return data ? *data : nullptr;
}

// Compares the key exactly, including case, and gives the first row in display order, or null if
// none has it.
controls::TVirtualNode* TfrmLanguageTranslation::NodeOf(const std::string& NameID) const {
  for (TVirtualNode* n = VST->GetFirst(); n; n = VST->GetNext(n))
    if (const TLTranslated* e = EntryOf(n); e && e->NameID() == NameID) return n;
  return nullptr;
}

void TfrmLanguageTranslation::ApplyMode() {
  const bool programmer = FLangMan->ProgrammerMode;
  auto show = [this](int c, bool visible) {
    // Adds or removes just the visible flag, so the column keeps its other options such as the
    // search button.
    auto* column = VST->Header()->Column(c);
    column->SetOptions(visible ? column->Options() + TVTColumnOption::coVisible
                               : column->Options() - TVTColumnOption::coVisible);
  };
  // Hidden in both modes, unlike the three columns below.
  show(colVersion, false);
  for (int c : {colDefaultRevised, colStatus, colID}) show(c, programmer);
  ToolsMenu->menuAction()->setVisible(programmer);
}

// ---- Placement ----------------------------------------------------------------------------

void TfrmLanguageTranslation::ReadPlacement() {
  // Remembered for WritePlacement, which writes nothing if the folder could not be had.
  FFolderUsable = platform::ForceFolders(FBaseFolder + "Ini");
  const TTranslationPlacement p = ReadTranslationPlacement(PlacementFile(), FFolderUsable);
  FPlacementMaximized = p.Maximized;
  if (p.Maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    // Both flags go, since the stored geometry is meant for a window in its normal state.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    setGeometry(p.Left, p.Top, p.Width, p.Height);
  }
}

void TfrmLanguageTranslation::WritePlacement() {
  // The stored state is 0 for normal, 1 for minimized and 2 for maximized.
  const int state = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  // For a maximized or minimized window the normal geometry is kept, so the size to return to is
  // stored and not that of the whole screen.
  const QRect r = state == 0 ? geometry() : normalGeometry();
  if (FFolderUsable) WriteTranslationPlacement(PlacementFile(), r.left(), r.top(), r.width(), r.height(), state);
}

// ---- Loading ------------------------------------------------------------------------------

void TfrmLanguageTranslation::Init(const std::string& FileName) {
  ReadPlacement();
  const std::string wanted = FLangMan->LanguageDir + FileName;
  // A file that is already open is not loaded again, which also spares the question about unsaved
  // changes.
  if (!FileName.empty() && wanted != FLangMan->TranslatedInfo.FileName) OpenFiles(wanted);
  // Still false if no file was named or opening failed. The grid then shows whatever the manager
  // holds.
  if (!FDataLoaded) {
    FillRows();
    FDataLoaded = true;
  }
}

bool TfrmLanguageTranslation::AskSaveBefore(int TextId, const char* Text) {
  // Closes an open cell editor first, so text still being typed arrives through OnNewText and
  // raises the flag tested below.
  VST->EndEditNode();
  if (!FLanguageChanged) return true;
  const int answer = foundation::AppMessageDlg(
      this, TranslateConst(TextId, Text), Caption113(), TMsgDlgType::mtConfirmation,
      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
      {TranslateConst(21, "Yes"), TranslateConst(22, "No"), TranslateConst(1733, "Cancel")});
  if (answer == foundation::mrCancel) return false;
  // True means the caller may go on. Yes does so only if the save succeeded, No goes on and gives
  // the changes up, and Cancel stops the caller.
  if (answer == foundation::mrYes) return FileSave();
  return true;
}

bool TfrmLanguageTranslation::OpenFiles(const std::string& TranslatedFile) {
  if (!AskSaveBefore(307, "Do you want to save the changes before opening another file?")) return false;
  FLanguageChanged = FStructureLanguageChanged = false;
  // The English file supplies the default texts and is read first; if it cannot be loaded, the
  // translated file is not tried.
  if (!FLangMan->LoadDefaultLanguageFile(FLangMan->LanguageDir + foundation::kEnglishLanguageFile)) return false;
  FLangMan->LoadTranslatedLanguageFile(TranslatedFile);
  // Needs both files loaded, and FillRows needs its result, because the rows are made from the
  // combined list.
  FLangMan->LoadAllStrings();
  FillRows();
  FDataLoaded = true;
  return true;
}

void TfrmLanguageTranslation::FileOpen() {
  const std::string file = ChooseFile(TTranslationFileDialog::Open, FLangMan->LanguageDir,
                                      "Language Resource Files (*.lan)|*.lan|All Files(*.*)|*.*");
  if (file.empty()) return;
  if (FLangMan->ProgrammerMode) {
    const std::string folder = std::filesystem::path(file).parent_path().string() + "/";
    // OpenFiles reads the English file from LanguageDir. In programmer mode the folder therefore
    // follows the chosen file, but only if it has an English file of its own; otherwise the old
    // folder stays in use.
    if (platform::FileExists(folder + foundation::kEnglishLanguageFile)) FLangMan->LanguageDir = folder;
  }
  OpenFiles(file);
}

void TfrmLanguageTranslation::FileNew() {
  if (!AskSaveBefore(307, "Do you want to save the changes before creating a new file?")) return;
  FLangMan->Clear();
  if (!FLangMan->LoadDefaultLanguageFile(FLangMan->LanguageDir + foundation::kEnglishLanguageFile)) return;
  FLanguageChanged = FStructureLanguageChanged = false;
  // No translated file is read here, so the list is built on the default texts alone.
  FLangMan->LoadAllStrings();
  FillRows();
}

void TfrmLanguageTranslation::FillRows() {
  FLoadingData = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Keeps the user out of the window while the rows are replaced. The cursor, the enabled state
  // and BeginUpdate each have their counterpart at the end, so an early return in between would
  // leave the window locked.
  setEnabled(false);
  VST->BeginUpdate();
  VST->Clear();
  // The set holds addresses of entries, which may belong to the list that was loaded before.
  FChangedEntries.clear();
  // The remembered search goes as well, since its row positions refer to the old rows. F3 does
  // nothing until a new search is made.
  FSearchColumn = -1;
  FSearchText.clear();
  FSearchFromRow = FSearchStartRow = 0;
  const auto& d = FLangMan->DefaultInfo;
  const auto& t = FLangMan->TranslatedInfo;
  FDefaultFont = QFont(Qs(d.LanguageFontName), 9);
  FTranslatedFont = QFont(Qs(t.LanguageFontName), 9);
  const QStringList parts = Qs(d.TranslationVersion).split('.');
  // A version such as "4.1.0" is split into 4, 1 and 0. One without exactly three parts leaves the
  // hidden fields as they were.
  if (parts.size() == 3) {
    edtVersion->setText(parts[0]);
    edtRevision->setText(parts[1]);
    edtBuild->setText(parts[2]);
  }
  edtLanguageName->setText(Qs(t.LanguageName));
  edtCompanyName->setText(Qs(t.CompanyName));
  SelectFont(t.LanguageFontName);
  FCurrentCharset = t.LanguageFontCharSet;
  cmbFontCharset->SelectCharset(FCurrentCharset);
  // Compares without regard to case, as the code in the file may be written differently. If no
  // item fits, the selection stays.
  for (int i = 0; i < cbbLanguageBox->count(); ++i)
    if (cbbLanguageBox->itemData(i).toString().compare(Qs(t.LanguageExt), Qt::CaseInsensitive) == 0) {
      cbbLanguageBox->setCurrentIndex(i);
      break;
    }
  cbbCodePage->setCurrentIndex(CodePageIndex(t.CodePage));
  const bool programmer = FLangMan->ProgrammerMode;
  for (int i = 0; i < FLangMan->TranslatedList.Count(); ++i) {
    // The row keeps this address, so the entry must stay where it is in the list for as long as
    // the row exists.
    TLTranslated* e = &FLangMan->TranslatedList.Items(i);
    // Leaves out the row only; the entry stays in the list.
    if (!programmer && !ShownInTranslatorMode(*e)) continue;
    TVirtualNode* node = VST->AddChild(nullptr);
    *static_cast<TLTranslated**>(VST->GetNodeData(node)) = e;
  }
  // The header is set along with the sort because OnHeaderClick reads its direction to find the
  // next one.
  VST->Header()->SetSortColumn(colNumber);
  VST->Header()->SetSortDirection(controls::TSortDirection::sdAscending);
  VST->SortTree(colNumber, controls::TSortDirection::sdAscending);
  VST->EndUpdate();
  RefreshStatusBar();
  setEnabled(true);
  QApplication::restoreOverrideCursor();
  FLoadingData = false;
}

void TfrmLanguageTranslation::RefreshStatusBar() {
  StatusPanel0->setText(Qs(TranslateConst(19, "String count") + ": " + std::to_string(FLangMan->StringCount())));
  StatusPanel1->setText(
      Qs(TranslateConst(20, "Translated Strings File Path") + ": " + FLangMan->TranslatedInfo.FileName));
}

// ---- Saving -------------------------------------------------------------------------------

bool TfrmLanguageTranslation::FileSave() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Puts the cursor back on whichever return is taken, including those after a refused name or a
  // failed write.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  VST->EndEditNode();
  // Rows with an unfinished key ("C_") or no default text are not saved.
  for (TVirtualNode* n = VST->GetFirst(); n;) {
    // Fetched before the row may be deleted, since n cannot be used to go on after that.
    TVirtualNode* next = VST->GetNext(n);
    if (const TLTranslated* e = EntryOf(n); e && DroppedAtSave(*e)) DoDeleteConstant(n);
    n = next;
  }
  // Checked after the unfinished rows are gone, so two rows that both still have the key "C_" do
  // not stop the save.
  if (const std::string duplicate = FindDuplicateNameID(FLangMan->TranslatedList); !duplicate.empty()) {
    foundation::AppMessageDlg(this,
                              TranslateConst(308, "Files not saved.") + "\n" + duplicate +
                                  TranslateConst(309, " already exists!"),
                              Caption113(), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, {"Ok"});
    return false;
  }
  // The list of languages is read from the folder so that a name another file uses is found.
  FLangMan->FillSupportedLanguages(FLangMan->LanguageDir);
  const std::string name = edtLanguageName->text().toStdString();
  // The file's own name is handed in so that its language name is not taken for a clash with
  // itself.
  if (LanguageNameAlreadyExists(FLangMan->SupportedLanguageList, FLangMan->LanguageDir, name,
                                FLangMan->TranslatedInfo.FileName)) {
    foundation::AppMessageDlg(this, TranslateConst(310, "This Language Name already exists, please enter another"),
                              Caption113(), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, {"Ok"});
    return false;
  }
  // A reference into the manager, so the assignments below are what SaveTranslatedLanguage finds.
  auto& t = FLangMan->TranslatedInfo;
  t.LanguageName = name;
  t.CompanyName = edtCompanyName->text().toStdString();
  t.LanguageFontName = FTranslatedFont.family().toStdString();
  t.LanguageFontCharSet = FCurrentCharset;
  if (cbbLanguageBox->currentIndex() >= 0) t.LanguageExt = cbbLanguageBox->currentData().toString().toStdString();
  t.FileVersion = "4.1.0";
  // With nothing chosen the box is set to the entry for code page 1252, so that currentData()
  // below has a value.
  if (cbbCodePage->currentIndex() < 0) cbbCodePage->setCurrentIndex(CodePageIndex(1252));
  t.CodePage = static_cast<uint16_t>(cbbCodePage->currentData().toInt());
  // A new translation, or one whose file has gone from the disk, needs a name before it can be
  // written.
  if (t.FileName.empty() || !platform::FileExists(t.FileName)) {
    const std::string file =
        ChooseFile(TTranslationFileDialog::Save, FLangMan->LanguageDir, "Language Resource Files (*.lan)|*.lan");
    if (!file.empty()) {
      // Without a Yes the save ends here with the changes still marked as unsaved.
      if (platform::FileExists(file) &&
          foundation::AppMessageDlg(
              this, TranslateConst(311, "The filename you entered already exists, would you like to overwrite it?"),
              Caption113(), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
              {TranslateConst(21, "Yes"), TranslateConst(22, "No")}) != foundation::mrYes)
        return false;
      t.FileName = file;
      RefreshStatusBar();
    }
  }
  // Puts the version together from the hidden fields: 4, 1 and 0 become "4.1.0".
  FLangMan->DefaultInfo.TranslationVersion = edtVersion->text().toStdString() + "." +
                                             edtRevision->text().toStdString() + "." + edtBuild->text().toStdString();
  try {
    // The flag tells the manager whether keys, default texts or the set of entries have changed,
    // and not just translations.
    FLangMan->SaveDefaultLanguage(FStructureLanguageChanged);
    if (!FLangMan->SaveTranslatedLanguage(true)) return false;
  } catch (const std::exception& e) {
    foundation::AppMessageDlg(this, e.what(), Caption113(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, {"Ok"});
    return false;
  }
  FLangMan->LoadTranslatedLanguageFile(t.FileName);
  NotifySaved(t.LanguageName);
  // Cleared only after both files were written. Each return of false above leaves the flags up, so
  // closing or opening another file still asks.
  FLanguageChanged = FStructureLanguageChanged = false;
  FChangedEntries.clear();
  VST->viewport()->update();
  return true;
}

void TfrmLanguageTranslation::FileSaveAs() {
  const std::string file =
      ChooseFile(TTranslationFileDialog::Save, FLangMan->LanguageDir, "Language Resource Files (*.lan)|*.lan");
  if (file.empty()) return;
  const std::string current = FLangMan->TranslatedInfo.FileName;
  std::error_code ec;
  // equivalent() also recognises the current file under another spelling of its path. With an
  // error code it returns false instead of throwing, for instance when the new file does not exist
  // yet. Choosing the current file again asks nothing.
  const bool same = file == current || std::filesystem::equivalent(file, current, ec);
  if (platform::FileExists(file) && !same &&
      foundation::AppMessageDlg(
          this, TranslateConst(311, "The filename you entered already exists, would you like to overwrite it?"),
          Caption113(), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
          {TranslateConst(21, "Yes"), TranslateConst(22, "No")}) != foundation::mrYes)
    return;
  FLangMan->TranslatedInfo.FileName = file;
  RefreshStatusBar();
  FileSave();
}

void TfrmLanguageTranslation::NotifySaved(const std::string& LanguageName) {
  if (OnSaveLanguageNotify) OnSaveLanguageNotify(this, LanguageName);
}

// ---- Closing ------------------------------------------------------------------------------

bool TfrmLanguageTranslation::CloseQuery() {
  // Ends the cell editor so that its text counts as a change before the flag is read.
  VST->EndEditNode();
  if (!FLanguageChanged) return true;
  const int answer = foundation::AppMessageDlg(
      this, TranslateConst(306, "Do you want to save the change you made?"), Caption113(),
      TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
      {TranslateConst(21, "Yes"), TranslateConst(22, "No"), TranslateConst(1733, "Cancel")});
  if (answer == foundation::mrCancel) return false;
  if (answer == foundation::mrYes) FileSave();
  return true;
}

void TfrmLanguageTranslation::closeEvent(QCloseEvent* Event) {
  // Set once the question has been answered, here or in done(), so that a close event following
  // from done() does not ask a second time.
  if (FClosing) {
    Event->accept();
    return;
  }
  if (!CloseQuery()) {
    Event->ignore();
    return;
  }
  // In this mode the window is only hidden and keeps its data for the next time it is shown. The
  // question about changes still comes first, but the placement is not written.
  if (HideForm) {
    Event->ignore();
    hide();
    return;
  }
  FClosing = true;
  WritePlacement();
  forms::TFrmGuiState::closeEvent(Event);
}

// Escape ends a dialog through this method, so it asks the same question as the close box.
// Returning early keeps the window open, and FClosing is raised before the base class is called so
// that closeEvent does not ask again.
void TfrmLanguageTranslation::done(int Result) {
  if (!FClosing) {
    if (!CloseQuery()) return;
    FClosing = true;
    WritePlacement();
  }
  forms::TFrmGuiState::done(Result);
}

bool TfrmLanguageTranslation::eventFilter(QObject* Watched, QEvent* Event) {
  // A left press in one of the two status columns moves that status on. The event then goes to the
  // base class as usual, so the grid still selects and focuses the cell.
  if (VST && Watched == VST->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    if (mouse->button() == Qt::LeftButton) {
      const controls::THitInfo hit = VST->GetHitTestInfoAt(mouse->position().toPoint());
      if (hit.HitNode && (hit.HitColumn == colDefaultRevised || hit.HitColumn == colStatus))
        StatusClick(hit.HitNode, hit.HitColumn);
    }
  }
  return forms::TFrmGuiState::eventFilter(Watched, Event);
}

// ---- Search -------------------------------------------------------------------------------

void TfrmLanguageTranslation::FocusRow(TVirtualNode* Node, int Column) {
  // Multiple selection is on, so without this the rows found earlier would stay selected.
  VST->ClearSelection();
  // Scrolling needs a real column, so -1 is taken as the first one.
  VST->scrollTo(VST->IndexOf(Node, std::max(Column, 0)));
  VST->SetSelected(Node, true);
  VST->SetFocusedNode(Node);
  VST->SetFocusedColumn(Column);
}

void TfrmLanguageTranslation::ShowNotFound() {
  foundation::AppMessageDlg(this, TranslateConst(312, "Text not found"), TranslateConst(196, "Translate"),
                            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, {TranslateConst(33, "Ok")});
}

// Begins a new search from the top row and remembers column and text for F3.
void TfrmLanguageTranslation::SearchColumn(int Column, const std::string& Text) {
  FSearchColumn = Column;
  FSearchText = Text;
  const std::vector<TVirtualNode*> rows = VST->GetNodes(true);
  const int hit = FindRow(static_cast<int>(rows.size()), 0, 0, false, [&](int r) {
    const TLTranslated* e = EntryOf(rows[static_cast<size_t>(r)]);
    return e && CellMatches(*e, Column, Text);
  });
  if (hit < 0) {
    // Forgets the text, so F3 does not go on with a search that has no match.
    FSearchText.clear();
    ShowNotFound();
    return;
  }
  FocusRow(rows[static_cast<size_t>(hit)], Column);
  // The first hit marks where a full round ends, and the next search starts one row below. A hit
  // in row 7 gives 7 and 8.
  FSearchStartRow = hit;
  FSearchFromRow = hit + 1;
}

void TfrmLanguageTranslation::SearchNext() {
  if (FSearchColumn < 0 || FSearchText.empty()) return;
  // Fetched again each time, so the search follows the present order of the rows, for example
  // after a sort.
  const std::vector<TVirtualNode*> rows = VST->GetNodes(true);
  const int count = static_cast<int>(rows.size());
  const int hit = FindRow(count, FSearchFromRow, FSearchStartRow, true, [&](int r) {
    const TLTranslated* e = EntryOf(rows[static_cast<size_t>(r)]);
    return e && CellMatches(*e, FSearchColumn, FSearchText);
  });
  // Back at the first hit means the round is complete. With matches in rows 2, 7 and 9, F3 goes
  // from 2 to 7 and then 9; after that it meets row 2 again and the question below appears.
  if (hit >= 0 && hit != FSearchStartRow) {
    FocusRow(rows[static_cast<size_t>(hit)], FSearchColumn);
    FSearchFromRow = hit + 1;
    return;
  }
  const int answer = foundation::AppMessageDlg(
      this,
      TranslateConst(313, "You have reached the end of the list. Do you want to restart searching from the beginning?"),
      TranslateConst(196, "Translate"), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
      {TranslateConst(21, "Yes"), TranslateConst(22, "No")});
  if (answer != foundation::mrYes) {
    // Without a column and text, further presses of F3 return at once.
    FSearchColumn = -1;
    FSearchText.clear();
  }
  // After Yes the column and text are kept, so the next F3 starts at the top; nothing is searched
  // before that.
  FSearchStartRow = FSearchFromRow = 0;
}

// Walks the rows of the grid, not the list, so an entry left out for translators is reported as
// not found.
bool TfrmLanguageTranslation::Locate(int Column, const std::function<bool(const TLTranslated&)>& Match) {
  for (TVirtualNode* n = VST->GetFirst(); n; n = VST->GetNext(n))
    if (const TLTranslated* e = EntryOf(n); e && Match(*e)) {
      FocusRow(n, Column);
      return true;
    }
  ShowNotFound();
  return false;
}

bool TfrmLanguageTranslation::LocateConstante(const std::string& NameID) {
  // Keys are compared without regard to case here, unlike in NodeOf.
  return Locate(colID, [&](const TLTranslated& e) {
    return QString::compare(Qs(e.NameID()), Qs(NameID), Qt::CaseInsensitive) == 0;
  });
}

bool TfrmLanguageTranslation::LocateDefaultText(const std::string& DefaultText) {
  // The text must match exactly, capitals included.
  return Locate(colDefault, [&](const TLTranslated& e) { return e.DefaultText() == DefaultText; });
}

bool TfrmLanguageTranslation::LocateNumberID(int NumberID) {
  return Locate(colNumber, [&](const TLTranslated& e) { return e.NumberID == NumberID; });
}

// ---- Status, language, font, character set, code page ---------------------------------------

void TfrmLanguageTranslation::StatusClick(TVirtualNode* Node, int Column) {
  TLTranslated* e = EntryOf(Node);
  if (!e) return;
  // The two columns move separate values: this one the status of the default text, the next that
  // of the translation.
  if (Column == colDefaultRevised) e->SetDefaultStatus(NextDefaultStatus(e->DefaultStatus()));
  if (Column == colStatus) e->SetStatus(NextStatus(e->Status()));
  VST->viewport()->update();
}

void TfrmLanguageTranslation::SelectFont(const std::string& Name) {
  // MatchFixedString ignores case, so "arial" finds "Arial" and the spelling of the list is used
  // from then on. A font that is not installed leaves the box alone, but its name still goes to
  // the grid font and the charset box.
  const int index = cbbFontName->findText(Qs(Name), Qt::MatchFixedString);
  if (index >= 0) cbbFontName->setCurrentIndex(index);
  const std::string family = index >= 0 ? cbbFontName->itemText(index).toStdString() : Name;
  FTranslatedFont.setFamily(Qs(family));
  cmbFontCharset->SetFontName(family);
}

void TfrmLanguageTranslation::FitCharset(uint8_t Charset, bool TryArial, int ScanFrom) {
  std::vector<std::string> fonts;
  for (int i = 0; i < cbbFontName->count(); ++i) fonts.push_back(cbbFontName->itemText(i).toStdString());
  const std::string font = FitFontToCharset(Charset, cmbFontCharset->FontName(), TryArial, fonts, ScanFrom,
                                            [](const std::string& family, uint8_t charset) {
                                              // Tells FitFontToCharset whether a family offers the
                                              // charset, by looking it up in the family's own
                                              // list.
                                              const auto offered = CharsetsOfFamily(family);
                                              return std::find(offered.begin(), offered.end(), charset) != offered.end();
                                            });
  // No font offers the charset, so font and selection stay as they are.
  if (font.empty()) return;
  if (font != cmbFontCharset->FontName()) SelectFont(font);
  // Comes after SelectFont, because the charset may be missing from the list until the box has
  // been rebuilt for the new font.
  cmbFontCharset->SelectCharset(Charset);
}

void TfrmLanguageTranslation::LanguageChosen(int Index) {
  const auto& languages = WindowsLanguages();
  if (Index < 0 || Index >= static_cast<int>(languages.size())) return;
  const std::string ext = cbbLanguageBox->itemData(Index).toString().toStdString();
  // Looks the language up by its code from the item data instead of trusting the position in the
  // box.
  const auto it = std::find_if(languages.begin(), languages.end(), [&](const auto& l) { return ext == l.Ext; });
  if (it == languages.end()) return;
  const uint16_t codePage = LanguageCodePage(*it);
  // The choice runs down a chain: the language gives the code page, that gives the charset, and
  // the charset may in turn need another font.
  FCurrentCharset = CharsetOfCodePage(codePage);
  FitCharset(FCurrentCharset, true, 0);
  FLangMan->TranslatedInfo.CodePage = codePage;
  cbbCodePage->setCurrentIndex(CodePageIndex(codePage));
  VST->viewport()->update();
}

void TfrmLanguageTranslation::FontChosen(int Index) {
  if (Index < 0) return;
  const std::string family = cbbFontName->itemText(Index).toStdString();
  FTranslatedFont.setFamily(Qs(family));
  // Set before FitCharset, which takes the box's font name as its first candidate. If the chosen
  // font lacks the current charset, the scan goes on from its place in the list and may end at
  // another font.
  cmbFontCharset->SetFontName(family);
  FitCharset(FCurrentCharset, false, Index);
  VST->viewport()->update();
}

void TfrmLanguageTranslation::CharsetChosen(int Index) {
  const int charset = cmbFontCharset->GetCharsets(Index);
  // Tested before the cast, which would turn -1 into 255.
  if (charset < 0) return;
  FCurrentCharset = static_cast<uint8_t>(charset);
  VST->viewport()->update();
}

void TfrmLanguageTranslation::CodePageChosen(int Index) {
  if (Index >= 0) FLangMan->TranslatedInfo.CodePage = static_cast<uint16_t>(cbbCodePage->itemData(Index).toInt());
}

void TfrmLanguageTranslation::FontSizeChanged() {
  bool ok = false;
  const int size = FontSize->text().trimmed().toInt(&ok);
  // Blanks around the number are accepted, so " 12 " gives 12. Anything that is not a whole number
  // is reported and leaves fonts and row height alone.
  if (!ok) {
    foundation::AppMessageDlg(this, "'" + FontSize->text().toStdString() + "' is not a valid integer value",
                              Caption113(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return;
  }
  // QFont takes only sizes above 0, so 0 or a negative number becomes 1.
  FDefaultFont.setPointSize(std::max(size, 1));
  FTranslatedFont.setPointSize(std::max(size, 1));
  // Leaves 4 pixels beyond the height of the font: a font 16 pixels high gives rows of 20.
  FNewNodeHeight = QFontMetrics(FTranslatedFont).height() + 4;
  VST->SetDefaultNodeHeight(FNewNodeHeight);
  VST->viewport()->update();
}

// ---- Tools and host operations -------------------------------------------------------------

void TfrmLanguageTranslation::FillTranslatedString() {
  std::string value;
  if (!foundation::AppInputQuery(this, TranslateConst(316, "Fill Translated String"), "", value)) return;
  // Goes through the whole list, so entries without a row in the grid are filled too.
  for (int i = 0; i < FLangMan->TranslatedList.Count(); ++i) FLangMan->TranslatedList.Items(i).SetText(value);
  VST->viewport()->update();
}

void TfrmLanguageTranslation::SearchRedundantDefaultText() {
  // IsDuplicated marks entries already dealt with. Marks from an earlier run would make this one
  // skip them.
  FLangMan->ResetIsDuplicated();
  // Created on first use, owned by this window and used again for later runs.
  if (!RedundantItems) RedundantItems = new TfrmRedundantItems(this);
  RedundantItems->Clear();
  RedundantItems->show();
  RedundantItems->SetStatus("Searching...", "");
  auto& list = FLangMan->TranslatedList;
  int group = 0, listed = 0;
  // For the texts "Open", "Close" and "open", the first pass lists the third entry and then the
  // first as group 1, the second finds no partner, and the third is skipped because it is marked.
  // The count is 2.
  for (int i = 0; i < list.Count(); ++i) {
    TLTranslated& entry = list.Items(i);
    if (entry.IsDuplicated) continue;
    // Marked before the inner loop, which starts at 0 and would otherwise match the entry with
    // itself.
    entry.IsDuplicated = true;
    const QString text = Qs(entry.DefaultText());
    bool any = false;
    for (int j = 0; j < list.Count(); ++j) {
      TLTranslated& other = list.Items(j);
      // Empty texts never form a group, and capitals make no difference.
      if (other.IsDuplicated || other.DefaultText().empty() ||
          QString::compare(Qs(other.DefaultText()), text, Qt::CaseInsensitive) != 0)
        continue;
      // A group number is used up only when a first match is found, so the numbers have no gaps.
      if (!any) ++group;
      any = true;
      other.IsDuplicated = true;
      RedundantItems->AddItem(group, other.NameID(), other.DefaultText());
      ++listed;
    }
    // The entry that began the group is added last, and only if it had a match.
    if (any) {
      RedundantItems->AddItem(group, entry.NameID(), entry.DefaultText());
      ++listed;
    }
  }
  RedundantItems->SetStatus("Count: " + std::to_string(listed), "Done");
}

void TfrmLanguageTranslation::UpdateSetupLanguageXML() {
  const std::string file =
      ChooseFile(TTranslationFileDialog::OpenXml, FLangMan->LanguageDir, "XML Files (*.xml)|*.xml|All Files(*.*)|*.*");
  if (file.empty()) return;
  std::string error;
  // A negative result means failure, with the reason in error. Success shows no message.
  if (UpdateSetupLanguageXml(file, FLangMan->TranslatedList, error) < 0)
    foundation::AppMessageDlg(this, error, Caption113(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, {"Ok"});
}

bool TfrmLanguageTranslation::LoadHalvionDefaultLanguages() {
  // Set before the files are looked for, so closing only hides the window from now on, even if
  // loading fails.
  HideForm = true;
  const std::string dir = FLangMan->LanguageDir;
  if (!platform::FileExists(dir + foundation::kEnglishLanguageFile) || !platform::FileExists(dir + "FRC_Halvion.lan"))
    return false;
  if (!FLangMan->LoadDefaultLanguageFile(dir + foundation::kEnglishLanguageFile)) return false;
  FLangMan->LoadTranslatedLanguageFile(dir + "FRC_Halvion.lan");
  FLangMan->LoadAllStrings();
  FillRows();
  FDataLoaded = true;
  return true;
}

bool TfrmLanguageTranslation::AddItem(const std::string& NameID, const std::string& DefaultText) {
  auto entry = std::make_unique<TLTranslated>();
  entry->SetNameID(NameID);
  entry->SetDefaultText(DefaultText);
  entry->SetDefaultStatus(TLStatus::lsNew);
  // Counts up first and stores the result, so with a last number of 41 the new entry gets 42 and
  // the next one 43.
  entry->NumberID = ++FLangMan->TranslatedList.LastIndex;
  // The list takes over the entry. The row keeps the returned address, as the unique_ptr is empty
  // after the move.
  TLTranslated* added = FLangMan->TranslatedList.Add(std::move(entry));
  TVirtualNode* node = VST->AddChild(nullptr);
  *static_cast<TLTranslated**>(VST->GetNodeData(node)) = added;
  RefreshStatusBar();
  return true;
}

void TfrmLanguageTranslation::InsertStringConstant(TVirtualNode* After) {
  auto entry = std::make_unique<TLTranslated>();
  entry->NumberID = ++FLangMan->TranslatedList.LastIndex;
  entry->SetVersion(FLangMan->DefaultInfo.TranslationVersion);
  // The start of a key for the user to complete. FileSave drops the row if it is left like this.
  entry->SetNameID("C_");
  TLTranslated* added = FLangMan->TranslatedList.Add(std::move(entry));
  // A top row's parent is the grid's hidden root, which AddChild takes as nullptr. Any other row
  // passes on its own parent, so the new one becomes its sibling.
  TVirtualNode* node = VST->AddChild(After ? After->Parent == VST->RootNode() ? nullptr : After->Parent : nullptr);
  *static_cast<TLTranslated**>(VST->GetNodeData(node)) = added;
  // Puts the focus on the ID cell, the one to be completed first.
  FocusRow(node, colID);
  FStructureLanguageChanged = FLanguageChanged = true;
}

void TfrmLanguageTranslation::DoDeleteConstant(TVirtualNode* Node) {
  const TLTranslated* e = EntryOf(Node);
  if (!e) return;
  // Copied because e must not be used once its entry is deleted from the list below.
  const std::string key = e->NameID();
  // The address leaves the set and the row leaves the grid before the entry is deleted, so neither
  // is left pointing at freed memory.
  FChangedEntries.erase(e);
  VST->DeleteNode(Node);
  auto& list = FLangMan->TranslatedList;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Items(i).NameID() == key) {
      list.Delete(i);
      break;
    }
  FStructureLanguageChanged = FLanguageChanged = true;
}

void TfrmLanguageTranslation::DeleteRow(TVirtualNode* Node) {
  const TLTranslated* e = EntryOf(Node);
  if (!e) return;
  std::string text = TranslateConst(314, "Are you sure you want to delete this Constante ID: %s ?");
  // A translated question without %s is shown as it is, without the key.
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, e->NameID());
  if (foundation::AppMessageDlg(this, text, Caption113(), TMsgDlgType::mtConfirmation,
                                {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                {TranslateConst(21, "Yes"), TranslateConst(22, "No")}) != foundation::mrYes)
    return;
  DoDeleteConstant(Node);
  RefreshStatusBar();
}

void TfrmLanguageTranslation::DeleteItems() {
  if (foundation::AppMessageDlg(this, TranslateConst(315, "Are you sure you want to delete these items?"),
                                Caption113(), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                {TranslateConst(21, "Yes"), TranslateConst(22, "No")}) != foundation::mrYes)
    return;
  // One question covers the whole selection, so DoDeleteConstant, which asks nothing, is called
  // and not DeleteRow.
  for (TVirtualNode* n : VST->GetSelectedNodes(true)) DoDeleteConstant(n);
  RefreshStatusBar();
}

std::string TfrmLanguageTranslation::ChooseFile(TTranslationFileDialog Kind, const std::string& Folder,
                                                const std::string& Filter) {
  // If set, this takes the place of the system dialogs, so the commands can run without a user. It
  // must return an empty string for a cancelled choice, which the callers test for.
  if (FileChooser) return FileChooser(Kind, Folder, Filter);
  QString filter = Qs(Filter);
  // "Name (*.x)|*.x|..." to Qt's ";;"-separated list of the names.
  const QStringList parts = filter.split('|');
  QStringList names;
  // Takes every second part: "XML Files (*.xml)|*.xml|All Files(*.*)|*.*" has four, and parts 0
  // and 2 are kept. The patterns are not lost, since Qt reads them from the brackets in the names.
  for (int i = 0; i < parts.size(); i += 2) names << parts[i];
  filter = names.join(";;");
  QString chosen = Kind == TTranslationFileDialog::Save ? QFileDialog::getSaveFileName(this, QString(), Qs(Folder), filter)
                                                        : QFileDialog::getOpenFileName(this, QString(), Qs(Folder), filter);
  // Only a name to save under is completed: "german" becomes "german.lan", while a name with any
  // suffix stays. A cancelled dialog stays empty and does not turn into ".lan".
  if (Kind == TTranslationFileDialog::Save && !chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
    chosen += ".lan";
  return chosen.toStdString();
}

}  // namespace forms::translation
