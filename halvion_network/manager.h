// One manager: the messages it holds for its owner and the owner thread it reports to.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "platform/thread_messages.h"

namespace halvion_network {

using Bytes = std::vector<uint8_t>;

// Every method returns a status of hn_manager.h. After Close every method fails with
// E_HN_INVALID_SESSION, so a call that found the manager just before it was deleted
// still fails cleanly.
class Manager {
 public:
  Manager(uint32_t id, platform::ThreadId owner) : id_(id), owner_(owner) {}
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  uint32_t id() const { return id_; }

  // Keeps a pushed message as pending and tells the owner it started.
  int32_t Push(const uint8_t* data, uint32_t size);
  int32_t TakePushed(hn_stream& stream);

  int32_t StoreCompleted(uint32_t msgNumber, const uint8_t* data, uint32_t size);
  int32_t TakeCompleted(uint32_t msgNumber, hn_stream& stream);

  int32_t StoreEvent(uint32_t msgNumber, const uint8_t* data, uint32_t size);
  int32_t TakeEvent(uint32_t msgNumber, hn_stream& stream);

  int32_t Notify(uint32_t message, intptr_t lParam);

  // True while the manager is not closed.
  bool IsOpen() const;
  // Frees everything held; later calls fail.
  void Close();

 private:
  using HeldByNumber = std::map<uint32_t, std::deque<Bytes>>;

  int32_t StoreAndNotify(HeldByNumber& held, uint32_t message, uint32_t msgNumber,
                         const uint8_t* data, uint32_t size);
  int32_t Take(HeldByNumber& held, uint32_t msgNumber, hn_stream& stream);
  bool PostToOwner(uint32_t message, intptr_t lParam);

  const uint32_t id_;
  const platform::ThreadId owner_;

  // Guards everything below. Posting to the owner happens under it (a post never waits on
  // the receiver), so a notification and the message it names are kept or dropped together.
  mutable std::mutex mutex_;
  bool open_ = true;
  uint32_t pushCount_ = 0;
  std::deque<Bytes> pending_;
  HeldByNumber completed_;
  HeldByNumber events_;
};

// Copies a held message into a caller's stream: E_HN_BUFFER_OVERFLOW with stream.size set
// to the length needed when it does not fit.
int32_t CopyToStream(const Bytes& bytes, hn_stream& stream);

}  // namespace halvion_network
