// The log observer scheme of the video player: the main window owns a TNotifyLogObservers
// and offers IPlayerLogNotifier; the player window observes it and adds each line to its
// log. The video library's own log lines enter through SetFFmpegLogSink.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace receiver {

class IPlayerLogObserver {
 public:
  virtual ~IPlayerLogObserver() = default;
  virtual void NotifyLog(void* aObject, const std::string& aMsg) = 0;
};

class IPlayerLogNotifier {
 public:
  virtual ~IPlayerLogNotifier() = default;
  virtual void Attach(IPlayerLogObserver* Observer) = 0;
  virtual void Detach(IPlayerLogObserver* Observer) = 0;
  virtual void NotifyLogObservers(void* aObject, const std::string& aMsg) = 0;
};

// Attach adds an observer not yet listed; NotifyLogObservers calls every observer in list
// order, and an exception from one ends the round silently.
class TNotifyLogObservers : public IPlayerLogNotifier {
 public:
  void Attach(IPlayerLogObserver* Observer) override;
  void Detach(IPlayerLogObserver* Observer) override;
  void NotifyLogObservers(void* aObject, const std::string& aMsg) override;
  size_t Count() const { return FLogObserverList.size(); }

 private:
  std::vector<IPlayerLogObserver*> FLogObserverList;
};

// Every line the video library logs (debug level and above while a sink is set), on
// whatever thread logs it; an empty function removes the sink.
void SetFFmpegLogSink(std::function<void(const std::string& Line)> Sink);

}  // namespace receiver
