/*
 * Shows two EEPROM images, file and device, in a pair of hex views with shared commands, and
 * passes edits either to an owner's callbacks or to disk files. HasOwner picks between those two
 * routes for saving and reloading. View signals and commands ask for a refresh through
 * ScheduleRefresh, and one zero-delay timer then brings titles, status panels and action states up
 * to date in IdleRefresh. Commands work on ActiveView, the focused view or the one that lost focus
 * last. Closing stores settings, stops the file watch and tells the host before Closed is emitted;
 * FClosed marks that this has happened.
 */
#include "forms/site_tools/eeprom_viewer_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <sstream>

#include "controls/hex/hex_byte_edit.h"
#include "controls/hex/hex_editor.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "forms/site_tools/eeprom_viewer_dialogs.h"
#include "forms/site_tools/eeprom_viewer_print.h"

namespace forms::site_tools {

using controls::THexEditor;

namespace {

// Rewinds first, so the whole stream is returned wherever the caller left its position. That
// position is not put back afterwards.
std::string ReadAll(foundation::TStream& S) {
  S.SetPosition(0);
  return S.ReadRest();
}

// The one differences window of the process and the viewer it compares.
QPointer<TfrmChanges> gChanges;
// Names the viewer whose images gChanges shows. The viewers compare it with themselves before
// refreshing or closing the window, so one viewer leaves another's differences alone. The QPointer
// above empties itself when the window is freed, while this raw pointer has to be cleared by the
// destructor.
TfrmShowEeproms* gChangesOwner = nullptr;

// Makes an offset string fit for a status panel: control characters 0 to 31 are removed anywhere
// in the text, then blanks at both ends. A tab followed by " 0120 " becomes "0120".
QString Trimmed(const QString& Text) {
  QString t = Text;
  t.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1F]")));
  return t.trimmed();
}

}  // namespace

// Delegates with the application's own settings folder; the other constructor takes the folder
// from its caller.
TfrmShowEeproms::TfrmShowEeproms(sites::IEepromViewerHost* Host)
    : TfrmShowEeproms(Host, foundation::ApplicationEnvironment.FolderUserDocGUIDIni) {}

// The order matters here. BuildWindow creates the views and tool buttons that BuildActions
// connects to, and the last-focused view is set before a command can ask ActiveView for one.
// LoadSettings comes after both, since it writes into the finished views and the splitter.
TfrmShowEeproms::TfrmShowEeproms(sites::IEepromViewerHost* Host, const std::string& SettingsFolder)
    : QMainWindow(nullptr, Qt::Window), FHost(Host),
      FIni(std::make_unique<TEepromViewerIni>(TEepromViewerIni::FileIn(SettingsFolder))) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmShowEeproms"));
  setWindowTitle(QString::fromStdString(Caption()));
  BuildWindow();
  BuildActions();
  FLastFocusedHexEditor = FileHexEditor;
  FRefreshTimer = new QTimer(this);
  // Single-shot with interval 0: the refresh runs once when control is back in the event loop,
  // however many signals a single edit has raised.
  FRefreshTimer->setSingleShot(true);
  FRefreshTimer->setInterval(0);
  connect(FRefreshTimer, &QTimer::timeout, this, [this] { IdleRefresh(); });
  FWatcher = new QFileSystemWatcher(this);
  FWatchQuiet = new QTimer(this);
  FWatchQuiet->setSingleShot(true);
  // Waits for one quiet second. Every notification restarts the timer, so changes at 0, 400 and
  // 900 ms cause one reload at about 1900 ms instead of three, the first of them perhaps on a
  // half-written file.
  FWatchQuiet->setInterval(1000);
  connect(FWatcher, &QFileSystemWatcher::directoryChanged, FWatchQuiet, qOverload<>(&QTimer::start));
  connect(FWatcher, &QFileSystemWatcher::fileChanged, FWatchQuiet, qOverload<>(&QTimer::start));
  connect(FWatchQuiet, &QTimer::timeout, this, [this] { ReloadFiles(); });
  LoadSettings();
  ScheduleRefresh();
}

// Tells the host also when the window is destroyed without having been closed; after a normal
// close FHost is already null and the call does nothing. The owner pointer is cleared so that it
// cannot match a later viewer created at the same address.
TfrmShowEeproms::~TfrmShowEeproms() {
  TellHostClosed();
  if (gChangesOwner == this) gChangesOwner = nullptr;
  FIni->Flush();
}

// ---------------------------------------------------------------------------------------
// Building

void TfrmShowEeproms::SetDesignSettings(THexEditor& View, bool File) {
  View.SetBytesPerRow(16);
  View.SetBytesPerColumn(1);
  View.SetOffsetFormat(QString::fromLatin1(controls::kOffsetFormatDecimal));
  View.SetShowRuler(true);
  View.SetRulerNumberBase(10);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(15);
  View.setFont(font);
  View.SetTranslation(File ? controls::THexTranslation::tkASCII : controls::THexTranslation::tkAsIs);
  View.SetFocusFrame(true);
  View.SetDrawGridLines(false);
  View.SetGraySelectionIfNotFocused(true);
  View.SetNoSizeChange(true);
  View.SetBackupExtension(QStringLiteral(".bak"));
  controls::THexPrintOptions print;
  print.MarginLeft = 20;
  print.MarginTop = 15;
  print.MarginRight = 25;
  print.MarginBottom = 25;
  print.Flags = controls::pfSelectionBold | controls::pfMonochrome;
  View.SetPrintOptions(print);
  View.SetPrintFont(font);
  const QPalette palette = QApplication::palette();
  controls::THexColors colors = View.Colors();
  colors.Background = palette.color(QPalette::Base);
  colors.ChangedText = QColor(128, 0, 0);
  colors.ChangedBackground = QColor(255, 255, 168);
  colors.OldTextDifferent = Qt::red;
  colors.CursorFrame = QColor(0, 0, 128);
  colors.Offset = Qt::black;
  colors.OddColumn = Qt::blue;
  colors.EvenColumn = QColor(0, 0, 128);
  colors.CurrentOffsetBackground = palette.color(QPalette::Dark);
  colors.OffsetBackground = palette.color(QPalette::Button);
  colors.Grid = palette.color(QPalette::Button);
  colors.NonFocusCursorFrame = Qt::cyan;
  colors.ActiveFieldBackground = palette.color(QPalette::Base);
  View.SetColors(colors);
}

