// The receiver's answers to the central station's operator, settings, profile and account
// requests: one builder per sub-command. Each reads the request document and writes one
// reply item per requested item (its "ResultCode" and, on failure, "Error"); a failed item
// does not stop the others. The handlers (cms_request_handlers.h) have checked the session
// and the operator's rights before.
//
// Reads never carry a secret: operators' "Password" and "SecretAnswer", the settings'
// "ReceiverPassword", "SimCardPin", SMTP "Password" and "BackupFilePassword", and accounts'
// "IPPassword" and "UserCode" are left out. Writes still take them; a key that is absent
// keeps its value, so writing back what was read changes no secret.
#pragma once

#include <cstdint>

#include "receiver/cms/cms_xml.h"

namespace receiver {

class TDMHalvionReceiver;

struct TCMSBuilderContext {
  TDMHalvionReceiver& DM;
  int32_t OperatorID;  // the requesting operator (given with the internal events)
  // Set by a settings write or reset that changed the settings (the internal event to
  // insert, 4115 or 4151): the handler runs CMSSettingsFollowUp after its reply went out.
  int32_t SettingsFollowUpEvent = 0;
};

// A builder: 0 (per-item outcomes in Reply), or a failure code for the whole request.
using TCMSBuilder = int32_t (*)(TCMSBuilderContext& Context, const TCMSxml& Request, TCMSxml& Reply);

// The builder of a sub-command; null for a sub-command the request kind does not have.
TCMSBuilder CMSOperatorBuilder(uint8_t SubCommand);
TCMSBuilder CMSSettingsBuilder(uint8_t SubCommand);
TCMSBuilder CMSProfileBuilder(uint8_t SubCommand);
TCMSBuilder CMSAccountBuilder(uint8_t SubCommand);

// After a settings write or reset was answered: the inactivity time-out again, the driver
// reconfigured (which re-creates the central station's channel), the events windows told,
// and the internal event inserted.
void CMSSettingsFollowUp(TCMSBuilderContext& Context);

// Inserts a receiver-internal event for the requesting operator (no account).
void CMSInsertInternalEvent(TCMSBuilderContext& Context, int32_t EventID);

// The reply item's failure: "ResultCode" and "Error".
void CMSItemFailed(TCMSElement Item, int32_t ErrorCode);

}  // namespace receiver
