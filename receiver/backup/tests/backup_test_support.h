// Accounts, events, folders and crafted archives for the backup tests, the fuzz seeds and the
// benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread_messages.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"

namespace receiver::testing {

// Account i: its own MAC address, number, key, panel user code and label.
std::unique_ptr<THVXReceiverAccount> MakeAccount(int i);
// Event i: a valid Contact ID report of account 2468, decoded; with a video description of about
// DescriptionBytes bytes when that is above 0.
std::unique_ptr<THVXReceiverEvent> MakeEvent(int i, size_t DescriptionBytes = 0);
// The object stream of an object.
std::string ObjectBytes(const netmsg::TPSPersistent& Object);
// The object file of some objects (their streams back to back).
std::string ObjectFile(const std::vector<const netmsg::TPSPersistent*>& Objects);

// A new folder below the system's temporary folder, removed with its content at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Every file, folder and link below a folder, with a file's bytes and a link's target.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& Folder);

// One entry of a crafted archive.
struct CraftedEntry {
  std::string name;
  std::string bytes;
  bool symlink = false;           // marked as a link (the bytes are its target)
  uint16_t encryption = 0;        // ZIP_EM_*; 0 none
  std::string password;
};
inline CraftedEntry Entry(std::string name, std::string bytes) {
  CraftedEntry e;
  e.name = std::move(name);
  e.bytes = std::move(bytes);
  return e;
}
inline CraftedEntry Link(std::string name, std::string target) {
  CraftedEntry e = Entry(std::move(name), std::move(target));
  e.symlink = true;
  return e;
}
inline CraftedEntry Encrypted(std::string name, std::string bytes, uint16_t method, std::string password) {
  CraftedEntry e = Entry(std::move(name), std::move(bytes));
  e.encryption = method;
  e.password = std::move(password);
  return e;
}
// Writes an archive with exactly these entries (libzip, names as given). False on failure.
bool WriteCraftedArchive(const std::string& Path, const std::vector<CraftedEntry>& Entries);

// Waits for the next posted message of the calling thread; false after TimeoutMs.
bool WaitForMessage(platform::ThreadMessage& Out, uint32_t TimeoutMs);

}  // namespace receiver::testing
