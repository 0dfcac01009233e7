/*
 * Builds repeatable accounts and events from an index, turns them into object file bytes, and
 * packs such bytes into zip archives that may hold links, encrypted entries or repeated names.
 * Objects go from MakeAccount or MakeEvent through ObjectFile into a CraftedEntry, which
 * WriteCraftedArchive puts on disk. The helpers share no changing state and need no order among
 * themselves. Failing to make a temporary folder throws, while the archive writer and the message
 * wait return false.
 */
#include "receiver/backup/tests/backup_test_support.h"

#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "foundation/streams.h"
#include "platform/waitable.h"

namespace receiver::testing {

namespace fs = std::filesystem;

std::unique_ptr<THVXReceiverAccount> MakeAccount(int i) {
  TRegisteredAccountInfo r;
  std::memset(&r, 0, sizeof r);
  r.AccountID = i + 1;
  // Number "12" followed by two digits of i (a zero digit is written as nibble 10).
  r.AccountNo[0] = 0x12;
  // Only the last two decimal digits of i count: 7 gives 0xA7 and 48 gives 0x48, as does 148.
  // Numbers therefore repeat after 100 accounts, while the MAC address below stays distinct.
  r.AccountNo[1] = static_cast<uint8_t>(((i / 10 % 10 == 0 ? 10 : i / 10 % 10) << 4) | (i % 10 == 0 ? 10 : i % 10));
  r.AccountNo[2] = r.AccountNo[3] = 0xFF;
  r.MACAddress[0] = 0x00;
  r.MACAddress[1] = 0x1B;
  std::memcpy(&r.MACAddress[2], &i, 4);
  r.ProfileID = 1;
  r.RegistrationType = tartIP;
  r.LastIPAddress[0] = 10;
  r.LastIPAddress[3] = static_cast<uint8_t>(i);
  std::memcpy(r.IPDevice, "IP module", 9);
  std::memcpy(r.ControlPanel, "Panel 48", 8);
  for (int k = 0; k < 32; ++k) r.AccountKey[k] = static_cast<uint8_t>(i * 31 + k * 7);
  r.PanelVersion = 4;
  r.PanelRevision = 0x15;
  auto account = std::make_unique<THVXReceiverAccount>();
  account->FillFromStructure(r);
  account->SetPanelUserCode("1234");
  account->SetAccountLabel("Site " + std::to_string(i));
  return account;
}

std::unique_ptr<THVXReceiverEvent> MakeEvent(int i, size_t DescriptionBytes) {
  auto event = std::make_unique<THVXReceiverEvent>();
  event->EventId = i + 1;
  // Cycles through 1 to 100, the IDs MakeAccount gives for 0 to 99: event 205 belongs to account
  // 6.
  event->EventAccountId = i % 100 + 1;
  event->EventFormatID = kContactIDFormat;
  event->EventDateTime = 46000.0 + i / 86400.0;
  event->EventType = etAccountEvent;
  event->EventStatus = tesACKed;
  event->ReceivedFrom = "10.0.0." + std::to_string(i % 250);
  event->EventSequence = static_cast<uint16_t>(i);
  std::string report(32, '\0');  // the driver's 32 raw bytes: 16 digits, then zeros
  // With A counted as 10 and the final D as 13, the 16 digits add up to 75. Contact ID wants a
  // multiple of 15, so changing one digit means adjusting the last one too.
  std::memcpy(report.data(), "\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8);
  foundation::TMemoryStream raw(report);
  event->SetEventRawData(&raw);
  event->ParseEvent();  // as every listed event is
  if (DescriptionBytes > 0) {
    event->IsOQ50PEvent = true;
    event->HVXOQ50P().LoadFromString(
        R"({"ACCOUNT_NO":"2468","PARTITION":3,"ZONE":15,"ITEMNAME":"Entrance","ITEMDATETIME":1700000000})");
    // Words that vary from event to event, as camera and site descriptions do.
    static const std::array<const char*, 8> words = {"entrance ", "camera ", "north ", "gate ",
                                                     "motion ", "zone ", "lobby ", "garage "};
    std::string name;
    uint32_t seed = static_cast<uint32_t>(i) * 2654435761u;
    while (name.size() < DescriptionBytes) {
      // Unsigned arithmetic wraps, so the text depends on i alone and is the same in each run. For
      // i = 0 the first step gives 1013904223: its top three bits pick word 1 and its last three
      // digits are 223, so the name starts with "camera 223".
      seed = seed * 1664525u + 1013904223u;
      name += words[seed >> 29];
      name += std::to_string(seed % 1000);
    }
    name.resize(DescriptionBytes);
    event->HVXOQ50P().SetItemName(name);
  }
  return event;
}

std::string ObjectBytes(const netmsg::TPSPersistent& Object) {
  foundation::TMemoryStream stream;
  Object.SaveToStream(stream);
  return stream.Bytes();
}

std::string ObjectFile(const std::vector<const netmsg::TPSPersistent*>& Objects) {
  std::string bytes;
  // No count or separator goes between the streams, so a reader must find each object's end from
  // the stream itself. The pointers must not be null.
  for (const auto* object : Objects) bytes += ObjectBytes(*object);
  return bytes;
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "hrvs-backup-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::map<std::string, std::string> Snapshot(const fs::path& Folder) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(Folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path rel = fs::relative(it->path(), Folder);
    // The link test has to come first: is_directory follows links and would list a link to a
    // folder as a folder.
    if (it->is_symlink()) {
      out["link:" + rel.string()] = fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out["dir:" + rel.string()] = "";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      out["file:" + rel.string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

bool WriteCraftedArchive(const std::string& Path, const std::vector<CraftedEntry>& Entries) {
  int error = 0;
  zip_t* archive = zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  // libzip refuses a second entry of a name: such an entry is added under a placeholder of
  // the same length and its name patched into the written bytes afterwards (names are not
  // covered by the entry's checksum).
  std::vector<std::pair<std::string, std::string>> patches;
  for (const CraftedEntry& entry : Entries) {
    std::string name = entry.name;
    if (zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW) >= 0) {
      std::string placeholder = name;
      // The first repeat of "Events" becomes "#vent0", the next "#vent1", so placeholders stay
      // distinct. The length must not change, because the archive stores offsets that patching
      // leaves as they are.
      placeholder.back() = static_cast<char>('0' + patches.size());
      placeholder.front() = '#';
      patches.emplace_back(placeholder, name);
      name = placeholder;
    }
    // The final 0 leaves the buffer with the caller. libzip reads it as late as zip_close, so the
    // entries must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
    if (index < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // The upper 16 bits of the attributes hold the Unix mode: 0xA000 for a link and 0x1FF for its
    // permissions give 0xA1FF0000.
    if (entry.symlink)
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    if (entry.encryption != 0 && zip_file_set_encryption(archive, at, entry.encryption, entry.password.c_str()) != 0) {
      zip_discard(archive);
      return false;
    }
  }
  // The file is written only here. A failed close leaves the archive open, so it still has to be
  // discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  if (patches.empty()) return true;
  std::ifstream in(Path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  in.close();
  // A name stands in the entry's local header and again in the central directory, so the search
  // goes on after the first hit.
  for (const auto& [placeholder, name] : patches)
    for (size_t at = bytes.find(placeholder); at != std::string::npos; at = bytes.find(placeholder, at + 1))
      bytes.replace(at, placeholder.size(), name);
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WaitForMessage(platform::ThreadMessage& Out, uint32_t TimeoutMs) {
  const uint32_t woken = platform::MsgWaitForMultipleObjects(std::span<platform::Waitable* const>(), TimeoutMs, true);
  // With no objects to wait for, 0 is the value that means a message has arrived. Any other value,
  // a timeout included, leaves Out unchanged.
  if (woken != 0) return false;
  return platform::PeekMessage(Out, true);
}

}  // namespace receiver::testing