// Builds one half of the window, title row, focus bar and hex view, and stores the widgets in the
// file or the device members according to File. It runs once per half, and the connections made
// here tie the view to the refresh and to the synchronisation.
QWidget* TfrmShowEeproms::BuildHeader(bool File) {
  auto* panel = new QWidget(this);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(panel);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(4, 2, 4, 2);
  // A reference to the member pointer, so the assignment below fills lblFileTitle or
  // lblDeviceTitle directly. The same pattern serves the view and the bar.
  QLabel*& title = File ? lblFileTitle : lblDeviceTitle;
  title = new QLabel(File ? QStringLiteral("File eeprom") : QStringLiteral("Device eeprom (Also Default eeprom)"), header);
  title->setObjectName(File ? QStringLiteral("lblFileTitle") : QStringLiteral("lblDeviceTitle"));
  row->addWidget(title, 1);
  auto makeEdit = [&](controls::THexByteBase Base, const char* Name, int Width) {
    auto* edit = new controls::THexByteEdit(Base, header);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setFixedWidth(Width);
    row->addWidget(edit);
    return edit;
  };
  // The view has to exist before the byte edits are connected, because their handlers capture it.
  // Capturing this reference by value copies the pointer itself, so the handlers stay valid after
  // the function returns.
  THexEditor*& view = File ? FileHexEditor : DeviceHexEditor;
  view = new THexEditor(panel);
  view->setObjectName(File ? QStringLiteral("FileHexEditor") : QStringLiteral("DeviceHexEditor"));
  SetDesignSettings(*view, File);
  controls::THexByteEdit* hex = makeEdit(controls::THexByteBase::Hexadecimal, File ? "edFileHex" : "edDeviceHex", 44);
  controls::THexByteEdit* dec = makeEdit(controls::THexByteBase::Decimal, File ? "edFileDec" : "edDeviceDec", 40);
  controls::THexByteEdit* bin = makeEdit(controls::THexByteBase::Binary, File ? "edFileBin" : "edDeviceBin", 76);
  (File ? edFileHex : edDeviceHex) = hex;
  (File ? edFileDec : edDeviceDec) = dec;
  (File ? edFileBin : edDeviceBin) = bin;
  for (controls::THexByteEdit* edit : {hex, dec, bin})
    connect(edit, &controls::THexByteEdit::ValueEntered, this, [this, view](int Value) { WriteByteEdit(view, Value); });
  // The CSV import and the save of the default image work on the device view, so their buttons
  // exist on that side alone. BuildActions gives them their actions later.
  if (!File) {
    btnLoadCsv = new QToolButton(header);
    btnLoadCsv->setObjectName(QStringLiteral("btnLoadCsv"));
    btnLoadCsv->setAutoRaise(true);
    btnSaveDefault = new QToolButton(header);
    btnSaveDefault->setObjectName(QStringLiteral("btnSaveDefault"));
    btnSaveDefault->setAutoRaise(true);
    row->addWidget(btnLoadCsv);
    row->addWidget(btnSaveDefault);
  }
  column->addWidget(header);
  QFrame*& bar = File ? barFile : barDevice;
  bar = new QFrame(panel);
  bar->setFixedHeight(4);
  bar->setAutoFillBackground(true);
  QPalette skyBlue = bar->palette();
  skyBlue.setColor(QPalette::Window, QColor(166, 202, 240));
  bar->setPalette(skyBlue);
  // At the start the file side carries the bar, in step with the constructor, which makes the file
  // view the last focused one.
  bar->setVisible(File);
  column->addWidget(bar);
  column->addWidget(view, 1);
  connect(view, &THexEditor::Changed, this, [this] { ScheduleRefresh(); });
  connect(view, &THexEditor::StateChanged, this, [this] { ScheduleRefresh(); });
  connect(view, &THexEditor::SelectionChanged, this, [this, view] { SyncViews(view); });
  connect(view, &THexEditor::TopLeftChanged, this, [this, view] { SyncViews(view); });
  // The bar marks the view that commands will act on. Both bars are reached through this when the
  // signal arrives, so it does not matter that the device bar is still missing while the file half
  // is being built.
  connect(view, &THexEditor::FocusReceived, this, [this, view] {
    barFile->setVisible(view == FileHexEditor);
    barDevice->setVisible(view == DeviceHexEditor);
    ScheduleRefresh();
  });
  // Remembers the view as focus leaves it, for example for a byte edit, so that ActiveView still
  // answers with the view the user was working in.
  connect(view, &THexEditor::FocusLost, this, [this, view] {
    FLastFocusedHexEditor = view;
    ScheduleRefresh();
  });
  return panel;
}

// The file half must be added first: its place in the splitter is index 0, which the stretch
// factors and the two sizes in LoadSettings rely on. With factors 0 and 1 extra width goes to the
// device half, while the file half keeps the width that is stored at close.
void TfrmShowEeproms::BuildWindow() {
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  pnlFile = BuildHeader(true);
  Splitter->addWidget(pnlFile);
  Splitter->addWidget(BuildHeader(false));
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  setCentralWidget(Splitter);
  // The index of a caption is the panel's fixed role in the rest of the class: IdleRefresh writes
  // 0 to 6, replace progress and failed saves use 7, and UpdateWatch uses 8. Reordering the
  // captions means changing those indexes too. The last panel takes the spare width, as it holds a
  // folder path.
  const char* captions[9] = {"Position", "Size", "Selection", "Changed", "ReadOnly", "OVW/INS", "Trans", "", "Monitoring Dir.:"};
  for (int i = 0; i < 9; ++i) {
    StatusPanels[i] = new QLabel(QString::fromLatin1(captions[i]), this);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    statusBar()->addWidget(StatusPanels[i], i == 8 ? 1 : 0);
  }
}

