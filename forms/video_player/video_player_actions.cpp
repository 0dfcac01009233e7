/*
 * Carries out the video commands for a selected event. Playing and streaming first check the
 * event, then fetch the shared player window through the data module, fill it with Init, show it
 * and call Play. The window comes from the factory that RegisterVideoPlayerWindow installs, so
 * that registration has to run before either command. Opening the clip's folder needs no player
 * window and goes straight to the desktop.
 */
#include "forms/video_player/video_player_actions.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>
#include <string>

#include "common/records/account_text.h"
#include "forms/video_player/video_player_form.h"
#include "foundation/app_message.h"
#include "foundation/language_manager.h"
#include "platform/folders.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"

namespace forms {

namespace {

void VideoMessage(int32_t Id, const char* English, foundation::TMsgDlgType Type) {
  foundation::AppMessageBox(foundation::TranslateConst(Id, English), foundation::TranslateConst(113, "HRVS-7"), Type,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
}

void NoVideoFile(foundation::TMsgDlgType Type) {
  VideoMessage(1846, "There's no video file assigned to that event.", Type);
}

// The first four characters of the account number of the event's account; empty without one.
std::string EventAccountNoText(receiver::TDMHalvionReceiver& DM, const receiver::THVXReceiverEvent& Event) {
  // An unknown account gives an empty text, so the window title then shows no number.
  receiver::THVXReceiverAccount* account = DM.GetAccount(Event.EventAccountId);
  if (!account) return {};
  foundation::TMemoryStream number(account->AccountNo().View());
  // "12345678" becomes "1234", while "123" stays whole, since substr stops at the end of the text.
  return receiver::AccountNoStreamToStr(&number).substr(0, 4);
}

// Asks for creation when no window exists. The result is null when the data module gives none or
// one of another class, so callers check it.
TfrmVideoPlayer* PlayerWindow(receiver::TDMHalvionReceiver& DM, QWidget* Owner) {
  return dynamic_cast<TfrmVideoPlayer*>(DM.MonitoringWindows.VideoPlayerInterface(Owner, true));
}

}  // namespace

void RegisterVideoPlayerWindow(receiver::TDMHalvionReceiver& DM) {
  DM.MonitoringWindows.SetVideoPlayerFactory([](void* Owner, bool AutoCreate) -> receiver::IVideoPlayerWindow* {
    // The pointer travels as void*, so callers must pass a QWidget*; static_cast cannot check or
    // adjust it.
    auto* owner = static_cast<QWidget*>(Owner);
    if (!AutoCreate) return TfrmVideoPlayer::GetUniqueInstanceEx(owner);
    bool created = false;
    return TfrmVideoPlayer::CreateUniqueInstance(owner, created);
  });
}

TfrmVideoPlayer* PlayRecordedVideo(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverEvent* Event,
                                   QWidget* Owner) {
  // HVXOQ50P is read only for events flagged as such; a null or other event gives an empty name
  // and ends in the message below.
  const std::string file =
      Event && Event->IsOQ50PEvent ? Event->HVXOQ50P().ItemFileList().GetVideoFileName() : std::string();
  if (file.empty() || !platform::FileExists(file)) {
    NoVideoFile(foundation::TMsgDlgType::mtWarning);
    return nullptr;
  }
  TfrmVideoPlayer* player = PlayerWindow(DM, Owner);
  if (!player) return nullptr;
  // Init must precede Play, which picks file or stream from the mode stored here.
  player->Init(EventAccountNoText(DM, *Event), Event->EventVisualId, &Event->HVXOQ50P(), std::string(), file,
               receiver::vpm_playrecordedvideo);
  player->show();
  player->Play();
  return player;
}

TfrmVideoPlayer* StartLiveStreaming(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverEvent* Event,
                                    QWidget* Owner) {
  receiver::THVXReceiverAccount* account =
      Event && Event->IsOQ50PEvent ? DM.GetAccount(Event->EventAccountId) : nullptr;
  if (!account) {
    NoVideoFile(foundation::TMsgDlgType::mtWarning);
    return nullptr;
  }
  TfrmVideoPlayer* player = PlayerWindow(DM, Owner);
  if (!player) return nullptr;
  std::string address;
  foundation::TMemoryStream lastIP(account->AccountLastIPAddress().View());
  receiver::IPAddressStreamToStr(&lastIP, address);
  player->Init(EventAccountNoText(DM, *Event), Event->EventVisualId, &Event->HVXOQ50P(), address, std::string(),
               receiver::vpm_startlivestreaming);
  player->show();
  player->Play();
  return player;
}

void OpenVideoFileLocation(receiver::TDMHalvionReceiver&, receiver::THVXReceiverEvent* Event) {
  if (!Event || !Event->IsOQ50PEvent) {
    NoVideoFile(foundation::TMsgDlgType::mtInformation);
    return;
  }
  const std::string file = Event->HVXOQ50P().ItemFileList().GetVideoFileName();
  const std::string folder = std::filesystem::path(file).parent_path().string();
  // "/clips/17/a.mp4" gives "/clips/17"; a bare "a.mp4" has no parent folder and ends in the
  // message.
  if (file.empty() || folder.empty() || !platform::FolderExists(folder)) {
    VideoMessage(1847, "The selected video file folder does not exists.", foundation::TMsgDlgType::mtInformation);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

}  // namespace forms
