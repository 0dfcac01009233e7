// TfrmShowEeproms ("Eeprom Viewer"): the installer's byte-level window on the EEPROM images
// of one panel or one bus module, the file image on the left and the device image (also the
// editor of a default image) on the right. It edits bytes, finds and replaces, goes to
// offsets, compares the two images, prints them, builds a default image from a CSV file and
// hands the images back to the site manager, which writes them into the panel's or module's
// image store. Without an account it works stand-alone on two files.
//
// A top-level window with its own taskbar button; it frees itself when closed and tells its
// host first, so no reload reaches a closed window. Closing never asks about unsaved edits.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "forms/site_tools/eeprom_viewer_rules.h"
#include "sites/manager/tool_windows.h"

class QAction;
class QActionGroup;
class QFileSystemWatcher;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;

namespace controls {
class THexEditor;
class THexByteEdit;
}  // namespace controls

namespace forms::site_tools {

class TfrmChanges;
class TfrmShowEeproms;

// The three outgoing calls; the streams as the command describes them.
using TMPOnEepromsEvent =
    std::function<void(TfrmShowEeproms* Sender, const sites::TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                       foundation::TStream& FileMS, foundation::TStream& DeviceMS)>;

class TfrmShowEeproms : public QMainWindow, public sites::IEepromViewer {
  Q_OBJECT
 public:
  // Host: told when the window closes (null: nobody). SettingsFolder: where
  // "EepromViewer.hvxrconfig" lives (the per-user settings folder by default).
  explicit TfrmShowEeproms(sites::IEepromViewerHost* Host = nullptr);
  TfrmShowEeproms(sites::IEepromViewerHost* Host, const std::string& SettingsFolder);
  ~TfrmShowEeproms() override;

  // ---- sites::IEepromViewer
  std::string Caption() const override { return "Eeprom Viewer"; }
  void SetCaption(const std::string& Caption) override;
  void ReloadEeproms(const platform::Guid& Guid, foundation::TStream& FileMS, foundation::TStream& DeviceMS) override;
  void Show() override;
  // Shows the window modally and returns when it closes (it then goes as a closed window
  // goes). Meanwhile it belongs to Owner (else the active window): no taskbar button of its
  // own, never kept above other windows.
  void ShowModal(QWidget* Owner = nullptr);

  // Whether an account owns the window (else it works on files only).
  bool HasOwner() const;

  TMPOnEepromsEvent OnSaveEeproms;
  TMPOnEepromsEvent OnRefreshEeproms;
  TMPOnEepromsEvent OnSaveEepromsDefaultToFile;

  // ---- commands (the actions run these; the dialogs they show are modal)
  void FileNew();
  void FileOpen();
  void FileSave();
  void FileSaveAs();
  void SaveDefaultToFile();
  void LoadDefaultFromCsv();
  // The CSV import into the device view (after the open dialog).
  void ImportCsvFile(const QString& FileName);
  void Print();
  void Find();
  // Runs the recorded search on the active view.
  void FindNext();
  void Replace();
  // Replaces as the recorded request says; false when nothing was replaced.
  bool RunReplace();
  void Goto();
  // Moves the active view's cursor as a go-to text says (the error shown when unreadable).
  void GotoText(const QString& Text);
  void ReloadFiles();
  void ShowChanges();
  void SetOffsetFormat(const QString& Format, int RulerBase);
  void EditOffsetFormat();
  void ChangeBytesPerRow();
  void ChangeBytesPerColumn();
  void ChangeBytesPerUnit();
  void ChangeBytesPerBlock();
  void ToggleReadOnlyView();
  void EditOptions();
  // Applies a settings text to both views.
  void ApplySettings(const QString& Settings);

  // The view the Edit commands act on: the focused one, else the one that had it last.
  controls::THexEditor* ActiveView() const;
  // The idle refresh: titles, folder watch, status bar, command states.
  void IdleRefresh();
  // The differences window when this viewer opened it.
  TfrmChanges* ChangesWindow() const;
  QString MonitoredFolder() const;

  TFindRec& FindRec() { return FFindRec; }
  TReplaceRec& ReplaceRec() { return FReplaceRec; }
  const std::string& SettingsFile() const;

