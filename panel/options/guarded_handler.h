// Handlers that an object hands to items which may outlive it (an item copied out of its
// list keeps the handler it was hooked with). The handler holds a weak token of the object
// that made it: once the object is gone, a call does nothing instead of reaching freed memory.
#pragma once

#include <memory>
#include <utility>

namespace panel {

// The liveness token an object holds for as long as it lives; its handlers watch it.
class TLivenessToken {
 public:
  std::weak_ptr<const void> Watch() const { return FToken; }

 private:
  std::shared_ptr<const void> FToken = std::make_shared<char>(0);
};

// A callable that runs Handler only while the token it watches is alive.
template <class Handler>
auto GuardedHandler(const TLivenessToken& Token, Handler&& Fn) {
  return [alive = Token.Watch(), fn = std::forward<Handler>(Fn)](auto&&... args) {
    if (alive.expired()) return;
    fn(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace panel