// Creates the actions first and then hands the same objects to menus, toolbar and context menus.
// IdleRefresh therefore sets the state or the text of an action once and it changes in all these
// places.
void TfrmShowEeproms::BuildActions() {
  // Stores the new action in the member passed by reference and connects it to Run, which is moved
  // into the connection and lives as long as that does. A null Hint leaves Qt's default tooltip,
  // and an empty Key sets no shortcut.
  auto make = [this](QAction*& Action, const char* Name, const char* Caption, const QKeySequence& Key, const char* Hint,
                     std::function<void()> Run) {
    Action = new QAction(QString::fromUtf8(Caption), this);
    Action->setObjectName(QString::fromLatin1(Name));
    if (!Key.isEmpty()) Action->setShortcut(Key);
    Action->setShortcutContext(Qt::WindowShortcut);
    if (Hint) {
      Action->setToolTip(QString::fromUtf8(Hint));
      Action->setStatusTip(QString::fromUtf8(Hint));
    }
    connect(Action, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
    addAction(Action);  // shortcuts also for the hidden commands
  };
  using K = QKeySequence;
  make(acFileNew, "acFileNew", "New", K(Qt::CTRL | Qt::Key_N), "New file", [this] { FileNew(); });
  make(acFileOpen, "acFileOpen", "Open...", K(Qt::CTRL | Qt::Key_O), "Open file", [this] { FileOpen(); });
  make(acFileSave, "acFileSave", "Save", K(Qt::CTRL | Qt::Key_S), "Save file", [this] { FileSave(); });
  make(acFileSaveAs, "acFileSaveAs", "Save As...", K(), "Save file under a different name", [this] { FileSaveAs(); });
  make(ActFileSaveDefaultToFile, "ActFileSaveDefaultToFile", "Save default to file", K(Qt::CTRL | Qt::Key_D),
       "Save default to file", [this] { SaveDefaultToFile(); });
  make(ActFileLoadDefaultFromCSV, "ActFileLoadDefaultFromCSV", "Load default from csv file", K(), nullptr,
       [this] { LoadDefaultFromCsv(); });
  make(acFilePrintSetup, "acFilePrintSetup", "Print Setup...", K(), "Change printer options", [this] {
    QPageSetupDialog dialog(&ViewerPrinter(), this);
    dialog.exec();
  });
  make(acFilePrint, "acFilePrint", "Print...", K(Qt::CTRL | Qt::Key_P), "Print Data", [this] { Print(); });
  make(acFileExit, "acFileExit", "Exit", K(Qt::ALT | Qt::Key_F4), "Close", [this] { close(); });
  make(acEditUndo, "acEditUndo", "Undo", K(Qt::CTRL | Qt::Key_Z), "Undo last modification",
       [this] { ActiveView()->Undo(); });
  make(acEditRedo, "acEditRedo", "Redo", K(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), "Revoke last undo",
       [this] { ActiveView()->Redo(); });
  make(acEditCut, "acEditCut", "Cut", K(Qt::CTRL | Qt::Key_X), "Cut selection to clipboard", [this] { ActiveView()->Cut(); });
  make(acEditCopy, "acEditCopy", "Copy", K(Qt::CTRL | Qt::Key_C), "Copy selection to clipboard",
       [this] { ActiveView()->Copy(); });
  make(acEditPaste, "acEditPaste", "Paste", K(Qt::CTRL | Qt::Key_V), "Paste clipboard contents",
       [this] { ActiveView()->Paste(); });
  make(acEditInsertNibble, "acEditInsertNibble", "Insert Nibble", K(Qt::SHIFT | Qt::CTRL | Qt::Key_I),
       "Insert a half byte (nibble) at the current position", [this] { ActiveView()->InsertNibbleAtCursor(); });
  make(acEditDeleteNibble, "acEditDeleteNibble", "Delete Nibble", K(Qt::SHIFT | Qt::CTRL | Qt::Key_D),
       "Delete a half byte (nibble) at the current position", [this] { ActiveView()->DeleteNibbleAtCursor(); });
  make(acEditSelectAll, "acEditSelectAll", "Select All", K(Qt::CTRL | Qt::Key_A), "Select all",
       [this] { ActiveView()->SelectAll(); });
  make(acEditFind, "acEditFind", "Find...", K(Qt::CTRL | Qt::Key_F), "Find text or data", [this] { Find(); });
  make(acEditFindNext, "acEditFindNext", "Find Next", K(Qt::Key_F3), "Repeat most recent find action",
       [this] { FindNext(); });
  make(acEditReplace, "acEditReplace", "Replace...", K(Qt::CTRL | Qt::Key_H), "Replace data or text", [this] { Replace(); });
  make(acEditGoto, "acEditGoto", "Goto...", K(Qt::CTRL | Qt::Key_G), "Goto position", [this] { Goto(); });
  make(AcReload, "AcReload", "Reload Files", K(Qt::CTRL | Qt::Key_R), "Reload Files", [this] { ReloadFiles(); });
  make(AcViewChanges, "AcViewChanges", "Show data differences", K(), "Show data differences", [this] { ShowChanges(); });
  make(acViewOffsetHex, "acViewOffsetHex", "Hex", K(), "Hex offset",
       [this] { SetOffsetFormat(QString::fromLatin1(controls::kOffsetFormatHex), 16); });
  make(acViewOffsetDec, "acViewOffsetDec", "Decimal", K(), "Decimal offset",
       [this] { SetOffsetFormat(QString::fromLatin1(controls::kOffsetFormatDecimal), 10); });
  make(acViewOffsetOct, "acViewOffsetOct", "Octal", K(), "Octal offset",
       [this] { SetOffsetFormat(QString::fromLatin1(controls::kOffsetFormatOctal), 8); });
  make(acViewOffsetEditFormat, "acViewOffsetEditFormat", "Edit Offset Format...", K(), nullptr,
       [this] { EditOffsetFormat(); });
  make(acViewBytesPerRow, "acViewBytesPerRow", "BPR", K(), "Adjust bytes per row", [this] { ChangeBytesPerRow(); });
  make(acViewBytesPerColumn, "acViewBytesPerColumn", "BPC", K(), "Adjust bytes per column",
       [this] { ChangeBytesPerColumn(); });
  make(acViewBytesPerUnit, "acViewBytesPerUnit", "BPU", K(), "Adjust bytes per unit", [this] { ChangeBytesPerUnit(); });
  make(acViewBytesPerBlock, "acViewBytesPerBlock", "BPB", K(), "Adjust bytes per block",
       [this] { ChangeBytesPerBlock(); });
  make(acViewReadOnlyView, "acViewReadOnlyView", "No Editing", K(), "View files, do not allow to edit",
       [this] { ToggleReadOnlyView(); });
  make(acViewOptions, "acViewOptions", "Options...", K(Qt::SHIFT | Qt::CTRL | Qt::Key_O), "Change editor options",
       [this] { EditOptions(); });
  // The group makes the three standard formats exclusive, so choosing one unchecks the others. The
  // checks are also set from the real format of the active view in IdleRefresh.
  auto* offsets = new QActionGroup(this);
  for (QAction* a : {acViewOffsetHex, acViewOffsetDec, acViewOffsetOct}) {
    a->setCheckable(true);
    offsets->addAction(a);
  }
  acViewReadOnlyView->setCheckable(true);
  // setDefaultAction gives the buttons text, tooltip and enabled state from the actions, so these
  // must already have been created.
  btnLoadCsv->setDefaultAction(ActFileLoadDefaultFromCSV);
  btnSaveDefault->setDefaultAction(ActFileSaveDefaultToFile);

  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->addActions({acFileSave, ActFileSaveDefaultToFile});
  file->addSeparator();
  file->addActions({acFilePrintSetup, acFilePrint});
  file->addSeparator();
  file->addAction(acFileExit);
  QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
  edit->addActions({acEditUndo, acEditRedo});
  edit->addSeparator();
  edit->addActions({acEditCopy, acEditCut, acEditPaste});
  edit->addSeparator();
  edit->addActions({acEditInsertNibble, acEditDeleteNibble, acEditSelectAll});
  edit->addSeparator();
  edit->addActions({acEditFind, acEditFindNext, acEditReplace});
  edit->addSeparator();
  edit->addAction(AcReload);
  edit->addSeparator();
  edit->addAction(acEditGoto);
  QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
  view->addAction(AcViewChanges);
  view->addSeparator();
  QMenu* offset = view->addMenu(QStringLiteral("Offset Format"));
  offset->addActions({acViewOffsetHex, acViewOffsetDec, acViewOffsetOct});
  offset->addSeparator();
  offset->addAction(acViewOffsetEditFormat);
  view->addSeparator();
  view->addActions({acViewBytesPerRow, acViewBytesPerColumn, acViewBytesPerUnit, acViewBytesPerBlock});
  view->addSeparator();
  view->addAction(acViewReadOnlyView);
  view->addSeparator();
  view->addAction(acViewOptions);

  QToolBar* tools = addToolBar(QStringLiteral("Tools"));
  tools->setObjectName(QStringLiteral("ToolBar"));
  tools->addAction(acFilePrint);
  tools->addSeparator();
  tools->addActions({acEditUndo, acEditRedo, acEditCut, acEditCopy, acEditPaste, acEditFind, acEditFindNext,
                     acEditReplace});
  tools->addSeparator();
  tools->addAction(acViewOptions);
  tools->addSeparator();
  tools->addActions({AcReload, AcViewChanges});

  for (THexEditor* v : {FileHexEditor, DeviceHexEditor}) {
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& At) {
      QMenu menu(this);
      // The width of eight digits and two blanks in the view's font stands for the offset column.
      // A click left of it opens the menu for offset format and layout, a click further right the
      // editing menu.
      if (At.x() < v->fontMetrics().horizontalAdvance(QStringLiteral("00000000  "))) {
        menu.addActions({acViewOffsetHex, acViewOffsetDec, acViewOffsetOct});
        menu.addSeparator();
        menu.addAction(acViewOffsetEditFormat);
        menu.addSeparator();
        menu.addActions({acViewBytesPerRow, acViewBytesPerColumn});
        menu.addSeparator();
        menu.addAction(acViewReadOnlyView);
      } else {
        menu.addActions({acEditUndo, acEditRedo});
        menu.addSeparator();
        menu.addActions({acEditCut, acEditCopy, acEditPaste});
        menu.addSeparator();
        menu.addAction(acEditSelectAll);
      }
      // The position of the request is relative to the viewport, as usual for a scroll area, so it
      // is the viewport that maps it to the screen. exec returns when the menu is gone, which is
      // why the menu can live on the stack.
      menu.exec(v->viewport()->mapToGlobal(At));
    });
  }
}

