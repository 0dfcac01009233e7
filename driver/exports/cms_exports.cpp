// The 35 central-station (CMS) exports. They write no entry or exit lines; without the
// driver each writes its log name followed by " - Server not initialized". The work is
// TCMSRequests's (cms_requests.h); the records and who owns their arrays: cms_records.h.
#include "driver/exports/export_frame.h"
#include "driver/exports/hvnet_exports.h"

using namespace hvnet;

// One request kind: its Get export and record, its Send export and record, and the names
// that head their error lines.
#define HVNET_CMS_KIND(GetExport, RequestRecord, GetLogName, SendExport, ReplyRecord,          \
                       SendLogName)                                                            \
  HVNET_API int32_t GetExport(uint32_t MsgNumber, RequestRecord* Request) {                    \
    return FrameCMS(GetLogName, [&](TNRX840& r) {                                              \
      return r.fCMS.Get(GetLogName, MsgNumber, Request);                                       \
    });                                                                                        \
  }                                                                                            \
  HVNET_API int32_t SendExport(const ReplyRecord* Reply) {                                     \
    return FrameCMS(SendLogName, [&](TNRX840& r) { return r.fCMS.Send(SendLogName, Reply); });   \
  }

// Each use of the macro makes two exports, so the seventeen uses and the password check at the end
// make up the 35. Besides the log name, only the record type tells one kind from another in the
// calls to Get and Send, so each export must be paired with its own record. The log names are
// given as separate strings because they do not always match the export: CMSGetLoginRequest, for
// one, logs as "GetCMSLoginRequest". Someone searching a log has to look for the string given
// here. A new kind needs one more use, placed before the #undef.
HVNET_CMS_KIND(CMSGetLoginRequest, TCMSLoginRequestRecord, "GetCMSLoginRequest",
               CMSSendLoginRequestReply, TCMSLoginRequestReplyRecord, "CMSSendLoginRequestReply")
HVNET_CMS_KIND(CMSGetLogoutRequest, TCMSLogoutRequestRecord, "CMSGetLogoutRequest",
               CMSSendLogoutRequestReply, TCMSLogoutRequestReplyRecord,
               "CMSSendLogoutRequestReply")
HVNET_CMS_KIND(CMSGetConnectRequest, TCMSConnectRequestRecord, "CMSGetConnectRequest",
               CMSSendConnectRequestReply, TCMSConnectRequestReplyRecord,
               "CMSSendConnectRequestReply")
HVNET_CMS_KIND(CMSGetDisconnectRequest, TCMSDisconnectRequestRecord, "CMSGetDisconnectRequest",
               CMSSendDisconnectRequestReply, TCMSDisconnectRequestReplyRecord,
               "CMSSendDisconnectRequestReply")
HVNET_CMS_KIND(CMSGetAreaCommandRequest, TCMSAreaCommandRequestRecord, "CMSGetAreaCommandRequest",
               CMSSendAreaCommandRequestReply, TCMSAreaCommandRequestReplyRecord,
               "CMSSendAreaCommandRequestReply")
HVNET_CMS_KIND(CMSGetZoneCommandRequest, TCMSZoneCommandRequestRecord, "CMSGetZoneCommandRequest",
               CMSSendZoneCommandRequestReply, TCMSZoneCommandRequestReplyRecord,
               "CMSSendZoneCommandRequestReply")
HVNET_CMS_KIND(CMSGetPGMCommandRequest, TCMSPGMCommandRequestRecord, "CMSGetPGMCommandRequest",
               CMSSendPGMCommandRequestReply, TCMSPGMCommandRequestReplyRecord,
               "CMSSendPGMCommandRequestReply")
HVNET_CMS_KIND(CMSGetReadPanelInfoRequest, TCMSReadPanelInfoCommandRequestRecord,
               "CMSGetReadPanelInfoRequest", CMSSendReadPanelInfoRequestReply,
               TCMSReadPanelInfoCommandRequestReplyRecord, "CMSSendReadPanelInfoRequestReply")
