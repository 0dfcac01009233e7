/*
 * Registers the debug message classes with the properties each publishes, and holds the
 * process-wide log sink. The message classes and the sink share no state: SetDebugSink swaps the
 * sink under a mutex, and DebugLog reads it under the same one.
 */
#include "netmsg/debug_messages.h"

#include <mutex>

namespace netmsg {

NX_DEFINE_CLASS(TNXDebugMessage, NX_PROP(Enable), NX_PROP(Encrypted))
NX_DEFINE_CLASS(TNXDebugODSMessage)
NX_DEFINE_CLASS(TNXDebugFileMessage,
                NX_PROP(Directory), NX_PROP(FileName), NX_PROP(FileExtension),
                NX_PROP(MaxDiskSizeInMB), NX_PROP(FileLifeTimeInDays),
                NX_PROP(FileIntervalHourMinutes))
NX_DEFINE_CLASS(TNXDebugSocketMessage, NX_PROP(Address), NX_PROP(Port), NX_PROP(UDP))
NX_DEFINE_CLASS(TNXDebugApplicationDelegateMessage)
NX_DEFINE_CLASS(TNXDebugChannelMessage,
                NX_PROP(PostConnect), NX_PROP(PostDisconnect), NX_PROP(PostTransmit),
                NX_PROP(PostReceive))
NX_DEFINE_CLASS(TNXDebugConfigMessage,
                NX_PROP(FlagsGlobal), NX_PROP(FlagsStack), NX_PROP(FlagsChannel),
                NX_PROP(FlagsPanel), NX_PROP(FlagsProtocol), NX_PROP(FlagsApp))

std::string TNXDebugFileMessage::GetFilePath() const {
  std::string path = Directory;
  // The empty test must come first, since back() on an empty string is undefined. With FileName
  // "a", both "logs" and "logs/" give "logs/a".
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  return path + FileName;
}

void TNXDebugApplicationDelegateMessage::AssignData(const TPersistent& source) {
  TNXDebugMessage::AssignData(source);
  // A source of another class leaves the present Delegate in place; otherwise both messages share
  // ownership of one delegate.
  if (source.Is<TNXDebugApplicationDelegateMessage>())
    Delegate = static_cast<const TNXDebugApplicationDelegateMessage&>(source).Delegate;
}

namespace {
std::mutex sinkLock;  // guards sink
std::shared_ptr<INXDebugSink> sink;
}  // namespace

void SetDebugSink(std::shared_ptr<INXDebugSink> newSink) {
  std::lock_guard<std::mutex> guard(sinkLock);
  sink = std::move(newSink);
}

void DebugLog(int32_t code, const std::string& text) {
  std::shared_ptr<INXDebugSink> current;
  {
    std::lock_guard<std::mutex> guard(sinkLock);
    // The copy keeps a sink replaced meanwhile alive until Log returns, and lets Log run unlocked,
    // so a sink may itself call DebugLog or SetDebugSink. A replaced sink can therefore still get
    // a late line.
    current = sink;
  }
  if (current) current->Log(code, text);
}

}  // namespace netmsg