// ---------------------------------------------------------------------------------------
// Settings

void TfrmShowEeproms::LoadSettings() {
  const std::vector<std::string> lines = FIni->EditorLines();
  if (lines.size() > 1) {
    QString text;
    for (const std::string& line : lines) text += QString::fromStdString(line) + QLatin1Char('\n');
    try {
      FileHexEditor->SetSettingsText(text);
      DeviceHexEditor->SetSettingsText(text);
    } catch (...) {
      // Settings a view cannot take are skipped.
    }
  }
  // Set after the stored text has been applied, so the cursor position stays visible in the view
  // without focus whatever that text says.
  FileHexEditor->SetShowPositionIfNotFocused(true);
  DeviceHexEditor->SetShowPositionIfNotFocused(true);
  FReloadLastFiles = FIni->ReadReload();
  const TEepromViewerFormState state = FIni->ReadFormState();
  setGeometry(state.Left, state.Top, state.Width, state.Height);
  // Keeps the device half at one pixel or more, since a size of 0 would collapse it. With a stored
  // window width of 800 and a file half of 900 the difference is -100, and 1 is passed instead.
  Splitter->setSizes({state.FileHexEditorWidth, std::max(state.Width - state.FileHexEditorWidth, 1)});
}

// Counterpart of LoadSettings. The editor settings come from the file view alone, because loading
// gives one text to both. geometry is the area without the window frame, the same measure that
// setGeometry takes, so the window does not creep from one session to the next. The destructor
// flushes FIni later.
void TfrmShowEeproms::SaveSettingsAtClose() {
  SaveBookmarks(*FileHexEditor);
  SaveBookmarks(*DeviceHexEditor);
  FIni->WriteFilePaths(FileHexEditor->FileName().toStdString(), DeviceHexEditor->FileName().toStdString(),
                       FReloadLastFiles);
  std::vector<std::string> lines;
  for (const QString& line : FileHexEditor->SettingsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    lines.push_back(line.toStdString());
  FIni->WriteEditorLines(lines);
  const QRect g = geometry();
  FIni->WriteFormState({g.left(), g.top(), g.width(), g.height(), pnlFile->width()});
}

const std::string& TfrmShowEeproms::SettingsFile() const { return FIni->FileName(); }

// Bookmarks are stored under the file name, so a view without a file has no place for them and is
// skipped. Call this before another file is loaded into the view, while FileName still gives the
// old key.
void TfrmShowEeproms::SaveBookmarks(THexEditor& View) {
  if (View.HasFile()) FIni->WriteBookmarks(View.FileName().toStdString(), View.BookmarksText().toStdString());
}

// Belongs after a load: the name of the new file is the key for the lookup.
void TfrmShowEeproms::RestoreBookmarks(THexEditor& View) {
  if (View.HasFile()) View.SetBookmarksText(QString::fromStdString(FIni->Bookmarks(View.FileName().toStdString())));
}

// ---------------------------------------------------------------------------------------
// The window as the site manager sees it

void TfrmShowEeproms::SetCaption(const std::string& Caption) { setWindowTitle(QString::fromStdString(Caption)); }

// A default ObjectRef means that no site object stands behind the window. This answer decides
// whether saving and reloading go through the callbacks or through files.
bool TfrmShowEeproms::HasOwner() const { return !(Setup().ObjectRef == sites::TViewerObjectRef{}); }

void TfrmShowEeproms::Show() {
  show();
  raise();
  activateWindow();
}

// Blocks the caller in a local event loop until Closed is emitted. Without an owner the active
// window is taken, but not this window, which cannot be its own parent.
void TfrmShowEeproms::ShowModal(QWidget* Owner) {
  QWidget* owner = Owner != nullptr ? Owner : QApplication::activeWindow();
  if (owner == this) owner = nullptr;
  // Changing parent and window flags hides the window and can move it, so its place is noted here
  // and set again afterwards. The later Show makes it visible again.
  const QRect place = geometry();
  // A dialog window with an owner gets no taskbar button of its own.
  setParent(owner, (windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowStaysOnTopHint)) | Qt::Dialog);
  setGeometry(place);
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(this, &TfrmShowEeproms::Closed, &loop, &QEventLoop::quit);
  Show();
  // If the window was already closed, Closed would not come again and the loop would not end.
  // Nothing may touch a member after exec, because WA_DeleteOnClose frees the window once it is
  // closed.
  if (!FClosed) loop.exec(QEventLoop::DialogExec);
}

// Swaps the bytes under the user's eyes: position and bookmarks are read before the load and put
// back after it, so a refresh does not throw the user back to the start.
void TfrmShowEeproms::LoadKeepingPlace(THexEditor& View, std::string_view Bytes) {
  const controls::THexViewPosition place = View.Position();
  const QString bookmarks = View.BookmarksText();
  View.LoadFromData(Bytes);
  View.SetPosition(place);
  View.SetBookmarksText(bookmarks);
}

void TfrmShowEeproms::ReloadEeproms(const platform::Guid& Guid, foundation::TStream& FileMS,
                                    foundation::TStream& DeviceMS) {
  // Data meant for another object is ignored, as is data that arrives when the window has begun to
  // close.
  if (Guid != Setup().GuidRef || FClosed) return;
  LoadKeepingPlace(*FileHexEditor, ReadAll(FileMS));
  LoadKeepingPlace(*DeviceHexEditor, ReadAll(DeviceMS));
  // The differences are worked out from the bytes of the views, so both have to be loaded before
  // the lists are updated.
  if (gChanges && gChangesOwner == this) gChanges->UpdateLists();
  ScheduleRefresh();
}

// Reports the end of the window at most once. FHost is cleared before the call, so a second call,
// from the destructor or from within the host's own handler, finds null and returns.
void TfrmShowEeproms::TellHostClosed() {
  if (FHost == nullptr) return;
  sites::IEepromViewerHost* host = FHost;
  FHost = nullptr;
  host->EepromViewerClosed(this);
}

void TfrmShowEeproms::closeEvent(QCloseEvent* Event) {
  // Closing never asks: unsaved edits are dropped.
  if (!FClosed) {
    // Set first, so that a repeated close event skips this block and IdleRefresh and ReloadEeproms
    // do nothing from here on.
    FClosed = true;
    SaveSettingsAtClose();
    // Ends the watch before the window goes. Qt warns about removePaths with an empty list, hence
    // the test.
    if (const QStringList watched = FWatcher->directories() + FWatcher->files(); !watched.isEmpty())
      FWatcher->removePaths(watched);
    // The differences window reads its bytes from this viewer's views, so it has to go while they
    // still exist.
    if (gChanges && gChangesOwner == this) gChanges->close();
    TellHostClosed();
    emit Closed();
  }
  Event->accept();
}

// ---------------------------------------------------------------------------------------
// Active view, synchronisation, byte edits

THexEditor* TfrmShowEeproms::ActiveView() const {
  if (FileHexEditor->hasFocus()) return FileHexEditor;
  if (DeviceHexEditor->hasFocus()) return DeviceHexEditor;
  return FLastFocusedHexEditor;
}

