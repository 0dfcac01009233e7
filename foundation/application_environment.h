// Where everything lives, worked out before any window exists: the installation file
// "Data.cfg" with the installation GUID, the folder record ApplicationEnvironment, the
// folder tree, the database settings, the per-user configuration file and the
// start-flags file with its NormalExit flag.
//
// Folders on this system: the all-users documents folder is the installation data folder
// (HRVS_DATA_DIR, else share/hrvs7 beside the program's bin folder, see
// InstallationDataFolder); the user's documents folder is the user's XDG documents
// folder. "Data.cfg" (written by the installer) lies in the installation data folder, and
// so do "Help" and "DefData", which belong to the installation rather than to the folder
// of the executable. The start-flags file is written at run time and so lies in the
// writable installation data folder too, never beside the executable.
#pragma once

#include <memory>
#include <string>

#include "platform/guid.h"

namespace foundation {

class TMemIniStream;
class TMemoryStream;

inline constexpr const char* kDataFileName = "Data.cfg";
inline constexpr const char* kDataFileSection = "DIRECTORY";
inline constexpr const char* kDataFileGUIDKey = "GUID";
// Optional setting of the database password in "Data.cfg" (section "DATABASE").
inline constexpr const char* kDatabaseSection = "DATABASE";
inline constexpr const char* kSessionPasswordKey = "SessionPassword";
inline constexpr const char* kDefaultSessionPassword = "{7A1C9E02-5B3F-4D86-9E21-C0F4A8B6D713}";
inline constexpr const char* kDatabaseAliasName = "{775BE354-DC43-7DCA-EB29-87612A4D739F}";
// The administrator's first user name and password, set by the installer in "Data.cfg"
// (section "ADMIN"); the program has no built-in password.
inline constexpr const char* kAdminSection = "ADMIN";
inline constexpr const char* kAdminDefaultUserNameKey = "DefaultUserName";
inline constexpr const char* kAdminDefaultPasswordKey = "DefaultPassword";
// Set to 1 beside a password drawn at random for this installation (`DrawAdminPassword`):
// such a password is known to nobody else and may log in from the central station.
inline constexpr const char* kAdminPasswordDrawnKey = "DefaultPasswordDrawn";
// The administrator password older installers wrote: known to everybody, it never logs in
// from the central station, whatever "Data.cfg" says of it.
inline constexpr const char* kWellKnownAdminPassword = "7731";
inline constexpr const char* kStartFlagsFile = "HalvionReceiver";
inline constexpr const char* kConfigFileExtension = ".hvxrconfig";

// Texts of the start-up failures (TranslateConst numbers and English wording).
inline constexpr int kTextConfigurationMissing = 351;
inline constexpr const char* kConfigurationMissingText =
    "A configuration file is missing or is corrupted. Please re-install application.";
inline constexpr int kTextStructureFailed = 352;
inline constexpr const char* kStructureFailedText = "Failed to create application structure. Program will stop.";
inline constexpr int kTextProgramCaption = 113;
inline constexpr int kTextOk = 33;

// The installation file "Data.cfg" (an INI file, [DIRECTORY] GUID={...}).
class TDataFile {
 public:
  // A new random GUID; FileName is Path with a trailing delimiter followed by "Data.cfg".
  explicit TDataFile(const std::string& Path);
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // False when the file did not exist at creation, has no "DIRECTORY" section, no or an
  // empty "GUID", or a GUID text that does not parse; every error answers false.
  bool Load();
  // Writes "GUID" into "DIRECTORY" and the file to disk; false on any error.
  bool Save();

  const platform::Guid& GUID() const { return FGUID; }
  void SetGUID(const platform::Guid& Value);
  const std::string& GUIDStr() const { return FGUIDStr; }
  // Stores the text, then parses it; a malformed text raises EConvertError.
  void SetGUIDStr(const std::string& Value);
  const std::string& FileName() const { return FFileName; }
  bool FileDoesExist() const { return FFileDoesExist; }

 private:
  void OpenIniFile();