HVNET_CMS_KIND(CMSGetWritePanelInfoRequest, TCMSWritePanelInfoCommandRequestRecord,
               "CMSGetWritePanelInfoRequest", CMSSendWritePanelInfoRequestReply,
               TCMSWritePanelInfoCommandRequestReplyRecord, "CMSSendWritePanelInfoRequestReply")
HVNET_CMS_KIND(CMSGetDoorCommandRequest, TCMSDoorCommandRequestRecord, "CMSGetDoorCommandRequest",
               CMSSendDoorCommandRequestReply, TCMSDoorCommandRequestReplyRecord,
               "CMSSendDoorCommandRequestReply")
HVNET_CMS_KIND(CMSGetLiveStreamingCommandRequest, TCMSLiveStreamingCommandRequestRecord,
               "CMSGetLiveStreamingCommandRequest", CMSSendLiveStreamingCommandRequestReply,
               TCMSLiveStreamingCommandRequestReplyRecord,
               "CMSSendLiveStreamingCommandRequestReply")
HVNET_CMS_KIND(CMSGetVideoFilesCommandRequest, TCMSVideoFilesCommandRequestRecord,
               "CMSGetVideoFilesCommandRequest", CMSSendVideoFilesCommandRequestReply,
               TCMSVideoFilesCommandRequestReplyRecord, "CMSSendVideoFilesrCommandRequestReply")
HVNET_CMS_KIND(CMSGetPanelUserRequest, TCMSPanelUserRequestRecord, "CMSGetPanelUserCommandRequest",
               CMSSendPanelUserRequestReply, TCMSPanelUserRequestReplyRecord,
               "CMSSendPanelUserCommandRequestReply")
HVNET_CMS_KIND(CMSGetReceiverOperatorRequest, TCMSReceiverOperatorRequestRecord,
               "CMSGetReceiverOperatorCommandRequest", CMSSendReceiverOperatorRequestReply,
               TCMSReceiverOperatorRequestReplyRecord,
               "CMSSendReceiverOperatorCommandRequestReply")
HVNET_CMS_KIND(CMSGetReceiverSettingsRequest, TCMSReceiverSettingsRequestRecord,
               "CMSGetReadReceiverSettingsRequest", CMSSendReceiverSettingsRequestReply,
               TCMSReceiverSettingsRequestReplyRecord, "CMSSendReadReceiverSettingsRequestReply")
HVNET_CMS_KIND(CMSGetReceiverProfileRequest, TCMSReceiverProfileRequestRecord,
               "CMSGetReceiverProfileRequest", CMSSendReceiverProfileRequestReply,
               TCMSReceiverProfileRequestReplyRecord, "CMSSendReceiverProfileRequestReply")
HVNET_CMS_KIND(CMSGetReceiverAccountRequest, TCMSReceiverAccountRequestRecord,
               "CMSGetReadReceiverAccountRequest", CMSSendReceiverAccountRequestReply,
               TCMSReceiverAccountRequestReplyRecord, "CMSSendReadReceiverAccountRequestReply")

#undef HVNET_CMS_KIND

HVNET_API int32_t CMSIsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                                 const TCMSLoginRequestRecord* LoginRequest) {
  // Written out by hand because it is a single question with an answer, not a Get and Send pair.
  // It still goes through FrameCMS, like the exports made by the macro, so that a missing driver
  // is handled and logged in the same way under the name given here. The lambda refers to the
  // parameters of this call by reference, so it must not be kept and run after the export has
  // returned.
  return FrameCMS("CMSIsPasswordLoginRequestValid", [&](TNRX840& r) {
    // Goes to the driver object itself and not to its fCMS member, which the other exports use.
    // The password travels as bytes with a separate length, so nothing here counts on a closing
    // zero, and the length has to be that of the array passed. The login record is const: unlike
    // the record of a Get export, it is input that the caller has already filled, and it is not
    // filled here.
    return r.CMSIsPasswordLoginRequestValid(PasswordLength, Password, LoginRequest);
  });
}
