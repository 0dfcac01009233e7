// Where an FTP user's path leads. Every path a command names is resolved here and nowhere
// else: against the connection's current directory in a name space rooted at "/", with "."
// and ".." folded and never climbing above "/"; then opened below the session's root folder
// one component at a time (openat with O_NOFOLLOW), so that neither a parent reference nor
// a symbolic link inside the tree leads out of it.
#pragma once

#include <string>
#include <vector>

namespace receiver {

// The "/"-rooted path that Argument names from Current ("/" or "/a/b"): "/" and "\" both
// separate components; an absolute Argument starts from "/"; ".." at "/" stays at "/".
std::string ResolveFTPPath(const std::string& Current, const std::string& Argument);

// The components of a resolved path ("/" has none).
std::vector<std::string> FTPPathComponents(const std::string& Path);

enum class TFTPOpenKind { Any, Directory, RegularFile };

// Opens Path (resolved) below Root, following no symbolic link at any step below Root.
// Returns the descriptor (close-on-exec, read-only) or -1 with errno set; a Kind that does
// not match the entry found gives -1 with errno ENOTDIR or EISDIR.
int OpenBelowRoot(const std::string& Root, const std::string& Path, TFTPOpenKind Kind);

}  // namespace receiver
