// The data module's notification e-mails and its operator inactivity count-down.
#include <memory>
#include <string>
#include <utility>

#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/email_text.h"
#include "receiver/datamodule/main_thread.h"

namespace receiver {

namespace {

constexpr HRESULT kEmailFailed = static_cast<HRESULT>(0x80004005u);  // E_FAIL
constexpr int32_t kTextTestEmailSubject = 1234;
constexpr int32_t kTextTestEmailBody = 1235;
constexpr uint32_t kInactivityTickMs = 1000;

}  // namespace

HRESULT TDMHalvionReceiver::PushEmail(const std::string& Subject, const std::string& Body,
                                      const std::string& Recipient) {
  if (!FHVXReceiverSettings || !FHVXReceiverSettings->SMTPEnabled || !FSendEmailManager) return kEmailFailed;
  FSendEmailManager->AddEmail(Subject, Body, Recipient);
  return 0;
}

HRESULT TDMHalvionReceiver::SendEmail(TEmailNotify OnSuccessfull, TEmailNotify OnFail, TEmailNotify OnCancel) {
  if (!FHVXReceiverSettings || !FHVXReceiverSettings->SMTPEnabled || !FSendEmailManager) return kEmailFailed;
  FSendEmailManager->SendEmail(std::move(OnSuccessfull), std::move(OnFail), std::move(OnCancel));
  return 0;
}

HRESULT TDMHalvionReceiver::TestEmail(const std::string& Username, const std::string& Recipient,
                                      TEmailNotify OnSuccessfull, TEmailNotify OnFail, TEmailNotify OnCancel) {
  const std::string body =
      FormatWithName(foundation::TranslateConst(kTextTestEmailBody, "Operator [%s] email address successfull"), Username);
  const std::string subject = foundation::TranslateConst(kTextTestEmailSubject, "Test email request successfull");
  PushEmail(subject, body, Recipient);
  return SendEmail(std::move(OnSuccessfull), std::move(OnFail), std::move(OnCancel));
}

void TDMHalvionReceiver::SetInactivityTimeOut(int32_t Minutes) {
  const int32_t seconds = Minutes * 60;
  if (seconds != InactivityTimeOut) {
    InactivityTimeOut = seconds;
    // A count of 0 or below does not stop a running timer: the count goes on below 0.
    if (InactivityTimeOut > 0 && !FMainThread.TimerEnabled(TModuleTimer::SessionTimeOut))
      FMainThread.SetTimer(TModuleTimer::SessionTimeOut, kInactivityTickMs, true);
  }
}

void TDMHalvionReceiver::TimerSessionTimeOutTimer() {
  if (!UseInactivityTimeOut) return;
  FMainThread.SetTimer(TModuleTimer::SessionTimeOut, kInactivityTickMs, false);
  --InactivityTimeOut;
  if (InactivityTimeOut == 0) {
    if (Events.OnSessionTimeOut) Events.OnSessionTimeOut(*this);
    return;  // the timer stays off until the count starts again
  }
  FMainThread.SetTimer(TModuleTimer::SessionTimeOut, kInactivityTickMs, true);
}

void ConnectEmailManager(TDMHalvionReceiver& DM, TSendEmailWindow Window) {
  DM.Slots.StartEmailManager = [Window = std::move(Window)](TDMHalvionReceiver& Module) {
    Module.SetSendEmailManager(
        std::make_unique<TSendEmailManager>(Module.MainThread(), Module.HVXReceiverSettings(), Window));
  };
  // After hand-overs are refused, before the settings are freed: the runs work on their
  // own copies, and freeing the manager joins them.
  TDMHalvionReceiver* owner = &DM;
  DM.Slots.StopEmailManager = [owner] { owner->SetSendEmailManager(nullptr); };
}

}  // namespace receiver