  controls::THexEditor* FileHexEditor = nullptr;
  controls::THexEditor* DeviceHexEditor = nullptr;
  QLabel* lblFileTitle = nullptr;
  QLabel* lblDeviceTitle = nullptr;
  controls::THexByteEdit* edFileHex = nullptr;
  controls::THexByteEdit* edFileDec = nullptr;
  controls::THexByteEdit* edFileBin = nullptr;
  controls::THexByteEdit* edDeviceHex = nullptr;
  controls::THexByteEdit* edDeviceDec = nullptr;
  controls::THexByteEdit* edDeviceBin = nullptr;
  QFrame* barFile = nullptr;
  QFrame* barDevice = nullptr;
  QWidget* pnlFile = nullptr;
  QSplitter* Splitter = nullptr;
  QLabel* StatusPanels[9] = {};
  QToolButton* btnLoadCsv = nullptr;
  QToolButton* btnSaveDefault = nullptr;

  QAction* acFileNew = nullptr;
  QAction* acFileOpen = nullptr;
  QAction* acFileSave = nullptr;
  QAction* acFileSaveAs = nullptr;
  QAction* ActFileSaveDefaultToFile = nullptr;
  QAction* ActFileLoadDefaultFromCSV = nullptr;
  QAction* acFilePrintSetup = nullptr;
  QAction* acFilePrint = nullptr;
  QAction* acFileExit = nullptr;
  QAction* acEditUndo = nullptr;
  QAction* acEditRedo = nullptr;
  QAction* acEditCut = nullptr;
  QAction* acEditCopy = nullptr;
  QAction* acEditPaste = nullptr;
  QAction* acEditInsertNibble = nullptr;
  QAction* acEditDeleteNibble = nullptr;
  QAction* acEditSelectAll = nullptr;
  QAction* acEditFind = nullptr;
  QAction* acEditFindNext = nullptr;
  QAction* acEditReplace = nullptr;
  QAction* acEditGoto = nullptr;
  QAction* AcReload = nullptr;
  QAction* AcViewChanges = nullptr;
  QAction* acViewOffsetHex = nullptr;
  QAction* acViewOffsetDec = nullptr;
  QAction* acViewOffsetOct = nullptr;
  QAction* acViewOffsetEditFormat = nullptr;
  QAction* acViewBytesPerRow = nullptr;
  QAction* acViewBytesPerColumn = nullptr;
  QAction* acViewBytesPerUnit = nullptr;
  QAction* acViewBytesPerBlock = nullptr;
  QAction* acViewReadOnlyView = nullptr;
  QAction* acViewOptions = nullptr;

 signals:
  // The window is closing (once).
  void Closed();

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildWindow();
  QWidget* BuildHeader(bool File);
  void BuildActions();
  void SetDesignSettings(controls::THexEditor& View, bool File);
  void LoadSettings();
  void SaveSettingsAtClose();
  void ScheduleRefresh();
  void SyncViews(controls::THexEditor* Source);
  void UpdateByteEdits();
  void WriteByteEdit(controls::THexEditor* View, int Value);
  // Loads Bytes into View keeping its place and bookmarks.
  void LoadKeepingPlace(controls::THexEditor& View, std::string_view Bytes);
  void SaveBookmarks(controls::THexEditor& View);
  void RestoreBookmarks(controls::THexEditor& View);
  bool SaveView(controls::THexEditor& View, const QString& Title, bool AskName);
  bool CloseViewContent(controls::THexEditor& View, const QString& Title);
  bool OpenView(controls::THexEditor& View, const QString& Title);
  void ChangeLayout(const char* Caption, int Min, int Max, int Current, const std::function<void(controls::THexEditor&, int)>& Apply);
  void UpdateWatch();
  void ShowError(const std::string& Text);
  void ShowInfo(const std::string& Text);
  void TellHostClosed();

  sites::IEepromViewerHost* FHost;
  std::unique_ptr<TEepromViewerIni> FIni;
  TFindRec FFindRec;
  TReplaceRec FReplaceRec;
  QString FGoto = QStringLiteral("+0x100");
  controls::THexEditor* FLastFocusedHexEditor = nullptr;
  bool FReplacing = false;
  bool FSyncing = false;
  bool FReloadLastFiles = true;
  bool FClosed = false;
  QString FOpenFilter = QStringLiteral("All Files (*.*)");
  QFileSystemWatcher* FWatcher = nullptr;
  QTimer* FWatchQuiet = nullptr;
  QTimer* FRefreshTimer = nullptr;
  QString FWatchedFolder;
};

}  // namespace forms::site_tools
