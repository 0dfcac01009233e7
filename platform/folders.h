// Folders of the running program and of loaded shared libraries, and the user's
// XDG folders. Every folder returned ends with '/'.
#pragma once

#include <string>

namespace platform {

// Folder of the running executable.
std::string ExecutableFolder();
// Folder of the shared library (or executable) that contains `addressInModule`; empty
// when no loaded module contains it.
std::string ModuleFolder(const void* addressInModule);
// $XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config.
std::string UserDataFolder();
std::string UserConfigFolder();
// Creates a folder and its parents; true when it exists afterwards.
bool ForceFolders(const std::string& path);
bool FolderExists(const std::string& path);
// Anything but a folder counts as a file (devices such as serial ports too).
bool FileExists(const std::string& path);

}  // namespace platform