// Makes the other view follow the one being used. The focus test limits this to moves in the view
// the user is in; a view moved by code does not pull the other one along. The byte edits are
// refreshed in either case.
void TfrmShowEeproms::SyncViews(THexEditor* Source) {
  if (!FReplacing && !FSyncing && Source->hasFocus()) {
    // ShowSameAs moves the other view, whose signals lead back into this method. The flag stops
    // that second pass from synchronising again.
    FSyncing = true;
    (Source == FileHexEditor ? DeviceHexEditor : FileHexEditor)->ShowSameAs(*Source);
    FSyncing = false;
  }
  UpdateByteEdits();
  ScheduleRefresh();
}

void TfrmShowEeproms::UpdateByteEdits() {
  auto update = [](THexEditor& View, controls::THexByteEdit* Hex, controls::THexByteEdit* Dec,
                   controls::THexByteEdit* Bin) {
    const int64_t at = View.GetCursorPos();
    const uint8_t value = View.ByteAt(at);
    const std::optional<uint8_t> loaded = View.LoadedByte(at);
    // Marks a byte that no longer has its loaded value: loaded 16 and now 32 gives the colour for
    // differing text. A position past the end of the data, or one without a loaded byte, counts as
    // unchanged.
    const bool differs = at < View.DataSize() && loaded && *loaded != value;
    for (controls::THexByteEdit* edit : {Hex, Dec, Bin}) {
      // A field with the focus is being typed in, so its text is left alone while the other fields
      // follow.
      if (!edit->hasFocus()) edit->SetValue(value);
      QPalette p = edit->palette();
      p.setColor(QPalette::Text, differs ? View.Colors().OldTextDifferent : QApplication::palette().color(QPalette::Text));
      edit->setPalette(p);
    }
  };
  update(*FileHexEditor, edFileHex, edFileDec, edFileBin);
  update(*DeviceHexEditor, edDeviceHex, edDeviceDec, edDeviceBin);
}

// Writes the value typed in one of the three byte edits at the cursor of its own view. An empty
// image has no byte to change. The final update carries the value to the other two number bases.
void TfrmShowEeproms::WriteByteEdit(THexEditor* View, int Value) {
  if (View->DataSize() == 0) return;
  View->SetByte(View->GetCursorPos(), static_cast<uint8_t>(Value));
  View->viewport()->update();
  UpdateByteEdits();
}

// ---------------------------------------------------------------------------------------
// Idle refresh

void TfrmShowEeproms::ScheduleRefresh() {
  // A request made while the timer is running joins the pending refresh. The null test covers
  // signals from the views during BuildWindow, when the constructor has not made the timer yet.
  if (FRefreshTimer && !FRefreshTimer->isActive()) FRefreshTimer->start();
}

QString TfrmShowEeproms::MonitoredFolder() const { return FWatchedFolder; }

// Watches the folder of the file view's file or, if that view has none, of the device view's file.
// The panel text is renewed on each call, but the watched paths are replaced only when the folder
// differs, since this runs with every refresh.
void TfrmShowEeproms::UpdateWatch() {
  QString folder;
  if (FileHexEditor->HasFile() || DeviceHexEditor->HasFile()) {
    const QString any = FileHexEditor->HasFile() ? FileHexEditor->FileName() : DeviceHexEditor->FileName();
    folder = QFileInfo(any).absolutePath();
  }
  StatusPanels[8]->setText(folder.isEmpty() ? QString() : QStringLiteral("Monitoring Dir.: ") + folder);
  if (folder == FWatchedFolder) return;
  const QStringList watched = FWatcher->directories() + FWatcher->files();
  if (!watched.isEmpty()) FWatcher->removePaths(watched);
  FWatchedFolder = folder;
  if (folder.isEmpty()) return;
  FWatcher->addPath(folder);
  // The files are added next to their folder, because a folder watch reports entries that appear
  // or vanish, while a file watch reports changed contents. A file that does not exist cannot be
  // watched and is skipped.
  for (THexEditor* v : {FileHexEditor, DeviceHexEditor})
    if (v->HasFile() && QFileInfo::exists(v->FileName())) FWatcher->addPath(v->FileName());
}

// Brings the whole window in line with the active view. It derives everything from current state,
// so callers need not say what has changed and an extra run does no harm.
void TfrmShowEeproms::IdleRefresh() {
  if (FClosed) return;
  lblFileTitle->setText(QStringLiteral("File Eeprom: ") + FileHexEditor->FileName());
  lblDeviceTitle->setText(QStringLiteral("Device Eeprom: ") + DeviceHexEditor->FileName());
  UpdateWatch();
  THexEditor* v = ActiveView();
  const bool data = v->DataSize() > 0;
  const bool readOnlyView = v->ReadOnlyView();
  StatusPanels[0]->setText(QStringLiteral("Pos: %1").arg(Trimmed(v->GetOffsetString(v->GetCursorPos()))));
  StatusPanels[1]->setText(QStringLiteral("Size: %1").arg(Trimmed(v->GetOffsetString(v->DataSize()))));
  StatusPanels[2]->setText(v->HasSelection() ? QStringLiteral("Sel: %1-%2")
                                                   .arg(Trimmed(v->GetOffsetString(v->SelStart())),
                                                        Trimmed(v->GetOffsetString(v->SelEnd())))
                                             : QString());
  StatusPanels[3]->setText(v->Modified() ? QStringLiteral("*") : QStringLiteral(" "));
  StatusPanels[4]->setText(v->ReadOnlyFile() ? QStringLiteral("R") : QStringLiteral(" "));
  StatusPanels[5]->setText(v->InsertMode() ? QStringLiteral("INS") : QStringLiteral("OVW"));
  StatusPanels[6]->setText(v->TranslationName());
  // With an owner the images go to a callback, so a changed and editable view is enough. Without
  // one, Save also needs a file that can be written.
  if (HasOwner())
    acFileSave->setEnabled(v->Modified() && !readOnlyView);
  else
    acFileSave->setEnabled(v->HasFile() && v->Modified() && !readOnlyView && !v->ReadOnlyFile());
  acFileSaveAs->setEnabled(data && !readOnlyView);
  acFilePrint->setEnabled(data);
  acEditUndo->setEnabled(v->CanUndo());
  acEditUndo->setText(v->CanUndo() ? QStringLiteral("Undo: %1").arg(v->UndoDescription()) : QStringLiteral("Undo"));
  acEditRedo->setEnabled(v->CanRedo());
  acEditCut->setEnabled(v->CanCut());
  acEditCopy->setEnabled(v->CanCopy());
  acEditPaste->setEnabled(v->CanPaste());
  acEditInsertNibble->setEnabled(!readOnlyView);
  acEditDeleteNibble->setEnabled(data && !readOnlyView);
  acEditReplace->setEnabled(data && !readOnlyView);
  acEditSelectAll->setEnabled(data);
  acEditFind->setEnabled(data);
  // Repeating a search needs a pattern left by an earlier Find.
  acEditFindNext->setEnabled(data && !FFindRec.StrData.empty());
  const QString format = v->OffsetFormat();
  // A format typed by the user equals none of the three constants, and then none of the three
  // entries is the current one.
  acViewOffsetHex->setChecked(format == QLatin1String(controls::kOffsetFormatHex));
  acViewOffsetDec->setChecked(format == QLatin1String(controls::kOffsetFormatDecimal));
  acViewOffsetOct->setChecked(format == QLatin1String(controls::kOffsetFormatOctal));
  acViewBytesPerRow->setText(v->AutoBytesPerRow() ? QStringLiteral("Bytes Per Row: AUTO (%1)").arg(v->BytesPerRow())
                                                  : QStringLiteral("Bytes Per Row: %1").arg(v->BytesPerRow()));
  acViewBytesPerColumn->setText(QStringLiteral("Bytes Per Column: %1").arg(v->BytesPerColumn()));
  acViewBytesPerUnit->setText(QStringLiteral("Bytes Per Unit: %1").arg(v->BytesPerUnit()));
  acViewBytesPerBlock->setText(QStringLiteral("Bytes Per Block: %1").arg(v->BytesPerBlock()));
  acViewReadOnlyView->setChecked(readOnlyView);
  UpdateByteEdits();
}

