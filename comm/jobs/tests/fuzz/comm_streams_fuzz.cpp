// Discard lists, notifications, progress records, connection sequences and transfer-info
// lists cross threads as streams: any bytes must load into each (wholly or up to a read
// error, keeping what was read) without crashing, hanging or leaking, and what was read
// must save, load again without an error and save to the same bytes.
#include "comm/events/discard_list.h"
#include "comm/events/event_list.h"
#include "comm/events/notify_messages.h"
#include "comm/jobs/com_progress.h"
#include "foundation/errors.h"
#include "netmsg/message_units.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Loads the bytes (a read error keeps what was read), saves, reloads and saves again; the
// two saves must be equal. With `settles`, for objects holding messages, the second save
// may differ from the first (a message value equal to 0 is left out and then reads back as
// the constructor's default, the start time for one) but must read back to itself.
template <class T>
void RoundTrip(const std::string& bytes, const std::function<void(T&, foundation::TMemoryStream&)>& load,
               const std::function<std::string(T&)>& save, bool settles = false) {
  T first;
  try {
    foundation::TMemoryStream input(bytes);
    load(first, input);
  } catch (const foundation::Exception&) {
  }
  std::string saved = save(first);
  for (int generation = 0; generation < (settles ? 2 : 1); ++generation) {
    T next;
    try {
      foundation::TMemoryStream again(saved);
      load(next, again);
    } catch (const foundation::Exception&) {
      std::abort();  // what this program writes, it must read
    }
    const std::string resaved = save(next);
    if (resaved != saved && (!settles || generation > 0)) std::abort();
    saved = resaved;
  }
}

template <class T>
std::string SaveConst(T& object) {
  foundation::TMemoryStream out;
  object.SaveToStream(out);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netmsg::RegisterNetmsgUnits();
  comm::RegisterCommEventClasses();
  comm::progress::RegisterComProgressClasses();
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  RoundTrip<comm::TSEventDiscardedList>(
      bytes, [](auto& list, auto& in) { list.LoadFromStream(in); }, SaveConst<comm::TSEventDiscardedList>);
  RoundTrip<comm::progress::TComProgress>(
      bytes, [](auto& p, auto& in) { p.LoadFromStream(in); }, SaveConst<comm::progress::TComProgress>);
  RoundTrip<comm::progress::TComTransferInfoList>(
      bytes, [](auto& list, auto& in) { list.LoadFromStream(in); }, SaveConst<comm::progress::TComTransferInfoList>);
  RoundTrip<comm::progress::THNPConnection>(
      bytes, [](auto& c, auto& in) { c.LoadFromStream(in); }, SaveConst<comm::progress::THNPConnection>,
      /*settles=*/true);

  // A notification: a loaded one is written as GetNotifyEvent writes it.
  std::unique_ptr<comm::TNXCustomNotifyMSg> msg;
  try {
    foundation::TMemoryStream input(bytes);
    msg = comm::ReadNotification(input);
  } catch (const foundation::Exception&) {
  }
  if (msg) {
    foundation::TMemoryStream first;
    if (netmsg::PersistentToStream(msg.get(), &first) < 0) std::abort();
    std::unique_ptr<comm::TNXCustomNotifyMSg> again;
    try {
      again = comm::ReadNotification(first);
    } catch (const foundation::Exception&) {
      std::abort();
    }
    if (!again) std::abort();
    foundation::TMemoryStream second;
    netmsg::PersistentToStream(again.get(), &second);
    if (second.Bytes() != first.Bytes()) std::abort();
  }
  return 0;
}
