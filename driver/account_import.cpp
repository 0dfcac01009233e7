/*
 * Adds the accounts of an enciphered file to the driver's list on a thread of its own and asks the
 * host about duplicates. ImportFromFile checks the file, keys a cipher and starts the thread;
 * there RunImport reads, deciphers and splits the text, passes the lines to ParseImportAccounts
 * and saves the list. The host answers through ImportNRX840AccountOverwrite and
 * ImportNRX840AccountCancel, which set the events and flags the thread looks at. Functions called
 * with CS held lock it again, so it must be recursive, and it must be free while the import waits
 * for an answer.
 */
#include "driver/account_import.h"

#include <exception>
#include <memory>
#include <mutex>
#include <system_error>

#include "driver/account_file.h"
#include "driver/account_registry.h"
#include "driver/driver_keys.h"
#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/registration.h"
#include "driver/security_profiles.h"
#include "netmsg/crypto_adapters.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"

namespace accimport {

namespace {

enum class TAnswer { kCancel, kKeep, kOverwrite, kMessage };

// Waits without time limit for the host's answer to a duplicate question: the first of the
// cancel, keep and overwrite events, or a message posted to this thread. Without the lock.
TAnswer WaitForAnswer(TNRX840& r) {
  // The order fixes the case numbers below: 0 cancel, 1 keep, 2 overwrite, and 3, one past the
  // last event, for a thread message.
  platform::Waitable* events[] = {&r.fCancelImportEvent, &r.fKeepImportEvent,
                                  &r.fOverwriteImportEvent};
  switch (platform::MsgWaitForMultipleObjects(events, platform::kInfinite, true)) {
    case 0:
      return TAnswer::kCancel;
    case 1:
      return TAnswer::kKeep;
    case 2:
      return TAnswer::kOverwrite;
    case 3: {
      platform::ThreadMessage msg;
      // Takes the message off the queue, so that it does not end the next wait as well.
      platform::PeekMessage(msg, true);
      return TAnswer::kMessage;
    }
    default:
      // A wait that cannot wait: end the import rather than guess an answer.
      DriverLog(kLogLevelError, "ImportFromFile: waiting for the host's answer failed");
      return TAnswer::kCancel;
  }
}

}  // namespace

// A profile number above the profile count returns without telling the host. With 3 profiles,
// number 4 ends here, while number 3 is looked up and reports success, or failure when the lookup
// gives null.
void InitImportedAccountUpdate(TNRX840& r, TNXIPRAccount& account) {
  if (r.fProfiles.GetCount() < account.fAccountProfile) return;
  const auto id = static_cast<uintptr_t>(account.fAccountId);
  if (TNXIPRProfile* profile = r.fProfiles.GetTNXIPRProfile(account.fAccountProfile)) {
    account.TakeProfileTimings(*profile, false);
    account.fUpdateProfile = true;
    r.PostHostMessage(WM_AccountProfileUpdate, id, HVNET_S_OK);
  } else {
    r.PostHostMessage(WM_AccountProfileUpdate, id, HVNET_E_FAIL);
  }
}

// Each pass removes one match and searches again, until the search gives nothing or `account`
// itself, which may already be in the list. Versions 0 and 1 are matched by MAC address, later
// ones by panel serial number.
void RemoveDuplicateAccounts(TNRX840& r, const TNXIPRAccount& account, uint8_t version) {
  std::lock_guard guard(r.CS);
  for (;;) {
    TNXIPRAccount* duplicate = nullptr;
    if (version < 2)
      r.fAccounts.GetDuplicateAccountByMAC(account.fAccountNo, account.fMACAddress, duplicate);
    else
      r.fAccounts.GetDuplicateAccountBySerial(account.fAccountNo, account.fPanelSerialNo, duplicate);
    if (duplicate == nullptr || duplicate == &account) return;
    // The id is read before Remove; `duplicate` is not touched after that.
    r.PostHostMessage(WM_AccountUnregistered, static_cast<uintptr_t>(duplicate->fAccountId),
                      S_HVNET_ACCOUNT_UNREGISTERED);
    r.fAccounts.Remove(duplicate);
  }
}

// Call without holding CS: the single unlock before the wait would free only one level of it, and
// the host's answer, which needs CS, could never come in.
int32_t ParseImportAccounts(TNRX840& r, const std::vector<std::string_view>& lines) {
  // The answers and the cancel flag were reset when the import started, so that a cancel
  // given right after the start is not lost.
  int32_t imported = 0;
  const auto total = static_cast<intptr_t>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    {
      std::lock_guard guard(r.CS);
      if (r.fCancelImportAccount) {
        r.fCancelImportEvent.Reset();
        r.PostHostMessage(WM_ImportDone, static_cast<uintptr_t>(imported), 0);
        break;
      }
    }
    // Sent before parsing, so empty and unreadable lines count towards the total too.
    r.PostHostMessage(WM_ImportProgress, i + 1, total);

    accfile::TAccountFileLine line;
    std::string reason;
    const accfile::TLineKind kind = accfile::ParseAccountLine(lines[i], true, line, reason);
    if (kind == accfile::TLineKind::kEmpty) continue;
    if (kind == accfile::TLineKind::kBad) {
      DriverLogFormat(kLogLevelError, "ImportFromFile: line %zu skipped: %s", i + 1, reason.c_str());
      continue;
    }

    // Held to the end of this pass except during the wait for an answer, so the host's calls get
    // their turn between lines.
    std::unique_lock lock(r.CS);
    std::unique_ptr<TNXIPRAccount> account = accfile::AccountFromLine(line);
    TNXIPRAccount* kept = nullptr;  // the account in the list that the line made or updated
    bool updated = false;
    bool stop = false;
    if (TNXIPRAccount* existing = r.fAccounts.GetTNXIPRAccount(account->fMACAddress, tartIP)) {
      // The parsed account takes the existing id first, so that Assign leaves the entry under the
      // id the host knows.
      account->fAccountId = existing->fAccountId;
      existing->Assign(*account);
      kept = existing;
      updated = true;
      ++imported;
    } else {
      account->fAccountId = ipr::NextAccountID(r);
      ++imported;
      // Asked before Add, while the new account is not yet in the list and cannot match itself.
      const bool duplicate = ipr::IsDuplicateAccount(r, *account, line.HVNETVersion, tartIP);
      kept = account.release();
      const int32_t id = kept->fAccountId;
      r.fAccounts.Add(kept);
      if (duplicate) {
        // After an answer that applies to all, no question is sent; its event was left set, so the
        // wait below returns at once.
        if (!r.fApplyToAll) r.PostHostMessage(WM_ImportAccountExists, static_cast<uintptr_t>(id), 0);
        lock.unlock();
        const TAnswer answer = WaitForAnswer(r);
        // `kept` may point to a deleted account now. IndexOf looks for the pointer before the id
        // is read, and the id check catches another account created at the same address.
        lock.lock();
        // The host may have removed the account meanwhile.
        if (r.fAccounts.IndexOf(kept) < 0 || kept->fAccountId != id) kept = nullptr;
        switch (answer) {
          case TAnswer::kCancel:
            r.fCancelImportEvent.Reset();
            r.PostHostMessage(WM_ImportDone, static_cast<uintptr_t>(imported), 0);
            --imported;
            if (kept) r.fAccounts.Remove(kept);
            kept = nullptr;
            stop = true;
            break;
          case TAnswer::kKeep:
            if (!r.fApplyToAll) r.fKeepImportEvent.Reset();
            // Takes back the count made before the question: of three new lines with the second
            // one refused, the count runs 1, 2, 1, 2.
            --imported;
            if (kept) r.fAccounts.Remove(kept);
            kept = nullptr;
            break;
          case TAnswer::kOverwrite:
            if (!r.fApplyToAll) r.fOverwriteImportEvent.Reset();
            if (kept) RemoveDuplicateAccounts(r, *kept, line.HVNETVersion);
            break;
          case TAnswer::kMessage:
            break;
        }
      }
    }
    // The break inside the switch leaves only the switch, so `stop` carries the cancel out to the
    // loop.
    if (stop) break;
    if (kept == nullptr) continue;
    r.PostHostMessage(WM_AccountRegistration, static_cast<uintptr_t>(kept->fAccountId),
                      updated ? S_HVNET_ACCOUNT_IMPORT_REPLACED : S_HVNET_ACCOUNT_IMPORTED);
    // The account that stays in the list takes its profile's timings, so that 1158 tells
    // the host of a change that really happened.
    InitImportedAccountUpdate(r, *kept);
    DriverLogFormat(kLogLevelInfo, "ParseAccounts: Post WM_AccountRegistration to Client %d",
                    static_cast<int32_t>(r.fClientThreadID.load()));
  }

