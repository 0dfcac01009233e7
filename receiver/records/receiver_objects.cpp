#include "receiver/records/receiver_objects.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>
#include <vector>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>

#include "receiver/records/receiver_events.h"

namespace receiver {

NX_DEFINE_CLASS(THVXReceiverObject)

namespace {

constexpr uint8_t kSignature[4] = {'T', 'P', 'F', '0'};

// The object that begins at `start`, read whole, when it is of a registered receiver class;
// null otherwise (another class, or damaged). Read whole, the stream stands at the object's
// end; otherwise its position is undefined.
std::unique_ptr<netmsg::TPersistent> ReadObjectAt(foundation::TStream& stream, int64_t start) {
  stream.SetPosition(start);
  std::string name;
  try {
    netmsg::TPSReader reader(stream);
    reader.ReadSignature();
    if (netmsg::TValueType t = reader.NextValue();
        t != netmsg::TValueType::vaString && t != netmsg::TValueType::vaLString)
      return nullptr;
    name = reader.ReadString();
  } catch (const foundation::EStreamError&) {
    return nullptr;
  }
  const netmsg::TClassInfo* info = netmsg::FindClass(name);
  if (info == nullptr || !IsReceiverStreamClass(*info)) return nullptr;
  std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
  auto* persistent = dynamic_cast<netmsg::TPSPersistent*>(object.get());
  if (persistent == nullptr) return nullptr;
  try {
    stream.SetPosition(start);
    netmsg::TPSReader reader(stream);
    reader.ReadSignature();
    persistent->Read_Data(reader);
  } catch (const foundation::Exception&) {
    return nullptr;  // damaged: found again by the signature search
  }
  return object;
}

std::unique_ptr<foundation::TMemoryStream> CopyOfRange(foundation::TStream& stream, int64_t from,
                                                        int64_t to) {
  auto part = std::make_unique<foundation::TMemoryStream>();
  part->SetSize(to - from);
  stream.SetPosition(from);
  if (to > from) stream.ReadBuffer(part->Memory(), to - from);
  part->SetPosition(0);
  return part;
}

}  // namespace

// ---- THVXReceiverObject -------------------------------------------------------------------------

void THVXReceiverObject::Read_Data(netmsg::TPSReader& Reader) {
  ReadReceiverObjectProperties(Reader, *this);
}

void THVXReceiverObject::LoadFromStream(foundation::TStream& Stream) {
  LoadObjectStream(*this, Stream);
}

void ReadReceiverObjectProperties(netmsg::TPSReader& Reader, netmsg::TPersistent& Object) {
  if (!netmsg::CheckClassName(Reader, Object)) throw netmsg::EReadError(netmsg::kInvalidStreamFormat);
  Reader.ReadListBegin();
  Reader.ReadPropertyList(Object);
  Reader.ReadListEnd();
}

void LoadObjectStream(netmsg::TPSPersistent& Object, foundation::TStream& Stream) {
  const int64_t start = Stream.Position();
  try {
    // First into a scratch object of the same class: a stream that fails part-way leaves
    // the object as it was.
    std::unique_ptr<netmsg::TPersistent> scratch = Object.ClassInfo().CreateInstance();
    auto* trial = dynamic_cast<netmsg::TPSPersistent*>(scratch.get());
    if (trial == nullptr) throw netmsg::EReadError(netmsg::kInvalidStreamFormat);
    netmsg::TPSReader check(Stream);
    check.ReadSignature();
    trial->Read_Data(check);

    Stream.SetPosition(start);
    netmsg::TPSReader reader(Stream);
    reader.ReadSignature();
    Object.Read_Data(reader);
  } catch (...) {
    Stream.SetPosition(start);
    throw;
  }
}

void WriteStreamBlock(netmsg::TPSWriter& Writer, const foundation::TMemoryStream& Block) {
  if (Block.Size() > INT32_MAX) throw foundation::EStreamError("Stream write error");
  Writer.WriteInteger(static_cast<int32_t>(Block.Size()));
  Writer.Write(Block.Memory(), Block.Size());
}

void ReadStreamBlock(netmsg::TPSReader& Reader, foundation::TMemoryStream& Block) {
  const int32_t size = Reader.ReadInteger();
  if (size < 0) throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  Reader.CheckLength(static_cast<uint64_t>(size));
  Block.SetSize(size);
  Block.SetPosition(0);
  Reader.Read(Block.Memory(), size);
  Block.SetPosition(0);
}

void SetStreamProperty(foundation::TMemoryStream& Target, foundation::TStream* Source) {
  if (Source == nullptr || Source == &Target) return;  // a stream set to itself keeps its bytes
  Target.Clear();
  Target.CopyFrom(*Source, 0);
  Target.SetPosition(0);
}

// ---- Object-stream container -------------------------------------------------------------------

int64_t FindStreamSignature(foundation::TStream* Stream) {
  if (Stream == nullptr) return -1;
  int64_t position = Stream->Position();
  const int64_t size = Stream->Size();
  // A memory stream is searched in place: the next object normally starts right here.
  if (auto* memory = dynamic_cast<foundation::TMemoryStream*>(Stream)) {
    if (position >= 0 && position + 4 <= size) {
      const uint8_t* base = memory->Memory();
      const void* found = ::memmem(base + position, static_cast<size_t>(size - position), kSignature, 4);
      if (found != nullptr) {
        const int64_t at = static_cast<const uint8_t*>(found) - base;
        Stream->SetPosition(at + 4);
        return at;
      }
    }
    Stream->SetPosition(size);
    return -1;
  }
  // A stream still arriving is searched in place as far as it has come, waiting for more.
  if (auto* incoming = dynamic_cast<foundation::TIncomingStream*>(Stream)) {
    int64_t from = std::max<int64_t>(position, 0);
    for (;;) {
      const int64_t have = incoming->WaitFor(from, 4);
      const uint8_t* base = incoming->Memory();
      if (have >= 4) {
        const void* found = ::memmem(base + from, static_cast<size_t>(have), kSignature, 4);
        if (found != nullptr) {
          const int64_t at = static_cast<const uint8_t*>(found) - base;
          Stream->SetPosition(at + 4);
          return at;
        }
      }
      if (incoming->Ended() && from + have >= incoming->Size()) break;
      from += std::max<int64_t>(0, have - 3);  // the last three bytes may begin a signature
    }
    Stream->SetPosition(Stream->Size());
    return -1;
  }
  constexpr int64_t kChunk = 4096;
  std::vector<uint8_t> buffer;
  while (position + 4 <= size) {
    const int64_t count = std::min(kChunk + 3, size - position);
    buffer.resize(static_cast<size_t>(count));
    Stream->SetPosition(position);
    Stream->ReadBuffer(buffer.data(), count);
    for (int64_t i = 0; i + 4 <= count; ++i)
      if (std::memcmp(buffer.data() + i, kSignature, 4) == 0) {
        Stream->SetPosition(position + i + 4);
        return position + i;
      }
    position += count - 3;  // the last three bytes may begin a signature
  }
  Stream->SetPosition(size);
  return -1;
}

namespace {

// The walk both routines below share: each object of a registered receiver class is read
// once, to its end (so signature bytes inside its data do not cut it), and handed to `Read`
// with its range; anything else runs up to the next signature and goes to `Other`.
void WalkObjectStreams(
    foundation::TStream& Stream,
    const std::function<void(int64_t, int64_t, std::unique_ptr<netmsg::TPersistent>)>& Read,
    const std::function<void(int64_t, int64_t)>& Other) {
  RegisterReceiverObjectClasses();
  Stream.SetPosition(0);
  int64_t start = FindStreamSignature(&Stream);
  while (start >= 0) {
    if (std::unique_ptr<netmsg::TPersistent> object = ReadObjectAt(Stream, start)) {
      const int64_t end = Stream.Position();
      Read(start, end, std::move(object));
      Stream.SetPosition(end);
      start = FindStreamSignature(&Stream);
      continue;
    }
    // An unknown class or a damaged object: it runs up to the next signature.
    Stream.SetPosition(start + 4);
    const int64_t next = FindStreamSignature(&Stream);
    Other(start, next >= 0 ? next : Stream.Size());
    start = next;
  }
}

}  // namespace

void SplitObjectStreams(foundation::TStream* Stream, TObjectStreamList& List) {
  List.clear();
  if (Stream == nullptr) return;
  const auto copy = [&](int64_t from, int64_t to) {
    List.push_back(CopyOfRange(*Stream, from, to));
  };
  WalkObjectStreams(
      *Stream, [&](int64_t from, int64_t to, std::unique_ptr<netmsg::TPersistent>) { copy(from, to); }, copy);
}

void ReadContainerObjects(foundation::TStream* Stream, const std::function<void(TContainerObject&)>& Take) {
  if (Stream == nullptr) return;
  WalkObjectStreams(
      *Stream,
      [&](int64_t, int64_t, std::unique_ptr<netmsg::TPersistent> object) {
        TContainerObject item;
        item.Object = std::move(object);
        Take(item);
      },
      [&](int64_t from, int64_t to) {
        TContainerObject item;
        item.Bytes = CopyOfRange(*Stream, from, to);
        Take(item);
      });
}

namespace {

// The bytes of a stream that have arrived, for a reader on another thread. A read that
// would need bytes past Limit while the stream is not whole yet is cut there and marked:
// what was read from it may differ from what the stream will hold, so it is read again.
class TArrivedView : public foundation::TStream {
 public:
  TArrivedView(const uint8_t* Memory, int64_t Limit, int64_t Size) : FMemory(Memory), FLimit(Limit), FSize(Size) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    if (FPosition + Count > FLimit && FLimit < FSize) FShort = true;
    const int64_t n = std::min(Count, std::max<int64_t>(0, std::min(FLimit, FSize) - FPosition));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { throw foundation::EStreamError("Stream write error"); }
  int64_t Size() const override { return FSize; }
  void SetSize(int64_t) override { throw foundation::EStreamError("Stream write error"); }
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t Position) override { FPosition = Position < 0 ? 0 : Position; }
  bool Short() const { return FShort; }

