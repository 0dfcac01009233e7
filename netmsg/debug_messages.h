// Debug messages that tell the outside library how to log (on or off, detail, channel
// events, and where the lines go), and the process-wide debug hook.
#pragma once

#include "netmsg/custom_message.h"

#include <cstdint>
#include <memory>
#include <string>

namespace netmsg {

class TNXDebugMessage : public TNXCustomMessage {
  NX_CLASS(TNXDebugMessage, TNXCustomMessage)
 public:
  bool Enable = false;
  bool Encrypted = false;
};

class TNXDebugODSMessage : public TNXDebugMessage {
  NX_CLASS(TNXDebugODSMessage, TNXDebugMessage)
};

class TNXDebugFileMessage : public TNXDebugMessage {
  NX_CLASS(TNXDebugFileMessage, TNXDebugMessage)
 public:
  std::string Directory;
  std::string FileName;
  std::string FileExtension = "hnlog";
  uint32_t MaxDiskSizeInMB = 2048;
  int32_t FileLifeTimeInDays = 30;
  int32_t FileIntervalHourMinutes = 0;

  // Directory with one path delimiter, then FileName.
  std::string GetFilePath() const;
};

class TNXDebugSocketMessage : public TNXDebugMessage {
  NX_CLASS(TNXDebugSocketMessage, TNXDebugMessage)
 public:
  std::string Address;
  uint16_t Port = 22000;
  bool UDP = true;
};

// Where the library hands its log lines when the application takes them itself.
class INXDebugDelegate {
 public:
  virtual ~INXDebugDelegate() = default;
  virtual void DebugLine(int32_t code, const std::string& text) = 0;
};

// The delegate reference does not travel in the stream; Assign copies the reference.
class TNXDebugApplicationDelegateMessage : public TNXDebugMessage {
  NX_CLASS(TNXDebugApplicationDelegateMessage, TNXDebugMessage)
 public:
  std::shared_ptr<INXDebugDelegate> Delegate;

  void AssignData(const TPersistent& source) override;
};

class TNXDebugChannelMessage : public TNXDebugMessage {
  NX_CLASS(TNXDebugChannelMessage, TNXDebugMessage)
 public:
  bool PostConnect = false;
  bool PostDisconnect = false;
  bool PostTransmit = false;
  bool PostReceive = false;
};

class TNXDebugConfigMessage : public TNXDebugMessage {
  NX_CLASS(TNXDebugConfigMessage, TNXDebugMessage)
 public:
  uint32_t FlagsGlobal = 0;
  uint32_t FlagsStack = 0;
  uint32_t FlagsChannel = 0;
  uint32_t FlagsPanel = 0;
  uint32_t FlagsProtocol = 0;
  uint32_t FlagsApp = 0;
};

// The process-wide debug hook: one sink, unset at start. DebugLog passes a line to it,
// or does nothing while none is installed.
class INXDebugSink {
 public:
  virtual ~INXDebugSink() = default;
  virtual void Log(int32_t code, const std::string& text) = 0;
};
void SetDebugSink(std::shared_ptr<INXDebugSink> sink);
void DebugLog(int32_t code, const std::string& text);

}  // namespace netmsg