// ---------------------------------------------------------------------------------------
// Messages

void TfrmShowEeproms::ShowError(const std::string& Text) {
  foundation::AppMessageBox(Text, "Error", foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
}

void TfrmShowEeproms::ShowInfo(const std::string& Text) {
  foundation::AppMessageBox(Text, "Information", foundation::TMsgDlgType::mtInformation, {foundation::TMsgDlgBtn::mbOK});
}

// ---------------------------------------------------------------------------------------
// Files and the owner's images

bool TfrmShowEeproms::SaveView(THexEditor& View, const QString& Title, bool AskName) {
  QString name = View.FileName();
  // The current name is used without asking only for a changed view whose file can be written.
  // Otherwise, or when AskName is set, the user chooses a name.
  if (!View.Modified() || !View.HasFile() || View.ReadOnlyFile() || AskName) {
    name = QFileDialog::getSaveFileName(this, Title, name, QStringLiteral("All Files (*.*)"));
    if (name.isEmpty()) return false;
  }
  try {
    View.SaveToFile(name);
    return true;
  } catch (const std::exception& e) {
    StatusPanels[7]->setText(QStringLiteral("-"));
    // After a failed write the contents are still unsaved, so the view is marked as changed and
    // Save stays on offer.
    View.SetModified(true);
    ShowError(e.what());
    return false;
  }
}

// With an owner both images are handed over together even if just one was changed, and without a
// callback the changed marks stay as they are. Without an owner each changed view is saved to its
// own file.
void TfrmShowEeproms::FileSave() {
  if (HasOwner()) {
    if (!FileHexEditor->Modified() && !DeviceHexEditor->Modified()) return;
    if (!OnSaveEeproms) return;
    SaveBookmarks(*FileHexEditor);
    SaveBookmarks(*DeviceHexEditor);
    // These streams end with this block, so the callback has to finish with them before it
    // returns.
    foundation::TMemoryStream file(FileHexEditor->Data());
    foundation::TMemoryStream device(DeviceHexEditor->Data());
    OnSaveEeproms(this, Setup().ObjectRef, Setup().GuidRef, file, device);
    FileHexEditor->SetModified(false);
    DeviceHexEditor->SetModified(false);
    ScheduleRefresh();
    return;
  }
  if (FileHexEditor->Modified()) SaveView(*FileHexEditor, QStringLiteral("Save File Eeprom as..."), false);
  if (DeviceHexEditor->Modified()) SaveView(*DeviceHexEditor, QStringLiteral("Save Device Eeprom as..."), false);
}

// A cancelled or failed save of the file image ends the command before the device image is asked
// for.
void TfrmShowEeproms::FileSaveAs() {
  if (SaveView(*FileHexEditor, QStringLiteral("Save File Eeprom as..."), true))
    SaveView(*DeviceHexEditor, QStringLiteral("Save Device Eeprom as..."), true);
}

void TfrmShowEeproms::SaveDefaultToFile() {
  if (!HasOwner() || !OnSaveEepromsDefaultToFile) return;
  foundation::TMemoryStream device(DeviceHexEditor->Data());
  // The callback gets a file image of zero bytes, as long as the device image, and not the
  // contents of the file view. A device image of 2048 bytes goes with 2048 zeros.
  foundation::TMemoryStream file(std::string(static_cast<size_t>(DeviceHexEditor->DataSize()), '\0'));
  OnSaveEepromsDefaultToFile(this, Setup().ObjectRef, Setup().GuidRef, file, device);
  FileHexEditor->SetModified(false);
  DeviceHexEditor->SetModified(false);
  ScheduleRefresh();
}

// Serves the Reload command and the quiet timer of the file watch. An owner is asked for fresh
// images; otherwise the views read their files again.
void TfrmShowEeproms::ReloadFiles() {
  if (HasOwner()) {
    if (!OnRefreshEeproms) return;
    foundation::TMemoryStream file, device;
    OnRefreshEeproms(this, Setup().ObjectRef, Setup().GuidRef, file, device);
    // A stream left empty by the callback means no new image for that side, so the view keeps what
    // it shows.
    if (file.Size() > 0) LoadKeepingPlace(*FileHexEditor, file.View());
    if (device.Size() > 0) LoadKeepingPlace(*DeviceHexEditor, device.View());
    FileHexEditor->SetModified(false);
    DeviceHexEditor->SetModified(false);
  } else {
    for (THexEditor* v : {FileHexEditor, DeviceHexEditor}) {
      // A file that is gone for the moment, for example while another program replaces it, leaves
      // the view as it is.
      if (!v->HasFile() || !QFileInfo::exists(v->FileName())) continue;
      const controls::THexViewPosition place = v->Position();
      // Here the bookmarks travel through the settings file: stored under the name before the load
      // and read back under the same name after it.
      SaveBookmarks(*v);
      if (v->LoadFromFile(v->FileName())) {
        v->SetPosition(place);
        RestoreBookmarks(*v);
      }
    }
  }
  if (gChanges && gChangesOwner == this) gChanges->UpdateLists();
  ScheduleRefresh();
}

// Answers whether the contents may be replaced: true for an unchanged view or after a successful
// save, false when the user cancels or the save fails.
bool TfrmShowEeproms::CloseViewContent(THexEditor& View, const QString& Title) {
  if (View.Modified() && !SaveView(View, Title, false)) return false;
  return true;
}

bool TfrmShowEeproms::OpenView(THexEditor& View, const QString& Title) {
  // The title passed in also selects the caption of the save dialog, so the text here and the one
  // in FileOpen have to stay the same.
  if (!CloseViewContent(View, Title == QLatin1String("Open File Eeprom") ? QStringLiteral("Save File Eeprom as...")
                                                                          : QStringLiteral("Save Device Eeprom as...")))
    return false;
  // Has to come before LoadFromFile, as the bookmarks are stored under the name of the file that
  // is being left.
  SaveBookmarks(View);
  FOpenFilter = QStringLiteral("All Files (*.*)");
  QFileDialog dialog(this, Title, QString(), FOpenFilter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString name = dialog.selectedFiles().front();
  if (!View.LoadFromFile(name)) {
    ShowError("Cannot open " + name.toStdString());
    return false;
  }
  RestoreBookmarks(View);
  ScheduleRefresh();
  return true;
}

// The device file is asked for only after the file image has been opened.
void TfrmShowEeproms::FileOpen() {
  if (OpenView(*FileHexEditor, QStringLiteral("Open File Eeprom")))
    OpenView(*DeviceHexEditor, QStringLiteral("Open Device Eeprom"));
}

void TfrmShowEeproms::FileNew() {
  for (THexEditor* v : {FileHexEditor, DeviceHexEditor}) {
    if (!CloseViewContent(*v, v == FileHexEditor ? QStringLiteral("Save File Eeprom as...")
                                                 : QStringLiteral("Save Device Eeprom as...")))
      continue;
    SaveBookmarks(*v);
    v->Clear();
  }
  int size = 65536;
  int fill = 0;
  // The size starts at 65536, runs from 16 to the largest image size in steps of 1024, and the
  // dialog also asks for the fill byte.
  if (!InputNumber(this, "Eeprom size in bytes", size, 16, static_cast<int>(kMaxEepromImageSize), fill, true, 1024))
    return;
  std::vector<uint8_t> image;
  try {
    // The vector is allocated inside the try block, so a failed allocation ends as a message, just
    // like an error from FillBlock. Both views then receive the same image.
    image.assign(static_cast<size_t>(size), 0);
    FillBlock(image, 0, size, static_cast<uint8_t>(fill));
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  FileHexEditor->LoadFromData(bytes);
  DeviceHexEditor->LoadFromData(bytes);
  ScheduleRefresh();
}

void TfrmShowEeproms::LoadDefaultFromCsv() {
  SaveBookmarks(*DeviceHexEditor);
  FOpenFilter = QStringLiteral("csv Files (*.csv)");
  const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), FOpenFilter);
  if (!name.isEmpty()) ImportCsvFile(name);
}

// Loads a CSV image into the device view. The bookmarks are taken beforehand and put back whether
// or not the import succeeds.
void TfrmShowEeproms::ImportCsvFile(const QString& FileName) {
  const QString bookmarks = DeviceHexEditor->BookmarksText();
  try {
    std::ifstream in(FileName.toStdString(), std::ios::binary);
    // Thrown inside the try block so that a file that cannot be opened is reported in the same way
    // as text that cannot be parsed.
    if (!in) throw TEepromViewerError("Cannot open file \"" + FileName.toStdString() + "\".");
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<std::vector<uint8_t>> image = ImportCsvText(text.str());
    // Without a result the view keeps its contents. After a load the view is marked as changed,
    // because the imported bytes have not been saved yet.
    if (image) {
      DeviceHexEditor->LoadFromData(std::string_view(reinterpret_cast<const char*>(image->data()), image->size()));
      DeviceHexEditor->SetModified(true);
    }
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  DeviceHexEditor->SetBookmarksText(bookmarks);
  StatusPanels[7]->setText(QStringLiteral("-"));
  ScheduleRefresh();
}

// ---------------------------------------------------------------------------------------
// Find, replace, go to

void TfrmShowEeproms::Find() {
  if (!ShowFindDialog(this, FFindRec)) return;
  // Hex digits are turned into bytes with the nibble order of the active view; a text search keeps
  // StrData as the dialog left it. Digits that yield no bytes end the command without a search.
  if (!FFindRec.BoolFindText) FFindRec.StrData = controls::HexDigitsToBytes(FFindRec.StrText, ActiveView()->SwapNibbles());
  if (FFindRec.StrData.empty()) return;
  // Set at once, as the idle refresh that would do it runs only later.
  acEditFindNext->setEnabled(true);
  FindNext();
}

void TfrmShowEeproms::FindNext() {
  if (FFindRec.StrData.empty()) return;
  THexEditor* v = ActiveView();
  int64_t start = std::max<int64_t>(v->GetCursorPos(), 0);
  // The search starts at the cursor, where a single selected byte would match itself again and
  // again. With that byte at 16 the search starts at 17.
  if (FFindRec.StrData.size() == 1 && v->SelCount() == 1) ++start;
  int64_t found = -1;
  std::string pattern;
  if (start < v->DataSize()) {
    // A text search goes through the view's character translation; a data search is
    // already bytes.
    pattern = FFindRec.BoolFindText ? v->PrepareFindReplaceData(QString::fromStdString(FFindRec.StrData), true)
                                    : FFindRec.StrData;
    // A match has to cover whole units: with 2 bytes per unit a pattern of 3 bytes leaves a
    // remainder of 1 and is refused.
    if (pattern.size() % static_cast<size_t>(v->BytesPerUnit()) != 0) {
      ShowError("Size of data to search for must be a multiple of Bytes per unit");
      return;
    }
    found = v->Find(pattern, start, -1, FFindRec.BoolIgnoreCase);
  }
  if (found < 0) {
    ShowInfo("No match found.");
    return;
  }
  // The end of a selection is inclusive, hence the 1 taken off: 4 bytes found at 32 select 32 to
  // 35.
  v->SetSelection(found, found + static_cast<int64_t>(pattern.size()) - 1);
}

void TfrmShowEeproms::Replace() {
  if (!ShowReplaceDialog(this, FReplaceRec)) return;
  RunReplace();
}

// Runs the replacement described by FReplaceRec in the active view, without showing the dialog.
// True means that at least one place was replaced; a bad pattern size or no match gives a message
// and false.
bool TfrmShowEeproms::RunReplace() {
  THexEditor* v = ActiveView();
  FReplacing = true;
  // The destructor clears the progress panel and FReplacing on each way out, exceptions included.
  // A flag left set would stop SyncViews for good.
  struct TEnd {
    TfrmShowEeproms* W;
    ~TEnd() {
      W->StatusPanels[7]->setText(QStringLiteral("-"));
      W->FReplacing = false;
    }
  } end{this};
  TReplaceRec& r = FReplaceRec;
  if (!r.BoolFindText) r.StrDataToFind = controls::HexDigitsToBytes(r.StrTextToFind, v->SwapNibbles());
  if (!r.BoolReplaceText && !r.StrTextToReplace.empty())
    r.StrDataToReplace = controls::HexDigitsToBytes(r.StrTextToReplace, v->SwapNibbles());
  const std::string find =
      r.BoolFindText ? v->PrepareFindReplaceData(QString::fromStdString(r.StrDataToFind), true) : r.StrDataToFind;
  // An empty replacement text gives an empty string directly, because StrDataToReplace may still
  // hold bytes from an earlier run of the same record.
  const std::string replacement = r.BoolReplaceText
                                      ? v->PrepareFindReplaceData(QString::fromStdString(r.StrDataToReplace), true)
                                      : (r.StrTextToReplace.empty() ? std::string() : r.StrDataToReplace);
  // Replacing everything begins at offset 0, a single replacement at the cursor.
  const int64_t start = r.BoolReplaceAll ? 0 : std::max<int64_t>(v->GetCursorPos(), 0);
  const auto unit = static_cast<size_t>(v->BytesPerUnit());
  if (find.size() % unit != 0) {
    ShowError("Size of data to search for must be a multiple of Bytes per unit");
    return false;
  }
  if (replacement.size() % unit != 0) {
    ShowError("Size of replacement data must be a multiple of Bytes per unit");
    return false;
  }
  int64_t count = 0;
  // An empty pattern counts as no match, so it ends in the message below instead of a search.
  if (find.empty()) {
    count = 0;
  } else if (r.BoolReplaceAll) {
    count = v->ReplaceAll(find, replacement, start, r.BoolIgnoreCase, [this, v](int64_t Offset) {
      // The divisor is at least 1, in case the data shrinks to nothing. Offset 512 in 2048 bytes
      // shows 25.
      const int64_t size = std::max<int64_t>(v->DataSize(), 1);
      StatusPanels[7]->setText(QString::number(std::lround(static_cast<double>(Offset) / static_cast<double>(size) * 100)));
      statusBar()->repaint();
      QApplication::processEvents();
    });
  } else {
    const int64_t at = v->Find(find, start, -1, r.BoolIgnoreCase);
    if (at >= 0) {
      v->SetSelection(at, at + static_cast<int64_t>(find.size()) - 1);
      // The match is selected first because ReplaceSelection works on the selection. It is counted
      // only if the view accepts the change.
      if (v->ReplaceSelection(replacement)) count = 1;
    }
  }
  if (count == 0) {
    ShowError("No match found.");
    return false;
  }
  if (r.BoolReplaceAll) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld replacemets.", static_cast<long long>(count));
    ShowInfo(text);
  }
  ScheduleRefresh();
  return true;
}

void TfrmShowEeproms::Goto() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Goto"), QStringLiteral("[-|+|!]<Amount>"),
                                             QLineEdit::Normal, FGoto, &ok);
  if (!ok) return;
  // Kept as the suggestion for next time, but only when the dialog was confirmed.
  FGoto = text;
  GotoText(text);
}

