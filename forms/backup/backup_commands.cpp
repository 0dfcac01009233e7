/*
 * Joins the main window's backup menu and the data module's events to the backup windows.
 * ConnectBackupCommands is called once both exist and stores callbacks in each of them. A menu
 * choice then runs through the tag switch to the backup window, the import or the converter. An
 * import reports back through the main window's progress and completion hooks, while a restore
 * reports its conflicts through the data module.
 */
#include "forms/backup/backup_commands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include "forms/backup/backup_hooks.h"
#include "forms/backup/backup_restore_form.h"
#include "forms/backup/restore_conflicts_form.h"
#include "forms/import_overwrite_form.h"
#include "forms/import_progress_form.h"
#include "forms/main/events_form.h"
#include "foundation/application_environment.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"

namespace forms {

std::string ProgramFolder() {
  // The configured folder wins; when it is empty, Qt's folder of the running executable is used.
  const std::string& exe = foundation::ApplicationEnvironment.FolderExe;
  return exe.empty() ? QCoreApplication::applicationDirPath().toStdString() : exe;
}

bool StartConverter(QWidget* Owner, const std::string& Folder) {
  const QString folder = QString::fromStdString(Folder);
  const QFileInfo converter(folder + "/" + kConverterFileName);
  // A folder can also count as executable, so the file test is needed as well. The converter is
  // started detached and goes on running if this program ends.
  if (converter.isFile() && converter.isExecutable() &&
      QProcess::startDetached(converter.absoluteFilePath(), {}, folder))
    return true;
  BackupHooks().MessageBox(Owner, std::string("Unable to start ") + kConverterFileName + ".",
                           foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
  return false;
}

void ImportAccountsClick(TfrmEvents& Form, const std::function<int32_t(const char16_t*)>& Import) {
  const QString file = BackupHooks().PickFile(&Form, QString(), "HRVS-7 ACC files (*.acc)", "ACC");
  if (file.isEmpty()) return;
  const std::u16string name = file.toStdU16String();
  // The name is passed as a bare pointer into the local string, which lives until this function
  // returns. A negative result means the import was not started, and the progress window is then
  // left alone.
  const int32_t result = Import ? Import(name.c_str()) : Form.DataModule().ImportDriverAccounts(name.c_str());
  if (result < 0) {
    BackupHooks().MessageBox(&Form, foundation::TranslateConst(2140, "Unable to import the selected ACC file"),
                             foundation::TMsgDlgType::mtWarning, {foundation::TMsgDlgBtn::mbOK});
    return;
  }
  Form.FfrmImportProgress->Init();
  Form.FfrmImportProgress->show();
}

void ConnectBackupCommands(TfrmEvents& Form, receiver::TDMHalvionReceiver& DM) {
  // The callbacks keep this pointer, and the destroyed handler below uses it too, so the data
  // module must outlive the main window.
  receiver::TDMHalvionReceiver* dm = &DM;
  Form.OnBackupMenu = [dm](TfrmEvents& Sender, int Tag) {
    switch (Tag) {
      case bmBackup:
      case bmRestore:
      // These three tags double as page numbers: bmRestore is 1, which opens the second page,
      // Restore.
      case bmRecycleBin: ExecuteBackupRestore(&Sender, *dm, Tag); break;
      case bmImportACC: ImportAccountsClick(Sender); break;
      case bmConvertNRX840DB: StartConverter(&Sender, ProgramFolder()); break;
      default: break;
    }
  };
  Form.OnImportProgress = [](TfrmEvents& Sender, int32_t Percent) { Sender.FfrmImportProgress->SetProgress(Percent); };
  Form.OnImportSuccessfull = [](TfrmEvents& Sender, int32_t Count) {
    // The progress window is closed before the modal box, so it does not linger behind the result.
    Sender.FfrmImportProgress->close();
    BackupHooks().MessageBox(&Sender,
                             std::to_string(Count) + " " +
                                 foundation::TranslateConst(2139, "account(s) imported successfully"),
                             foundation::TMsgDlgType::mtInformation, {foundation::TMsgDlgBtn::mbOK});
  };
  InstallImportOverwriteHook(DM, &Form);
  // The data module's event may fire when the window is already gone; the guarded pointer then
  // passes null instead of a stale address.
  QPointer<TfrmEvents> form(&Form);
  DM.Events.OnAccountsRestored = [form](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccountList& SameNumber,
                                        receiver::THVXReceiverAccountList& MACInUse) {
    ShowAccountRestoreConflicts(form, SameNumber, MACInUse);
  };
  // QObject sends destroyed from its own destructor, when the TfrmEvents part no longer exists.
  // The handler therefore touches the data module alone and not the form.
  QObject::connect(&Form, &QObject::destroyed, [dm] {
    dm->Events.OnAccountsRestored = nullptr;
    dm->Events.AskImportOverwrite = nullptr;
  });
}

}  // namespace forms