  platform::Guid FGUID;
  std::string FGUIDStr;
  std::string FFileName;
  bool FFileDoesExist = false;
  std::unique_ptr<TMemoryStream> FStream;
  std::unique_ptr<TMemIniStream> FIniFile;
};

// The program's folders and database settings; every folder ends with '/'.
struct TNewStructure {
  int Port = 0;
  std::string AliasName;
  std::string AliasPath;
  std::string ApplicationFileName;
  std::string GUID;
  std::string FolderDocuments;
  std::string FolderUserDocuments;
  std::string FolderExe;
  std::string FolderExeHelp;
  std::string FolderExeDefData;
  std::string FolderDoc;
  std::string FolderUserHalvion;
  std::string FolderUserDoc;
  std::string FolderDocGUID;
  std::string FolderUserDocGUID;
  std::string FolderDocGUIDData;
  std::string FolderDocGUIDDBServer;
  std::string FolderDocGUIDDefData;
  std::string FolderDocGUIDIni;
  std::string FolderUserDocGUIDIni;
  std::string FolderDocCommon;
  std::string FolderDocGUIDImages;
  std::string ServerName;
  std::string SessionUserName;
  // The database password: the "SessionPassword" setting of "Data.cfg", else the
  // default. Never written to a log or shown.
  std::string SessionPassword;
  bool RemoteSessionEnabled = false;
  int LocalPort = 0;
  std::string LocalAliasName;
  std::string LocalServerName;
};

extern TNewStructure ApplicationEnvironment;
// The per-user configuration file of this run (empty before the start-up and after it ends).
extern std::string UserConfigFileName;

// The installation data folder with a trailing '/'.
std::string InstallationFolder();

// Fills ApplicationEnvironment for the program file name: the installation data folder
// as the all-users documents folder, the XDG documents folder as the user's. Answers what
// TDataFile::Load answered (a fresh random GUID is used when it failed).
bool InitApplicationPaths(const std::string& ProgramFileName);
// The same with the two documents folders given (each with or without a trailing '/').
bool InitApplicationPaths(const std::string& ProgramFileName, const std::string& DocumentsFolder,
                          const std::string& UserDocumentsFolder);
// Creates the folder tree, stopping at the first folder that cannot be made; false then.
bool CreateApplicationStructure();
// Sets the database fields of ApplicationEnvironment; answers true.
bool InitDatabaseCredentials();
// FolderDoc + GUID + "_" + the user name in upper case + ".hvxrconfig".
std::string UserConfigFileNameFor(const std::string& UserName);
// Creates the per-user configuration file when it does not exist (an existing one is left
// as it is) and answers its name. Raises Exception when it cannot be written.
std::string CreateUserConfigFile(const std::string& UserName);

// "Ini/HalvionReceiver.hvxrconfig" under the installation data folder.
std::string StartFlagsFileName();
// Writes "NormalExit" in "Closing" of the start-flags file, creating its "Ini" folder when
// missing. Raises Exception when the file cannot be written.
void WriteNormalExitFlag(bool Value);
// The stored flag; false when the key or the file is missing.
bool ReadNormalExitFlag();

// The first IPv4 address of the local host name in dotted form; "127.0.0.1" when the
// name cannot be resolved or has no IPv4 address.
std::string GetLocalIPAddress();
// The name of the user running the program (at most 252 characters).
std::string GetWindowsUserName();

// What an installer does: creates the folder and, when it holds no "Data.cfg", writes
// one with a new installation GUID. False when the file is missing and cannot be written.
bool CreateDataCfgIfMissing(const std::string& Folder);
// What an installer does for the administrator: writes "DefaultUserName" and
// "DefaultPassword" into "ADMIN" of the folder's "Data.cfg" when the file lacks them (other
// keys are kept). The file then holds a password: it is written with mode 0600. False when
// the file cannot be read or written.
bool WriteAdminDefaultsIfMissing(const std::string& Folder, const std::string& UserName,
                                 const std::string& Password);
// The administrator's defaults from the folder's "Data.cfg"; false (both empty) when the
// file or either key is missing or empty.
// PasswordDrawn, when given, tells whether the password was drawn for this installation.
bool ReadAdminDefaults(const std::string& Folder, std::string& UserName, std::string& Password,
                       bool* PasswordDrawn = nullptr);
// A new administrator password of 10 characters from a cryptographic source, of letters and
// digits that cannot be mistaken for one another.
std::string DrawAdminPassword();
// What an installer does without a display: writes UserName and a password drawn for this
// installation (marked as drawn) into "ADMIN" of the folder's "Data.cfg" when the file lacks
// a password; Drawn is then that password, else empty (an existing password is kept). The
// file is written with mode 0600. False when it cannot be read or written.
bool WriteDrawnAdminDefaultsIfMissing(const std::string& Folder, const std::string& UserName, std::string& Drawn);

// The environment start-up, in its order: paths (message 351 and stop when "Data.cfg" is
// missing or unusable), folder tree (message 352 and stop), database settings, per-user
// configuration file, then the single-running-copy claim (ClaimSingleInstanceOrHalt: a
// second copy notifies the first, says why on standard error and ends with exit status 1).
// The messages go through AppMessageBox; stopping ends the process with exit status 1. An
// empty program file name stands for the running program.
void LoadApplicationPathsOrHalt(const std::string& ProgramFileName);
void CreateApplicationStructureOrHalt();
void InitApplicationEnvironment(const std::string& ProgramFileName);
// End of the program: the record's texts and the per-user file name are released.
void FreeApplicationEnvironment();

}  // namespace foundation