// GotoPosition works out the target from the text, the cursor and the data size. No result leaves
// the cursor where it is, and text it rejects is shown as an error.
void TfrmShowEeproms::GotoText(const QString& Text) {
  THexEditor* v = ActiveView();
  try {
    const std::optional<int64_t> at = GotoPosition(Text.toStdString(), v->GetCursorPos(), v->DataSize());
    if (at) v->SetCursorPos(*at);
  } catch (const TEepromViewerError& e) {
    ShowError(e.what());
  }
}

// ---------------------------------------------------------------------------------------
// Differences, layout, options, printing

TfrmChanges* TfrmShowEeproms::ChangesWindow() const { return gChangesOwner == this ? gChanges.data() : nullptr; }

// Creates the differences window on first use and afterwards brings the existing one forward with
// fresh lists. The window stays tied to the viewer that created it, since its two callbacks hold
// that viewer.
void TfrmShowEeproms::ShowChanges() {
  if (!gChanges) {
    gChanges = new TfrmChanges(
        this,
        [this](TDifferenceSide& File, TDifferenceSide& Device) {
          auto side = [](const THexEditor& V, TDifferenceSide& S) {
            const std::string_view d = V.Data();
            // Refers to the view's own bytes without copying them, so the side holds good only
            // until the view's data changes. The callback fills both sides afresh when the window
            // asks.
            S.Data = {reinterpret_cast<const uint8_t*>(d.data()), d.size()};
            S.SwapNibbles = V.SwapNibbles();
            // The view hands out its loaded bytes one at a time, so they are gathered in
            // LoadedCopy. Loaded takes them after the loop, when the copy has its final size and
            // contents.
            S.LoadedCopy.resize(static_cast<size_t>(V.LoadedSize()));
            for (size_t i = 0; i < S.LoadedCopy.size(); ++i)
              S.LoadedCopy[i] = V.LoadedByte(static_cast<int64_t>(i)).value_or(0);
            S.Loaded = S.LoadedCopy;
          };
          side(*FileHexEditor, File);
          side(*DeviceHexEditor, Device);
        },
        [this](bool FileSide, int64_t Offset) { (FileSide ? FileHexEditor : DeviceHexEditor)->SetCursorPos(Offset); });
    gChangesOwner = this;
    const QRect main = geometry();
    // Centres the window over the viewer when it is created, and not later, so a place chosen by
    // the user is kept. With the centre at 500, 400 and a size of 300 by 200 it goes to 350, 300.
    gChanges->move(main.center() - QPoint(gChanges->width() / 2, gChanges->height() / 2));
  }
  gChanges->UpdateLists();
  gChanges->show();
  gChanges->raise();
}