  {
    std::lock_guard guard(r.CS);
    // Taken from the list again, since refused or replaced accounts that had been given ids may be
    // gone.
    r.fMaxAccountID = r.fAccounts.GetMaxAccountID();
  }
  if (imported > 0) r.PostHostMessage(WM_AccountsLoaded, 0, 0);
  r.PostHostMessage(WM_ImportDone, static_cast<uintptr_t>(imported), 0);
  return imported;
}

}  // namespace accimport

namespace {

// The body of the import thread. Whatever happens, the host hears the end of the import
// (1157), and the running flag falls as the thread's last act.
void RunImport(TNRX840& r, const std::string& path,
               std::unique_ptr<netmsg::TNXCryptoAdapter> adapter) {
  // Set once ParseImportAccounts has returned, as that posts WM_ImportDone itself. A failure in
  // the save after it therefore sends no second message with a count of 0.
  bool ended = false;
  try {
    std::string text;
    std::string error;
    if (!accfile::ReadWholeFile(path, text, error)) {
      DriverLogFormat(kLogLevelError, "ImportFromFile: %s cannot be read: %s", path.c_str(),
                      error.c_str());
    } else if (!accfile::DecipherAccountText(*adapter, text)) {
      DriverLogFormat(kLogLevelError, "ImportFromFile: %s is not a whole number of cipher blocks",
                      path.c_str());
    } else {
      // The lines are views into `text`, which must stay unchanged until they have been parsed.
      const std::vector<std::string_view> lines = accfile::SplitAccountText(text);
      accimport::ParseImportAccounts(r, lines);
      ended = true;
      // The plain text holds the account keys in hex.
      std::fill(text.begin(), text.end(), '\0');
      r.SaveToFile(GetAccountFilePath(), false);
    }
  } catch (const std::exception& e) {
    // Logging may throw too, and an exception leaving the thread's function would end the process.
    try {
      DriverLogFormat(kLogLevelError, "ImportFromFile: %s", e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  if (!ended) r.PostHostMessage(WM_ImportDone, 0, 0);
  adapter.reset();
  // ImportFromFile takes false to mean that it may join under CS, so nothing after this may lock
  // CS.
  r.fImportRunning = false;
}

}  // namespace

// Success means only that the import has started; its result reaches the host later with
// WM_ImportDone.
int32_t TNRX840::ImportNRX840Accounts(const char16_t* ImportFile) {
  const std::string path = platform::Utf16zToUtf8(ImportFile);
  std::lock_guard guard(CS);
  if (path.empty() || !platform::FileExists(path)) {
    DriverLogFormat(kLogLevelError, "ImportNRX840Accounts - Invalid file name %s", path.c_str());
    return E_HVNET_FILE_NOT_FOUND;
  }
  return ImportFromFile(path) == HVNET_S_OK ? S_HVNET_ACCOUNT_FILE_DONE : HVNET_E_FAIL;
}

int32_t TNRX840::ImportFromFile(const std::string& FileName) {
  DriverLog(kLogLevelInfo, "ImportFromFile: BEGIN");
  if (!platform::FileExists(FileName)) {
    DriverLogFormat(kLogLevelError, "ImportFromFile: File does not exists %s", FileName.c_str());
    return HVNET_E_FAIL;
  }
  std::lock_guard guard(CS);
  // Also guards the assignment to fImportThread below: assigning over a std::thread that is still
  // joinable ends the process.
  if (fImportRunning) {
    DriverLog(kLogLevelError, "ImportFromFile: an import is running already");
    return HVNET_E_FAIL;
  }
  // A thread that has ended is joined here; it no longer takes the lock.
  if (fImportThread.joinable()) fImportThread.join();

  // The import deciphers with an adapter of its own: the state-machine thread keeps using
  // the driver's adapter meanwhile.
  std::string key;
  if (!hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kDecipher, key)) {
    DriverLog(kLogLevelError, "ImportFromFile: no account key, the file cannot be read");
    return HVNET_E_FAIL;
  }
  std::unique_ptr<netmsg::TNXCryptoAdapter> adapter = accfile::CreateAccountFileCipher(key);
  // The adapter is keyed by now; wiping ahead of the null test covers both outcomes.
  std::fill(key.begin(), key.end(), '\0');
  if (!adapter) return HVNET_E_FAIL;

  // Clears answers left from before, such as an event kept set by an apply-to-all answer, which
  // would settle the first duplicate unasked.
  fCancelImportEvent.Reset();
  fKeepImportEvent.Reset();
  fOverwriteImportEvent.Reset();
  fCancelImportAccount = false;
  fApplyToAll = false;
  // Raised before the thread exists: a short import could otherwise clear it first and leave it
  // stuck at true.
  fImportRunning = true;
  try {
    // The path is captured by value because the thread outlives this call; `mutable` lets the
    // adapter be moved out of the closure.
    fImportThread = std::thread(
        [this, FileName, a = std::move(adapter)]() mutable { RunImport(*this, FileName, std::move(a)); });
  } catch (const std::system_error& e) {
    // No thread was started that would clear the flag.
    fImportRunning = false;
    DriverLogFormat(kLogLevelError, "ImportFromFile: %s", e.what());
    return HVNET_E_FAIL;
  }
  DriverLog(kLogLevelEnd, "LoadFromFile: END");
  return HVNET_S_OK;
}

// The flag is set before the event and under CS, so the import, which locks CS again after its
// wait, sees the flag that belongs to this answer.
int32_t TNRX840::ImportNRX840AccountOverwrite(bool Overwrite, bool ApplyToAll) {
  std::lock_guard guard(CS);
  fApplyToAll = ApplyToAll;
  if (Overwrite)
    fOverwriteImportEvent.Set();
  else
    fKeepImportEvent.Set();
  return HVNET_S_OK;
}

// Both are needed: the flag stops the import before its next line, the event ends a wait already
// going on.
int32_t TNRX840::ImportNRX840AccountCancel() {
  std::lock_guard guard(CS);
  fCancelImportAccount = true;
  fCancelImportEvent.Set();
  return HVNET_S_OK;
}

// Blocks until the import has ended, including its save of the list. The caller must not hold CS,
// and the import thread must not call this, as it would join itself. A second call finds no thread
// and returns.
void TNRX840::StopImport() {
  std::thread thread;
  {
    std::lock_guard guard(CS);
    if (fImportRunning) {
      fCancelImportAccount = true;
      fCancelImportEvent.Set();
    }
    thread = std::move(fImportThread);
  }
  // Joined without the lock: the import takes it for each line.
  if (thread.joinable()) thread.join();
}
