/*
 * Decides from the file system and plain text comparison whether a folder path or a file-name
 * prefix is acceptable. IsConfinedFolder turns down relative paths and control characters first,
 * then resolves the path as far as it exists and compares it with each root, resolved the same
 * way. Both sides are therefore real paths when StrictlyInside compares them as text.
 */
#include "receiver/cms/requests/cms_folder_rules.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "foundation/application_environment.h"

namespace receiver {

namespace {

namespace fs = std::filesystem;

// realpath of an existing path; nothing when it does not resolve.
std::optional<std::string> Resolved(const std::string& Path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(Path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The path with its nearest existing parent resolved; nothing for a "." or ".." in the
// part that does not exist, or when nothing of it exists.
std::optional<std::string> ResolvedThroughParent(const fs::path& Path) {
  fs::path existing = Path;
  std::vector<std::string> missing;
  std::error_code error;
  // Climbs until a parent exists, collecting names last first. With only /srv/video present,
  // /srv/video/new/day collects "day", "new", and the reversed loop below appends new/day to the
  // resolved parent.
  while (!fs::exists(existing, error)) {
    if (!existing.has_relative_path()) return std::nullopt;
    const std::string name = existing.filename().string();
    // A trailing slash gives an empty file name; it is dropped and the climb goes on.
    if (!name.empty()) {
      if (name == "." || name == "..") return std::nullopt;
      missing.push_back(name);
    }
    existing = existing.parent_path();
  }
  std::optional<std::string> base = Resolved(existing.string());
  if (!base) return std::nullopt;
  fs::path result(*base);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) result /= *it;
  return result.string();
}

bool StrictlyInside(const std::string& Path, const std::string& Root) {
  std::string root = Root;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root == "/") return Path.size() > 1 && Path[0] == '/';
  // The slash after the root must match too: for root /srv/a, /srv/a/b passes, while /srv/ab and
  // /srv/a itself fail.
  return Path.size() > root.size() + 1 && Path.compare(0, root.size(), root) == 0 && Path[root.size()] == '/';
}

}  // namespace

bool IsConfinedFolder(const std::string& Path, const std::vector<std::string>& Roots) {
  if (Path.empty() || Path[0] != '/') return false;
  for (const char c : Path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const std::optional<std::string> resolved = ResolvedThroughParent(fs::path(Path));
  if (!resolved) return false;
  for (const std::string& root : Roots) {
    if (root.empty()) continue;
    const std::optional<std::string> realRoot = Resolved(root);
    if (realRoot && StrictlyInside(*resolved, *realRoot)) return true;
  }
  return false;
}

bool IsPlainPrefix(const std::string& Prefix) {
  if (Prefix.find("..") != std::string::npos) return false;
  for (const char c : Prefix)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::vector<std::string> CMSFolderRoots() {
  const foundation::TNewStructure& env = foundation::ApplicationEnvironment;
  return {env.FolderDocGUID, env.FolderUserHalvion};
}

}  // namespace receiver
