// The main window's backup menu: the backup window on the item's page, the account import
// of a driver account file, and the database converter; and the main window's part of an
// import (progress, completion, the duplicate question) and of an accounts restore (the
// conflicts window).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace receiver {
class TDMHalvionReceiver;
}

namespace forms {

class TfrmEvents;

// The backup menu's tags.
enum TBackupMenuTag : int { bmBackup = 0, bmRestore = 1, bmRecycleBin = 2, bmImportACC = 3, bmConvertNRX840DB = 4 };

// The converter started by the menu; no part of the system.
inline constexpr const char* kConverterFileName = "NRX840DBConvert";

// Sets the main window's backup hooks and the data module's import question and restore
// report; they are let go with the window.
void ConnectBackupCommands(TfrmEvents& Form, receiver::TDMHalvionReceiver& DM);

// The account import: a driver account file chosen in the open dialog, handed to the
// driver's import as UTF-16; its progress window shown. Import is the driver's export
// (the data module's ImportDriverAccounts when empty).
void ImportAccountsClick(TfrmEvents& Form, const std::function<int32_t(const char16_t*)>& Import = {});

// Starts the converter from ProgramFolder (no shell, working folder ProgramFolder) when it
// is there and executable; otherwise an error box names it. True when it was started.
bool StartConverter(QWidget* Owner, const std::string& ProgramFolder);
// The program's own folder.
std::string ProgramFolder();

}  // namespace forms
