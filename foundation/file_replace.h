// Writing a whole file so that readers and a crash only ever see the old or the new
// content: the bytes go to a temporary file in the same folder, are flushed to disk and
// the temporary file is renamed over the target.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

// False (target untouched, temporary file removed) when any step fails; errno tells why.
bool ReplaceFileContents(const std::string& FileName, std::string_view Bytes);
// The same with the file's permission bits set to Mode (for example 0600 for a file that
// holds secrets), whatever the old file had; the bytes are never readable under others.
bool ReplaceFileContents(const std::string& FileName, std::string_view Bytes, unsigned Mode);

// Keeps a copy of FileName under BackupName unless a file of that name already exists
// (the first backup stays). The copy is a hard link where the file system allows one,
// else a copy of the bytes; FileName itself is never moved away. False when no backup
// was made (already there, source missing, or an error).
bool KeepFirstBackup(const std::string& FileName, const std::string& BackupName);

}  // namespace foundation
