// Library-wide settings of the driver: they exist from the library's load to its unload,
// outside the driver object, and work with or without it.
#pragma once

#include <string>

#include "driver/exports/nrx840_defs.h"

namespace hvnet {

// Back to the state at load: log parameters zero, account-file path the default.
void ResetLibrarySettings();

// Memory log: Enable switches the driver's own lines on; both bytes go to each channel's
// library manager when that channel is configured.
void SetMemoryLogParameters(const TMemoryLogParameters& params);
TMemoryLogParameters MemoryLogParameters();
bool MemoryLogEnabled();

// File log of the channels: the parameters and the folder of the log files.
void SetFileLogSettings(const TFileLogParameters& params, std::string folder);
TFileLogParameters FileLogParameters();
std::string FileLogFolder();

// The account-file path as stored (UTF-8); empty or blank means the default.
void SetAccountFilePath(std::string path);
std::string StoredAccountFilePath();
// The folder of the host program's executable followed by "HVNET.acc".
std::string DefaultAccountFilePath();

}  // namespace hvnet

// The path of the account file: the stored path when it is not blank, else the default.
std::string GetAccountFilePath();
