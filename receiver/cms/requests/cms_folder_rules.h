// What a folder or a file-name prefix written over the central station's link may be. The
// video folder is emptied recursively by the file-lifetime thread and the log and backup
// folders are written by the receiver, so a remote writer may only name folders inside the
// installation's own folders. The local settings windows are not limited by this.
#pragma once

#include <string>
#include <vector>

namespace receiver {

// An absolute path that lies strictly inside one of Roots once its nearest existing parent
// is resolved (symbolic links followed, realpath); the part that does not exist yet may not
// hold "." or ".." components. Empty roots are skipped; no root: false.
bool IsConfinedFolder(const std::string& Path, const std::vector<std::string>& Roots);

// A plain file-name prefix: no "/", no "\", no "..", no control characters (empty is plain).
bool IsPlainPrefix(const std::string& Prefix);

// The folders a central station may name: the installation's folder (FolderDocGUID) and the
// user's program folder (FolderUserHalvion, the video folder's default parent).
std::vector<std::string> CMSFolderRoots();

}  // namespace receiver
