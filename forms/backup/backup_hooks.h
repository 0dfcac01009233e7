// The backup windows' questions to the operator: the folder browser, the file-open dialog
// and the message boxes. The windows ask through BackupHooks(); a test puts its answers in
// their place.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "foundation/app_message.h"

class QWidget;

namespace forms {

struct TBackupHooks {
  // The folder chosen in a browser opened at Start (Start itself when cancelled).
  std::function<QString(QWidget* Owner, const QString& Title, const QString& Start)> PickFolder;
  // The file chosen in an open dialog (empty when cancelled).
  std::function<QString(QWidget* Owner, const QString& StartFolder, const QString& Filter,
                        const QString& DefaultSuffix)>
      PickFile;
  // A message box with the program's caption: its answer (foundation::mrYes, ...).
  std::function<int(QWidget* Owner, const std::string& Text, foundation::TMsgDlgType Type,
                    const std::vector<foundation::TMsgDlgBtn>& Buttons)>
      MessageBox;
};

// The hooks in use (by default the real dialogs).
TBackupHooks& BackupHooks();
// Puts the real dialogs back.
void ResetBackupHooks();

// An information box (Ok) with a translated text.
void BackupInformation(QWidget* Owner, int32_t TextID, const char* English);

}  // namespace forms
