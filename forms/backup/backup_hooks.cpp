/*
 * Supplies the real dialogs behind the backup windows' questions and keeps the one set of hooks in
 * use. Callers go through BackupHooks() at the moment they ask, so a replaced hook takes effect at
 * the next question.
 */
#include "forms/backup/backup_hooks.h"

#include <QFileDialog>

#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace forms {

namespace {

std::string ButtonCaption(foundation::TMsgDlgBtn Button) {
  switch (Button) {
    case foundation::TMsgDlgBtn::mbYes: return foundation::TranslateConst(21, "Yes");
    case foundation::TMsgDlgBtn::mbNo: return foundation::TranslateConst(22, "No");
    case foundation::TMsgDlgBtn::mbCancel: return foundation::TranslateConst(1733, "Cancel");
    // A button without a case of its own gets the "Ok" caption.
    default: return foundation::TranslateConst(33, "Ok");
  }
}

TBackupHooks RealBackupHooks() {
  TBackupHooks hooks;
  hooks.PickFolder = [](QWidget* Owner, const QString& Title, const QString& Start) {
    const QString folder = QFileDialog::getExistingDirectory(Owner, Title, Start);
    // A cancelled browser gives back the starting folder, so the caller cannot tell it from
    // choosing that same folder.
    return folder.isEmpty() ? Start : folder;
  };
  hooks.PickFile = [](QWidget* Owner, const QString& StartFolder, const QString& Filter,
                      const QString& DefaultSuffix) {
    QFileDialog dialog(Owner, QString(), StartFolder, Filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly);
    // The suffix is added to a typed name that has none.
    dialog.setDefaultSuffix(DefaultSuffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                    : QString();
  };
  hooks.MessageBox = [](QWidget* Owner, const std::string& Text, foundation::TMsgDlgType Type,
                        const std::vector<foundation::TMsgDlgBtn>& Buttons) {
    // The captions are built in the order of Buttons, one for each, because the two lists are
    // matched by position.
    std::vector<std::string> captions;
    for (const foundation::TMsgDlgBtn button : Buttons) captions.push_back(ButtonCaption(button));
    return foundation::AppMessageDlg(Owner, Text, foundation::TranslateConst(113, "HRVS-7"), Type, Buttons, captions);
  };
  return hooks;
}

}  // namespace

TBackupHooks& BackupHooks() {
  // The set is made at the first call and lives until the program ends. The reference returned is
  // to the set itself, so assigning to a member replaces that dialog for later callers.
  static TBackupHooks hooks = RealBackupHooks();
  return hooks;
}

// The whole set is overwritten in place, so references obtained earlier stay valid and see the
// real dialogs again.
void ResetBackupHooks() { BackupHooks() = RealBackupHooks(); }

void BackupInformation(QWidget* Owner, int32_t TextID, const char* English) {
  BackupHooks().MessageBox(Owner, foundation::TranslateConst(TextID, English), foundation::TMsgDlgType::mtInformation,
                           {foundation::TMsgDlgBtn::mbOK});
}

}  // namespace forms
