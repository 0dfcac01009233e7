// Any bytes as the deciphered text of an account file or an import file: every line is
// read or refused without a crash, and every line that is read writes back to a line that
// reads the same (the information texts and the profile included).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/account_file.h"
#include "driver/account_registry.h"

namespace {

void CheckRoundTrip(const accfile::TAccountFileLine& line) {
  TNXIPRAccount account;
  account.fMACAddress = line.MACAddress;
  account.fAccountNo = line.AccountNo;
  account.fModuleInfo = line.ModuleInfo;
  account.fPanelInfo = line.PanelInfo;
  account.fAccountProfile = line.AccountProfile;
  account.fAccountId = line.AccountId;
  account.fAccountKey = line.AccountKey;
  const std::string written = accfile::FormatAccountLine(account);
  const auto lines = accfile::SplitAccountText(written);
  accfile::TAccountFileLine again;
  std::string reason;
  if (lines.size() != 1 ||
      accfile::ParseAccountLine(lines[0], false, again, reason) != accfile::TLineKind::kAccount ||
      again.MACAddress != line.MACAddress || again.AccountNo != line.AccountNo ||
      again.ModuleInfo != line.ModuleInfo || again.PanelInfo != line.PanelInfo ||
      again.AccountProfile != line.AccountProfile || again.AccountId != line.AccountId ||
      again.AccountKey != line.AccountKey)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool importFields : {false, true}) {
    for (std::string_view line : accfile::SplitAccountText(text)) {
      accfile::TAccountFileLine read;
      std::string reason;
      if (accfile::ParseAccountLine(line, importFields, read, reason) == accfile::TLineKind::kAccount) {
        if (read.MACAddress.size() != 6 || read.AccountNo.size() != 4 || read.ModuleInfo.size() > 16 ||
            read.PanelInfo.size() > 16 || read.PanelSerialNo.size() > 4 || read.ModuleSerialNo.size() > 4 ||
            read.AccountKey.size() > 32)
          std::abort();
        CheckRoundTrip(read);
      }
    }
  }
  return 0;
}
