/*
 * Turns client path text into a list of plain names and opens the result beneath a root directory.
 * Resolving works on text alone and never looks at the disk. Opening walks the names one directory
 * at a time, so links are dealt with there and not in the text.
 */
#include "receiver/cms/video/ftp_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace receiver {

namespace {

void AppendComponents(std::vector<std::string>& Parts, const std::string& Text) {
  std::string part;
  auto flush = [&] {
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // At the top ".." has nothing to remove and is dropped, so "/../a" gives just "a".
      if (!Parts.empty()) Parts.pop_back();
    } else {
      Parts.push_back(part);
    }
    part.clear();
  };
  for (char c : Text) {
    if (c == '/' || c == '\\')
      flush();
    else
      part += c;
  }
  // The last name has no separator after it and would be lost without this.
  flush();
}

}  // namespace

std::vector<std::string> FTPPathComponents(const std::string& Path) {
  std::vector<std::string> parts;
  AppendComponents(parts, Path);
  return parts;
}

std::string ResolveFTPPath(const std::string& Current, const std::string& Argument) {
  std::vector<std::string> parts;
  const bool absolute = !Argument.empty() && (Argument[0] == '/' || Argument[0] == '\\');
  // From "/a/b", the argument "../c" gives "/a/c", while "/c" ignores the current directory.
  if (!absolute) AppendComponents(parts, Current);
  AppendComponents(parts, Argument);
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

int OpenBelowRoot(const std::string& Root, const std::string& Path, TFTPOpenKind Kind) {
  if (Root.empty()) {
    errno = ENOENT;
    return -1;
  }
  const std::vector<std::string> parts = FTPPathComponents(Path);
  // A name with a NUL in it would reach openat cut short ("..\0x" as ".."): no file has one.
  for (const std::string& part : parts) {
    if (part.find('\0') != std::string::npos) {
      errno = ENOENT;
      return -1;
    }
  }
  int fd = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // O_NOFOLLOW covers only the final name of a call, which is why each name gets its own openat.
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer.
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (!last || Kind == TFTPOpenKind::Directory) flags |= O_DIRECTORY;
    const int next = ::openat(fd, parts[i].c_str(), flags);
    // Saved first because close may change errno.
    const int saved = errno;
    ::close(fd);
    if (next < 0) {
      // O_NOFOLLOW on a link answers ELOOP; to the user it is simply not there.
      errno = saved == ELOOP ? ENOENT : saved;
      return -1;
    }
    fd = next;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  const bool isDir = S_ISDIR(st.st_mode);
  if ((Kind == TFTPOpenKind::Directory && !isDir) || (Kind == TFTPOpenKind::RegularFile && !S_ISREG(st.st_mode)) ||
      (Kind == TFTPOpenKind::Any && !isDir && !S_ISREG(st.st_mode))) {
    ::close(fd);
    errno = isDir ? EISDIR : ENOTDIR;
    return -1;
  }
  // The caller owns the descriptor and must close it.
  return fd;
}

}  // namespace receiver
