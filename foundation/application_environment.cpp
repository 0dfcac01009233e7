/*
 * Works out the program's folders, its GUID and the database sign-in values at start-up, keeps
 * them in the global ApplicationEnvironment, and reads and writes the small INI files that belong
 * to them. InitApplicationEnvironment fixes the order: paths first, since the later steps build on
 * them, then the folders, the credentials, the user's configuration file and last the
 * single-instance claim. TDataFile, the database credentials and the administrator functions share
 * one data file; writers load it before they change their own keys. Missing configuration or a
 * folder that cannot be made ends the program with a message, while other failures come back as
 * false or as an exception.
 */
#include "foundation/application_environment.h"

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/app_message.h"
#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "foundation/helpers.h"
#include "foundation/language_fonts.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/single_instance.h"
#include "foundation/streams.h"
#include "platform/folders.h"
#include "platform/guid.h"

namespace foundation {

// Plain globals without a lock. InitApplicationPaths and InitDatabaseCredentials fill this one,
// and FreeApplicationEnvironment empties both again.
TNewStructure ApplicationEnvironment;
std::string UserConfigFileName;

namespace {

// Removes every trailing slash but leaves the root alone: "/a//" becomes "/a", and "/" stays "/".
std::string WithoutDelimiter(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Changes only a to z, so the bytes of other UTF-8 letters stay as they are and the result does
// not depend on a locale.
std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Linux keeps a link to the running executable here; if it cannot be read, the name is put
// together from the executable's folder.
std::string RunningProgramFileName() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? platform::ExecutableFolder() + "hrvs7" : path.string();
}

// An INI file on disk held in memory: read whole, written whole.
struct IniFileOnDisk {
  // A file that exists but cannot be read throws instead of counting as empty; otherwise a later
  // Save would replace its contents with just the newly written keys.
  explicit IniFileOnDisk(const std::string& fileName) {
    // A missing file reads as empty.
    if (platform::FileExists(fileName) && !stream.LoadFromFile(fileName))
      throw Exception("Cannot open file \"" + fileName + "\"");
    ini = std::make_unique<TMemIniStream>(&stream);
  }
  bool Save(const std::string& fileName) {
    // Changes live in the INI object until this call brings them into the stream, which is what
    // gets written.
    ini->UpdateStream();
    return ReplaceFileContents(fileName, stream.View());
  }
  // Declared before ini, which is built on a pointer to it: members are destroyed in reverse
  // order, so the stream outlives its user.
  TMemoryStream stream;
  std::unique_ptr<TMemIniStream> ini;
};

[[noreturn]] void HaltWithMessage(int textNo, const char* englishText) {
  AppMessageBox(TranslateConst(textNo, englishText), TranslateConst(kTextProgramCaption, "HRVS-7"),
                TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, {TranslateConst(kTextOk, "Ok")});
  // Runs the exit handlers and static destructors but does not unwind the callers, so their local
  // objects are not destroyed.
  std::exit(1);
}

}  // namespace

// ---- TDataFile ----------------------------------------------------------------------------------

TDataFile::TDataFile(const std::string& Path) {
  // A fresh GUID is drawn even when the file exists, so that Save has one to write for a new file;
  // a successful Load replaces it.
  SetGUID(platform::CreateGuid());
  FFileName = WithDelimiter(Path) + kDataFileName;
  // Taken once, here: it tells whether the file was there when the object was made, not whether a
  // later Save wrote it.
  FFileDoesExist = platform::FileExists(FFileName);
}

TDataFile::~TDataFile() = default;

void TDataFile::SetGUID(const platform::Guid& Value) {
  FGUID = Value;
  FGUIDStr = platform::GuidToString(Value);
}

// Text that is not a GUID throws EConvertError, which Load catches and answers with false.
void TDataFile::SetGUIDStr(const std::string& Value) {
  FGUIDStr = Value;
  auto guid = platform::StringToGuid(Value);
  if (!guid) throw EConvertError("'" + Value + "' is not a valid GUID value");
  FGUID = *guid;
}

// Does its work once per object. If reading throws, FIniFile is still null, so the next call tries
// again.
void TDataFile::OpenIniFile() {
  if (FIniFile) return;
  FStream = std::make_unique<TMemoryStream>();
  if (platform::FileExists(FFileName) && !FStream->LoadFromFile(FFileName))
    throw EStreamError("Cannot open file \"" + FFileName + "\"");
  FIniFile = std::make_unique<TMemIniStream>(FStream.get());
}

// A missing file, section or key, an unreadable file and a malformed GUID all answer false, so the
// caller sees one case: no usable configuration.
bool TDataFile::Load() {
  if (!FFileDoesExist) return false;
  try {
    OpenIniFile();
    if (!FIniFile->SectionExists(kDataFileSection)) return false;
    std::string text = FIniFile->ReadString(kDataFileSection, kDataFileGUIDKey, "");
    if (text.empty()) return false;
    SetGUIDStr(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDataFile::Save() {
  try {
    // Loads what is already on disk before the GUID is set, so that the other keys in the file are
    // written back with it.
    OpenIniFile();
    FIniFile->WriteString(kDataFileSection, kDataFileGUIDKey, FGUIDStr);
    FIniFile->UpdateStream();
    // The installer's keys include the administrator's first password.
    return ReplaceFileContents(FFileName, FStream->View(), 0600);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Paths --------------------------------------------------------------------------------------

std::string InstallationFolder() { return WithDelimiter(InstallationDataFolder()); }

bool InitApplicationPaths(const std::string& ProgramFileName) {
  return InitApplicationPaths(ProgramFileName, InstallationDataFolder(), GetShellFolderPath(CSIDL_PERSONAL));
}

// Fills every path whatever the result. When the data file is missing, the GUID is the one drawn
// by the TDataFile constructor, and false tells the caller that it did not come from disk.
bool InitApplicationPaths(const std::string& ProgramFileName, const std::string& DocumentsFolder,
                          const std::string& UserDocumentsFolder) {
  TNewStructure& env = ApplicationEnvironment;
  env.ApplicationFileName = ProgramFileName;
  // The paths below are joined by plain concatenation, so each base folder must end in a
  // delimiter: "/srv/data/" gives "/srv/data/Help/".
  env.FolderExe = WithDelimiter(std::filesystem::path(ProgramFileName).parent_path().string());
  env.FolderDocuments = WithDelimiter(DocumentsFolder);
  env.FolderUserDocuments = WithDelimiter(UserDocumentsFolder);
  // Help and default data are installed with the program's data, not beside the executable.
  env.FolderExeHelp = env.FolderDocuments + "Help/";
  env.FolderExeDefData = env.FolderDocuments + "DefData/";
  env.FolderDoc = env.FolderDocuments + "Halvion Security Systems/HRVS-7/";
  env.FolderUserHalvion = env.FolderUserDocuments + "Halvion Security Systems/";
  env.FolderUserDoc = env.FolderUserDocuments + "Halvion Security Systems/HRVS-7/";

  bool loaded = false;
  {
    TDataFile dataFile(env.FolderDocuments);
    loaded = dataFile.Load();
    env.GUID = dataFile.GUIDStr();
  }
  // Has to come after the block above, since these folder names contain the GUID.
  env.FolderDocGUID = env.FolderDoc + env.GUID + "/";
  env.FolderUserDocGUID = env.FolderUserDoc + env.GUID + "/";
  env.FolderDocGUIDData = env.FolderDocGUID + "Data/";
  env.FolderDocGUIDDBServer = env.FolderDocGUID + "DBServer/";
  env.FolderDocGUIDDefData = env.FolderDocGUID + "DefData/";
  env.FolderDocGUIDIni = env.FolderDocGUID + "Ini/";
  env.FolderUserDocGUIDIni = env.FolderUserDocGUID + "Ini/";
  env.FolderDocCommon = env.FolderDoc + "Common/";
  env.FolderDocGUIDImages = env.FolderDocGUID + "Images/";
  return loaded;
}

// Stops at the first folder that fails and leaves those already made. Exceptions from the folder
// call become false too.
bool CreateApplicationStructure() {
  const TNewStructure& env = ApplicationEnvironment;
  for (const std::string* folder :
       {&env.FolderExeHelp, &env.FolderDocuments, &env.FolderDoc, &env.FolderUserDocuments, &env.FolderUserDoc,
        &env.FolderDocGUID, &env.FolderUserDocGUID, &env.FolderDocGUIDData, &env.FolderDocGUIDDBServer,
        &env.FolderDocGUIDIni, &env.FolderUserDocGUIDIni, &env.FolderDocGUIDDefData, &env.FolderDocCommon,
        &env.FolderDocGUIDImages}) {
    try {
      if (folder->empty() || !platform::ForceFolders(*folder)) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

// Needs the paths from InitApplicationPaths, for the alias path as well as for the data file. A
// data file that exists but cannot be read throws out of here.
bool InitDatabaseCredentials() {
  TNewStructure& env = ApplicationEnvironment;
  env.AliasName = kDatabaseAliasName;
  env.AliasPath = env.FolderDocGUIDData;
  env.ServerName = "NexusDB";
  env.SessionUserName = "LocalUser";
  env.SessionPassword = kDefaultSessionPassword;
  // The installer may set another password in "Data.cfg".
  std::string dataFile = env.FolderDocuments + kDataFileName;
  if (!env.FolderDocuments.empty() && platform::FileExists(dataFile)) {
    IniFileOnDisk file(dataFile);
    std::string value = file.ini->ReadString(kDatabaseSection, kSessionPasswordKey, "");
    // An empty or absent key leaves the default set above in force.
    if (!value.empty()) env.SessionPassword = value;
  }
  env.LocalAliasName = env.AliasName;
  env.LocalServerName = env.ServerName;
  return true;
}

// The user name is put in capitals, so "operator" and "Operator" share one file. The GUID in front
// keeps installations apart that use the same folder.
std::string UserConfigFileNameFor(const std::string& UserName) {
  const TNewStructure& env = ApplicationEnvironment;
  return env.FolderDoc + env.GUID + "_" + AsciiUpper(UserName) + kConfigFileExtension;
}

std::string CreateUserConfigFile(const std::string& UserName) {
  const TNewStructure& env = ApplicationEnvironment;
  std::string fileName = UserConfigFileNameFor(UserName);
  // An existing file is returned untouched, so whatever it has gathered since it was first written
  // is kept.
  if (platform::FileExists(fileName)) return fileName;
  IniFileOnDisk file(fileName);
  // The section is named after the installation's GUID, and the folders are stored without their
  // trailing slash.
  file.ini->WriteString(env.GUID, "HALVION_PATH", WithoutDelimiter(env.FolderUserHalvion));
  file.ini->WriteString(env.GUID, "FOLDER_HVXRECEIVER", WithoutDelimiter(env.FolderUserDoc));
  file.ini->WriteString(env.GUID, "GUID_PATH", WithoutDelimiter(env.FolderUserDocGUID));
  if (!file.Save(fileName)) throw Exception("Cannot create file \"" + fileName + "\"");
  return fileName;
}

// ---- Start flags --------------------------------------------------------------------------------

std::string StartFlagsFileName() {
  // Before the paths are set up, or after they were freed, the installation folder stands in for
  // the documents folder.
  std::string root = ApplicationEnvironment.FolderDocuments.empty() ? InstallationFolder()
                                                                    : ApplicationEnvironment.FolderDocuments;
  return root + "Ini/" + kStartFlagsFile + kConfigFileExtension;
}

void WriteNormalExitFlag(bool Value) {
  std::string fileName = StartFlagsFileName();
  // The folder is not part of the tree the start-up creates; make it rather than fail.
  platform::ForceFolders(std::filesystem::path(fileName).parent_path().string());
  // Loads the existing flags first, so that only this one key changes.
  IniFileOnDisk file(fileName);
  file.ini->WriteBool("Closing", "NormalExit", Value);
  if (!file.Save(fileName)) throw Exception("Cannot create file \"" + fileName + "\"");
}

bool ReadNormalExitFlag() {
  std::string fileName = StartFlagsFileName();
  // No file answers false, so a first start looks the same as one after a run that did not record
  // a normal exit.
  if (!platform::FileExists(fileName)) return false;
  IniFileOnDisk file(fileName);
  return file.ini->ReadBool("Closing", "NormalExit", false);
}

// ---- Small look-ups -----------------------------------------------------------------------------

std::string GetLocalIPAddress() {
  // One byte longer than the size passed below and zeroed, so the name is terminated even when
  // gethostname cuts it without a final zero.
  char host[129] = {};
  if (::gethostname(host, 128) != 0) return "127.0.0.1";
  addrinfo hints{};
  // IPv4 only, which is what makes the cast to sockaddr_in below valid. The first address in the
  // list is taken.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return "127.0.0.1";
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  // The address lies in the list, so it is turned into text before the list is freed.
  std::string result = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) ? text : "127.0.0.1";
  ::freeaddrinfo(list);
  return result;
}

// Asks the user database for the effective user and falls back to the USER variable; the result is
// empty when neither has a name.
std::string GetWindowsUserName() {
  std::string name;
  // The strings of the passwd entry point into this buffer, so the name is copied out before it
  // goes away.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  if (name.empty())
    if (const char* user = std::getenv("USER")) name = user;
  if (name.size() > 252) name.resize(252);
  return name;
}

bool CreateDataCfgIfMissing(const std::string& Folder) {
  if (!platform::ForceFolders(Folder)) return false;
  TDataFile dataFile(Folder);
  // An existing file is left alone: a new GUID would change the names of the folders built from
  // it.
  if (dataFile.FileDoesExist()) return true;
  return dataFile.Save();
}

namespace {

// Writes the administrator keys the file lacks; Drawn (when given) asks for a password drawn
// here, which is then handed back.
bool WriteAdminKeysIfMissing(const std::string& Folder, const std::string& UserName, const std::string& Password,
                             std::string* Drawn) {
  const std::string fileName = WithDelimiter(Folder) + kDataFileName;
  try {
    // The whole file is loaded, so the GUID and other sections are written back together with the
    // administrator keys.
    IniFileOnDisk file(fileName);
    bool changed = false;
    // User name and password are judged separately, and an empty value counts as missing. A file
    // with only a name keeps it and gets a password.
    if (file.ini->ReadString(kAdminSection, kAdminDefaultUserNameKey, "").empty()) {
      file.ini->WriteString(kAdminSection, kAdminDefaultUserNameKey, UserName);
      changed = true;
    }
    if (file.ini->ReadString(kAdminSection, kAdminDefaultPasswordKey, "").empty()) {
      if (Drawn) {
        *Drawn = DrawAdminPassword();
        file.ini->WriteString(kAdminSection, kAdminDefaultPasswordKey, *Drawn);
        // Written in the same save as the password, so the mark that ReadAdminDefaults looks for
        // cannot be on disk without it.
        file.ini->WriteString(kAdminSection, kAdminPasswordDrawnKey, "1");
      } else {
        file.ini->WriteString(kAdminSection, kAdminDefaultPasswordKey, Password);
      }
      changed = true;
    }
    // With nothing to add, the file is still limited to its owner, as a rewrite would do, and the
    // result tells whether that worked.
    if (!changed) return ::chmod(fileName.c_str(), 0600) == 0;
    file.ini->UpdateStream();
    if (ReplaceFileContents(fileName, file.stream.View(), 0600)) return true;
  } catch (const std::exception&) {
  }
  // Reached only on failure: a password that was not saved must not be handed to the caller as the
  // valid one.
  if (Drawn) Drawn->clear();
  return false;
}

}  // namespace

bool WriteAdminDefaultsIfMissing(const std::string& Folder, const std::string& UserName,
                                 const std::string& Password) {
  return WriteAdminKeysIfMissing(Folder, UserName, Password, nullptr);
}

bool WriteDrawnAdminDefaultsIfMissing(const std::string& Folder, const std::string& UserName, std::string& Drawn) {
  // Cleared first, so that true with an empty Drawn means that the file already had a password.
  Drawn.clear();
  return WriteAdminKeysIfMissing(Folder, UserName, {}, &Drawn);
}

std::string DrawAdminPassword() {
  // No 0/O, 1/l/I: the password is read off a terminal and typed in again.
  static constexpr std::string_view kAlphabet = "23456789abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
  std::string password;
  // Dropped bytes can leave fewer than ten letters after one block; the loop then draws another 32
  // bytes.
  while (password.size() < 10) {
    uint8_t bytes[32];
    platform::RandomBytes(bytes, sizeof bytes);
    // Bytes beyond the largest multiple of the alphabet's size are dropped: no letter is likelier.
    const unsigned limit = 256 - 256 % kAlphabet.size();
    for (uint8_t b : bytes)
      if (b < limit && password.size() < 10) password += kAlphabet[b % kAlphabet.size()];
  }
  return password;
}

// Gives both values or neither: on each false return the name and password are empty and the drawn
// mark, when asked for, is false.
bool ReadAdminDefaults(const std::string& Folder, std::string& UserName, std::string& Password, bool* PasswordDrawn) {
  UserName.clear();
  Password.clear();
  if (PasswordDrawn) *PasswordDrawn = false;
  const std::string fileName = WithDelimiter(Folder) + kDataFileName;
  if (Folder.empty() || !platform::FileExists(fileName)) return false;
  bool drawn = false;
  try {
    IniFileOnDisk file(fileName);
    UserName = file.ini->ReadString(kAdminSection, kAdminDefaultUserNameKey, "");
    Password = file.ini->ReadString(kAdminSection, kAdminDefaultPasswordKey, "");
    drawn = file.ini->ReadString(kAdminSection, kAdminPasswordDrawnKey, "") == "1";
  } catch (const std::exception&) {
    UserName.clear();
    Password.clear();
    return false;
  }
  if (UserName.empty() || Password.empty()) {
    UserName.clear();
    Password.clear();
    return false;
  }
  // Handed over only now, after both values are known to be present.
  if (PasswordDrawn) *PasswordDrawn = drawn;
  return true;
}

// ---- Start-up -----------------------------------------------------------------------------------

void LoadApplicationPathsOrHalt(const std::string& ProgramFileName) {
  if (!InitApplicationPaths(ProgramFileName)) HaltWithMessage(kTextConfigurationMissing, kConfigurationMissingText);
}

void CreateApplicationStructureOrHalt() {
  if (!CreateApplicationStructure()) HaltWithMessage(kTextStructureFailed, kStructureFailedText);
}

void InitApplicationEnvironment(const std::string& ProgramFileName) {
  // An empty name stands for the running executable, which is looked up here.
  LoadApplicationPathsOrHalt(ProgramFileName.empty() ? RunningProgramFileName() : ProgramFileName);
  CreateApplicationStructureOrHalt();
  InitDatabaseCredentials();
  // Comes after the folders are made, because the file goes into one of them. A failure here
  // throws to the caller instead of halting with a message.
  UserConfigFileName = CreateUserConfigFile(GetWindowsUserName());
  ClaimSingleInstanceOrHalt();
}

void FreeApplicationEnvironment() {
  // Assigning a fresh structure resets all its fields at once, so a field added later needs no
  // line here.
  ApplicationEnvironment = TNewStructure{};
  UserConfigFileName.clear();
}

}  // namespace foundation