 private:
  const uint8_t* FMemory;
  int64_t FLimit, FSize;
  int64_t FPosition = 0;
  bool FShort = false;
};

// What a reading thread found at one signature.
struct TObjectAt {
  int64_t Start = 0;
  int64_t Limit = 0;  // the bytes it could read
  bool Done = false;
  bool Again = false;  // it needed bytes that had not arrived: read it again the waiting way
  int64_t End = -1;    // read whole: where it ends
  std::unique_ptr<netmsg::TPersistent> Object;
  std::exception_ptr Failure;
};

}  // namespace

void ReadContainerObjectsInParallel(foundation::TStream* Stream, unsigned Threads,
                                    const std::function<void(netmsg::TPersistent&)>& Prepare,
                                    const std::function<void(TContainerObject&)>& Take) {
  if (Stream == nullptr) return;
  auto* memory = dynamic_cast<foundation::TMemoryStream*>(Stream);
  auto* incoming = dynamic_cast<foundation::TIncomingStream*>(Stream);
  if (Threads == 0 || (memory == nullptr && incoming == nullptr)) {
    ReadContainerObjects(Stream, [&](TContainerObject& item) {
      if (item.Object != nullptr) Prepare(*item.Object);
      Take(item);
    });
    return;
  }
  RegisterReceiverObjectClasses();
  const uint8_t* base = memory != nullptr ? memory->Memory() : incoming->Memory();
  // How far the bytes are there, and whether that is all of them.
  const auto arrived = [&](int64_t& Have, bool& Whole) {
    if (memory != nullptr) {
      Have = memory->Size();
      Whole = true;
      return;
    }
    Whole = incoming->Ended();
    Have = incoming->ArrivedCount();
  };

  // Every signature is read on a reading thread as if an object began there; the walk below
  // then takes the results it meets in the plain walk's order and leaves the others (those
  // that lay inside an object's data).
  std::mutex lock;
  std::condition_variable doneOne, work;
  std::deque<TObjectAt> found;  // in position order; stable addresses while it grows at the back
  size_t handedOut = 0;         // found[0 .. handedOut) are taken or being read
  bool stopping = false;
  const auto readOne = [&](TObjectAt& at) {
    TArrivedView view(base, at.Limit, Stream->Size());
    try {
      at.Object = ReadObjectAt(view, at.Start);
      if (at.Object != nullptr) {
        at.End = view.Position();
        if (!view.Short()) Prepare(*at.Object);
      }
    } catch (...) {
      at.Failure = std::current_exception();
    }
    at.Again = view.Short();
  };
  std::vector<std::thread> readers;
  struct TStop {
    std::mutex& Lock;
    std::condition_variable& Work;
    bool& Stopping;
    std::vector<std::thread>& Readers;
    ~TStop() {
      {
        std::lock_guard guard(Lock);
        Stopping = true;
      }
      Work.notify_all();
      for (std::thread& t : Readers) t.join();
    }
  } stop{lock, work, stopping, readers};
  for (unsigned i = 0; i < Threads; ++i)
    readers.emplace_back([&] {
      for (;;) {
        TObjectAt* at = nullptr;
        {
          std::unique_lock guard(lock);
          work.wait(guard, [&] { return stopping || handedOut < found.size(); });
          if (stopping) return;
          at = &found[handedOut++];
        }
        readOne(*at);
        {
          std::lock_guard guard(lock);
          at->Done = true;
        }
        doneOne.notify_all();
      }
    });

  // Finds the signatures in the bytes that arrived since the last look; false when the
  // stream is whole and every signature is known.
  int64_t searched = 0;  // signatures starting before this are known
  bool allKnown = false;
  const auto findMore = [&](bool Wait) {
    if (allKnown) return false;
    int64_t have = 0;
    bool whole = false;
    arrived(have, whole);
    if (Wait && !whole && have - searched < 4) {  // nothing new to look at: wait for more
      incoming->WaitFor(have, 1);
      arrived(have, whole);
    }
    std::vector<int64_t> starts;
    for (int64_t from = searched; from + 4 <= have;) {
      const void* hit = ::memmem(base + from, static_cast<size_t>(have - from), kSignature, 4);
      if (hit == nullptr) break;
      const int64_t at = static_cast<const uint8_t*>(hit) - base;
      starts.push_back(at);
      from = at + 4;
    }
    searched = whole ? have : std::max(searched, have - 3);
    if (whole) allKnown = true;
    if (!starts.empty()) {
      std::lock_guard guard(lock);
      for (int64_t at : starts) {
        found.emplace_back();
        found.back().Start = at;
        found.back().Limit = have;
      }
    }
    work.notify_all();
    return true;
  };

  // The walk: as the plain one, over the results.
  size_t next = 0;  // the first result not yet passed
  // The first known signature at or after From; -1 when the stream holds none.
  const auto signatureFrom = [&](int64_t From) -> int64_t {
    for (;;) {
      {
        std::lock_guard guard(lock);
        while (next < found.size() && found[next].Start < From) ++next;
        if (next < found.size()) return found[next].Start;
      }
      if (!findMore(true)) return -1;
    }
  };
  int64_t start = signatureFrom(0);
  while (start >= 0) {
    TObjectAt* at = nullptr;
    {
      std::unique_lock guard(lock);
      at = &found[next];
      doneOne.wait(guard, [&] { return at->Done; });
    }
    std::unique_ptr<netmsg::TPersistent> object;
    int64_t end = -1;
    if (at->Again) {
      // Read past what had arrived: the plain way, waiting for the bytes.
      object = ReadObjectAt(*Stream, start);
      if (object != nullptr) {
        end = Stream->Position();
        Prepare(*object);
      }
    } else {
      if (at->Failure) std::rethrow_exception(at->Failure);
      object = std::move(at->Object);
      end = at->End;
    }
    if (object != nullptr) {
      TContainerObject item;
      item.Object = std::move(object);
      Take(item);
      start = signatureFrom(end);
      continue;
    }
    // An unknown class or a damaged object: it runs up to the next signature.
    const int64_t following = signatureFrom(start + 4);
    TContainerObject item;
    item.Bytes = CopyOfRange(*Stream, start, following >= 0 ? following : Stream->Size());
    Take(item);
    start = following;
  }
}

void ReadStreamClassName(foundation::TStream* Stream, std::string& Name) {
  Name.clear();
  if (Stream == nullptr) return;
  Stream->SetPosition(0);
  try {
    netmsg::TPSReader reader(*Stream);
    reader.ReadSignature();
    const netmsg::TValueType t = reader.NextValue();
    if (t == netmsg::TValueType::vaString || t == netmsg::TValueType::vaLString)
      Name = reader.ReadString();
  } catch (...) {
    Stream->SetPosition(0);
    throw;
  }
  Stream->SetPosition(0);
}

void RegisterReceiverObjectClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    netmsg::RegisterClass(THVXReceiverObject::StaticClassInfo());
    netmsg::RegisterClass(TReceiverEvent::StaticClassInfo());
  });
}

bool IsReceiverStreamClass(const netmsg::TClassInfo& Info) {
  return Info.InheritsFrom(THVXReceiverObject::StaticClassInfo()) ||
         Info.InheritsFrom(TReceiverEvent::StaticClassInfo());
}

}  // namespace receiver
