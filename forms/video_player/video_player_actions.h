// The main window's video commands for one event of its lists: play the recorded clip,
// start the device's live stream, open the clip's folder; and the registration of the
// player window with the data module (VideoPlayerInterface).
#pragma once

class QWidget;

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverEvent;
}  // namespace receiver

namespace forms {

class TfrmVideoPlayer;

// Makes the data module's VideoPlayerInterface find the one player window (among Owner's
// windows, then all) and, when asked, create it with Owner.
void RegisterVideoPlayerWindow(receiver::TDMHalvionReceiver& DM);

// Play: a video event whose clip file exists opens in the player window (made with Owner
// when missing), which plays it; else "There's no video file assigned to that event.".
// Answers the window used, or none.
TfrmVideoPlayer* PlayRecordedVideo(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverEvent* Event,
                                   QWidget* Owner);
// Live: a video event whose account is known streams live from the account's last address.
TfrmVideoPlayer* StartLiveStreaming(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverEvent* Event,
                                    QWidget* Owner);
// Open File Location: the folder of the event's clip in the desktop's file manager (a
// local-file address, no shell); messages when there is no video event or no folder.
void OpenVideoFileLocation(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverEvent* Event);

}  // namespace forms
