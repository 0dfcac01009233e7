#include "halvion_network/manager.h"

#include <cstring>

namespace halvion_network {

int32_t CopyToStream(const Bytes& bytes, hn_stream& stream) {
  // Held messages come from calls whose sizes are 32-bit, so the size always fits.
  const auto size = static_cast<uint32_t>(bytes.size());
  if (size > stream.capacity) {
    stream.size = size;
    return E_HN_BUFFER_OVERFLOW;
  }
  if (size > 0) std::memcpy(stream.data, bytes.data(), size);
  stream.size = size;
  return HN_OK;
}

bool Manager::PostToOwner(uint32_t message, intptr_t lParam) {
  return platform::PostThreadMessage(owner_, message, static_cast<uintptr_t>(id_), lParam);
}

int32_t Manager::Push(const uint8_t* data, uint32_t size) {
  Bytes bytes(data, data + size);  // copied before taking the lock
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  const uint32_t number = pushCount_ == UINT32_MAX ? 1 : pushCount_ + 1;  // never 0
  if (!PostToOwner(WM_HN_MANAGER_MSG_STARTED, static_cast<intptr_t>(number))) return E_HN_FAIL;
  pushCount_ = number;
  pending_.push_back(std::move(bytes));
  return HN_OK;
}

int32_t Manager::TakePushed(hn_stream& stream) {
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  if (pending_.empty()) {
    stream.size = 0;
    return E_HN_QUEUE_EMPTY;
  }
  const int32_t status = CopyToStream(pending_.front(), stream);
  if (status == HN_OK) pending_.pop_front();
  return status;
}

int32_t Manager::StoreAndNotify(HeldByNumber& held, uint32_t message, uint32_t msgNumber,
                                const uint8_t* data, uint32_t size) {
  Bytes bytes(data, data + size);
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  std::deque<Bytes>& queue = held[msgNumber];
  queue.push_back(std::move(bytes));
  if (!PostToOwner(message, static_cast<intptr_t>(msgNumber))) {
    queue.pop_back();
    if (queue.empty()) held.erase(msgNumber);
    return E_HN_FAIL;
  }
  return HN_OK;
}

int32_t Manager::Take(HeldByNumber& held, uint32_t msgNumber, hn_stream& stream) {
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  auto it = held.find(msgNumber);
  if (it == held.end()) {
    stream.size = 0;
    return E_HN_MESSAGE_NOT_FOUND;
  }
  const int32_t status = CopyToStream(it->second.front(), stream);
  if (status == HN_OK) {
    it->second.pop_front();
    if (it->second.empty()) held.erase(it);
  }
  return status;
}

int32_t Manager::StoreCompleted(uint32_t msgNumber, const uint8_t* data, uint32_t size) {
  return StoreAndNotify(completed_, WM_HN_MANAGER_MSG_COMPLETED, msgNumber, data, size);
}

int32_t Manager::TakeCompleted(uint32_t msgNumber, hn_stream& stream) {
  return Take(completed_, msgNumber, stream);
}

int32_t Manager::StoreEvent(uint32_t msgNumber, const uint8_t* data, uint32_t size) {
  return StoreAndNotify(events_, WM_HN_MANAGER_EVENT, msgNumber, data, size);
}

int32_t Manager::TakeEvent(uint32_t msgNumber, hn_stream& stream) {
  return Take(events_, msgNumber, stream);
}

int32_t Manager::Notify(uint32_t message, intptr_t lParam) {
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  return PostToOwner(message, lParam) ? HN_OK : E_HN_FAIL;
}

bool Manager::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void Manager::Close() {
  std::deque<Bytes> pending;
  HeldByNumber completed, events;
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    pending.swap(pending_);
    completed.swap(completed_);
    events.swap(events_);
  }
  // The held messages are freed here, outside the lock.
}

}  // namespace halvion_network
