// Local file names of downloaded files: the temporary name, sizes, and the check that
// keeps names and types from a panel or device inside the event's download folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace receiver {

// The name with the extension of its last part replaced (or added): "a/b.jpg" + ".tmp"
// gives "a/b.tmp".
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);

// The file's size in bytes; -1 when its attributes cannot be read.
int64_t FileSizeOf(const std::string& fileName);

// True for a name that stays inside the folder it is put in: not empty, not "." or "..",
// no "/" or "\", no control characters. Panels' file types, which become extensions,
// must pass it too.
bool IsPlainFileName(std::string_view name);

// True when fileName is folder, any number of "/", and a plain name (see above). An empty
// folder confines nothing, so it gives false.
bool IsConfinedFileName(const std::string& folder, const std::string& fileName);

}  // namespace receiver