// Offsets and ruler change together and in both views, so the numbers along both edges use the
// same base.
void TfrmShowEeproms::SetOffsetFormat(const QString& Format, int RulerBase) {
  for (THexEditor* v : {FileHexEditor, DeviceHexEditor}) {
    v->SetOffsetFormat(Format);
    v->SetRulerNumberBase(RulerBase);
  }
  ScheduleRefresh();
}

void TfrmShowEeproms::EditOffsetFormat() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Change Offset Format"),
                                             QStringLiteral("[r|c|Units%][-|Width!]<Base>:[Prefix]|[Suffix]"),
                                             QLineEdit::Normal, FileHexEditor->OffsetFormat(), &ok);
  if (!ok) return;
  FileHexEditor->SetOffsetFormat(text);
  // The device view takes the format the file view reports after the change, not the typed text,
  // so both agree even if the file view did not take the text as it stood.
  DeviceHexEditor->SetOffsetFormat(FileHexEditor->OffsetFormat());
  ScheduleRefresh();
}

// Common path of the layout commands: the dialog starts from the file view's value and the answer
// goes to both views, which keeps them comparable side by side. Cancelling changes neither. The
// second number belongs to the fill byte, which is hidden here.
void TfrmShowEeproms::ChangeLayout(const char* Caption, int Min, int Max, int Current,
                                   const std::function<void(THexEditor&, int)>& Apply) {
  int value = Current;
  int unused = 0;
  if (!InputNumber(this, Caption, value, Min, Max, unused, false, 1)) return;
  Apply(*FileHexEditor, value);
  Apply(*DeviceHexEditor, value);
  ScheduleRefresh();
}

void TfrmShowEeproms::ChangeBytesPerRow() {
  // 0 stands for automatic width in both directions: it is shown when that mode is on, and
  // entering it turns the mode on. Another number turns the mode off before the fixed count is
  // set.
  ChangeLayout("Change Bytes per row (0=AUTO)", 0, 255,
               FileHexEditor->AutoBytesPerRow() ? 0 : FileHexEditor->BytesPerRow(), [](THexEditor& V, int Value) {
                 if (Value == 0) {
                   V.SetAutoBytesPerRow(true);
                 } else {
                   V.SetAutoBytesPerRow(false);
                   V.SetBytesPerRow(Value);
                 }
               });
}

void TfrmShowEeproms::ChangeBytesPerColumn() {
  ChangeLayout("Change Bytes per column", 1, 255, FileHexEditor->BytesPerColumn(),
               [](THexEditor& V, int Value) { V.SetBytesPerColumn(Value); });
}

// The unit chosen here also limits searching and replacing, whose data must be a multiple of it.
void TfrmShowEeproms::ChangeBytesPerUnit() {
  ChangeLayout("Change Bytes per unit", 1, 8, FileHexEditor->BytesPerUnit(),
               [](THexEditor& V, int Value) { V.SetBytesPerUnit(Value); });
}

void TfrmShowEeproms::ChangeBytesPerBlock() {
  // A block can be no longer than the current row: with 16 bytes per row the range is 0 to 16.
  ChangeLayout("Change Bytes per block", 0, FileHexEditor->BytesPerRow(), FileHexEditor->BytesPerBlock(),
               [](THexEditor& V, int Value) { V.SetBytesPerBlock(Value); });
}

void TfrmShowEeproms::ToggleReadOnlyView() {
  // The file view only: the device view stays editable as the editor of a default image.
  FileHexEditor->SetReadOnlyView(!FileHexEditor->ReadOnlyView());
  ScheduleRefresh();
}

void TfrmShowEeproms::ApplySettings(const QString& Settings) {
  FileHexEditor->SetSettingsText(Settings);
  DeviceHexEditor->SetSettingsText(Settings);
  ScheduleRefresh();
}

// The options start from the file view's settings and go to both views when confirmed, so settings
// that differed in the device view are replaced.
void TfrmShowEeproms::EditOptions() {
  QString settings = FileHexEditor->SettingsText();
  if (ShowOptions(this, settings)) ApplySettings(settings);
}

// Opens a print window for each image, the file first, and passes the setup action along so that
// it can be offered there too.
void TfrmShowEeproms::Print() {
  ShowPrintWindow(this, *FileHexEditor, acFilePrintSetup);
  ShowPrintWindow(this, *DeviceHexEditor, acFilePrintSetup);
}

}  // namespace forms::site_tools
