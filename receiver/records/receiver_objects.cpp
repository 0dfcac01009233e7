#include "receiver/records/receiver_objects.h"

#include <algorithm>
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
