// The import of the account file of an NRX840 receiver: a thread of the driver's own reads
// and deciphers the file (with a cipher adapter of its own, never the state-machine
// thread's), adds or updates one account per line, asks the host about each duplicate
// account (1155) and waits for its answer (ImportNRX840AccountOverwrite or
// ImportNRX840AccountCancel), reports progress (1156) and its end (1157), and finally
// writes the account file.
//
// The thread belongs to TNRX840 (fImportThread): one import at a time; freeing the driver
// cancels a running import and joins its thread. The import takes the driver lock for the
// work of each line and never holds it while it waits for the host.
//
// The file must be enciphered with this installation's account key: a file written by
// another receiver cannot be read without that receiver's key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TNRX840;
class TNXIPRAccount;

namespace accimport {

// ParseImportAccounts: the import of the deciphered lines; the result is the number of
// accounts imported. Runs on the import thread.
int32_t ParseImportAccounts(TNRX840& r, const std::vector<std::string_view>& lines);

// The profile step of an imported account: with at least as many profiles configured as
// its profile id, it takes the timings of its profile, is flagged for a profile update and
// 1158 (id, 0) is posted; 1158 (id, E_FAIL) when that profile does not exist. Under CS.
void InitImportedAccountUpdate(TNRX840& r, TNXIPRAccount& account);

// Removes every other account that duplicates `account` (by MAC address below protocol
// version 2, by panel serial number from 2 on), posting 1130 for each. Under CS.
void RemoveDuplicateAccounts(TNRX840& r, const TNXIPRAccount& account, uint8_t version);

}  // namespace accimport
