/*
 * Simulates a panel that speaks the TNXPID0004 messages, layered on PanelSim, which runs the link
 * and drafts each answer. The constructor hooks Amend into PanelSim, so every draft passes through
 * it on the simulator's thread and is rewritten from the options, the login state and an EEPROM
 * image. Image writes, whether requested over the link or made through ChangeImage, go through
 * WriteLocked, which also bumps the change counters kept inside the image. The test's own calls
 * share this state with the simulator's thread, so lock_ guards it; the helpers named Locked
 * expect it to be held already.
 */
#include "tools/peers/quillor_panel_sim.h"

#include <algorithm>

#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"

namespace peers {

namespace {

constexpr size_t kOlaImageSize = 131072;
constexpr size_t kYClassImageSize = 8192;
// One byte per counter, at 40704 to 40911. That range lies in the page of counter 160 (40704 to
// 40959), so a write into the counters bumps counter 160 as well.
constexpr uint32_t kOlaCounterArea = 0x9F00;
constexpr int kOlaCounters = 208;

// The first address counter g of an OLA panel covers.
uint32_t OlaPage(int g) { return g <= 160 ? static_cast<uint32_t>(g - 1) * 256u : static_cast<uint32_t>(g) * 256u + 45200u; }

// The last byte is the sum of the others, modulo 256.
bool SumHolds(const std::vector<uint8_t>& frame) {
  // An empty frame has no sum byte to compare and counts as bad; the check also keeps back() off
  // an empty vector.
  if (frame.empty()) return false;
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < frame.size(); ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  return sum == frame.back();
}

}  // namespace

// `at` counts hexadecimal digits, not bytes: for "0B1C2D3E", at 2 gives 0x1C. A pair that is not
// wholly inside the string gives 0.
uint8_t SerialNoByte(const std::string& serialNo, size_t at) {
  return at + 1 < serialNo.size() ? netmsg::HexDigitsToByte(serialNo.substr(at, 2)) : 0;
}

QuillorPanelSimOptions OlaPanelOptions() {
  QuillorPanelSimOptions options;
  options.panel.ipModule = false;
  return options;
}

QuillorPanelSimOptions WQRTPanelOptions() {
  QuillorPanelSimOptions options;
  options.panel.ipModule = false;
  options.variable = false;
  // Family and product read together as one 16-bit number: 0xA4 * 256 + 0x1E = 42014.
  options.familyId = 0xA4;
  options.productId = 0x1E;  // 42014
  options.serialNo = "0B1C2D3E";
  options.firmVersion = 2;
  options.firmRevision = 0x30;
  options.userNumber = 2;
  return options;
}

QuillorPanelSim::QuillorPanelSim(QuillorPanelSimOptions options) : options_(std::move(options)) {
  if (options_.communicator)
    image_ = LP896FixtureImage();
  else
    image_.assign(options_.variable ? kOlaImageSize : kYClassImageSize, 0);
  // The image is filled before PanelSim exists, as answers may be amended from then on. An
  // amendAnswer set in the caller's options is replaced here; the other panel options pass
  // through.
  PanelSimOptions panel = options_.panel;
  panel.amendAnswer = [this](netmsg::TNXCustomMessage& answer) { Amend(answer); };
  sim_ = std::make_unique<PanelSim>(panel);
}

// PanelSim goes first: its destructor joins the thread that calls Amend, which uses the other
// members.
QuillorPanelSim::~QuillorPanelSim() { sim_.reset(); }

// Only the paged image has a counter per g, and there g is clamped to 1..208 (0 gives counter 1).
// The other two images have a single counter and ignore g.
size_t QuillorPanelSim::CounterIndex(int g) const {
  if (options_.communicator) return 33;
  if (!options_.variable) return image_.size() - 1;
  return kOlaCounterArea + static_cast<size_t>(std::clamp(g, 1, kOlaCounters) - 1);
}

// Needs lock_. A write that is empty or reaches past the image is dropped whole and bumps nothing.
// Counters are bytes and wrap from 255 to 0.
void QuillorPanelSim::WriteLocked(uint32_t address, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || address + bytes.size() > image_.size()) return;
  std::copy(bytes.begin(), bytes.end(), image_.begin() + address);
  if (options_.communicator) {
    ++image_[CounterIndex(0)];
    return;
  }
  if (!options_.variable) {
    ++image_.back();
    return;
  }
  const uint64_t end = uint64_t{address} + bytes.size();
  // Bumps each page the write overlaps: 10 bytes at 250 end at 260 and bump counters 1 and 2.
  // Addresses 40960 to 86415 and those from 98704 on belong to no page, so writes there leave the
  // counters alone.
  for (int g = 1; g <= kOlaCounters; ++g) {
    const uint64_t first = OlaPage(g);
    if (first < end && address < first + 256) ++image_[CounterIndex(g)];
  }
}

void QuillorPanelSim::Amend(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  std::lock_guard guard(lock_);
  const QuillorPanelSimOptions& o = options_;
  // The order of these checks matters: a communicator falls through to the common handling when
  // its own handler declines, while a memory key takes over every answer.
  if (o.communicator && AmendCommunicator(answer)) return;
  if (o.memoryKey) {
    AmendMemoryKeyLocked(answer);
    return;
  }
  if (auto* keepAlive = dynamic_cast<TNXQP903_PanelKeepAliveMessage*>(&answer)) {
    keepAlives_.push_back(keepAlive->Data.Bytes());
    if (!SumHolds(keepAlives_.back())) ++badSums_;
    return;  // the IP module's answer stays PanelSim's
  }
  if (auto* raw = dynamic_cast<TNXChannel_RawCommandMessage*>(&answer)) {
    keepAlives_.push_back(raw->Data.Bytes());
    if (!SumHolds(keepAlives_.back())) ++badSums_;
    answer.ResultCode = 0;
    return;
  }
  if (!dynamic_cast<INXPID0004_Message*>(&answer)) return;
  if (AmendModuleLocked(answer)) return;
  // Drops the result PanelSim drafted, since this class judges the session by session_ and not by
  // PanelSim's login.
  answer.ResultCode = 0;
  if (auto* identify = dynamic_cast<TNXPID0004_PanelIdentifyMessage*>(&answer)) {
    TNXPID0004_PanelDescriptor& d = identify->PanelDescriptor;
    d.FamilyID = o.familyId;
    d.ProductID = o.productId;
    d.SerialNo = o.serialNo;
    d.FirmVersion = o.firmVersion;
    d.FirmRevision = o.firmRevision;
    d.FirmBuild = o.firmBuild;
    d.BootVersion = o.bootVersion;
    d.BootRevision = o.bootRevision;
    d.BootBuild = o.bootBuild;
    d.HardwareVersion = o.hardwareVersion;
    d.HardwareRevision = o.hardwareRevision;
    d.HardwareBuild = o.hardwareBuild;
  } else if (auto* initiate = dynamic_cast<TNXPID0004_InitiateConnectionMessage*>(&answer)) {
    std::vector<uint8_t> frame(37, 0);
    frame[0] = o.familyId;
    frame[1] = o.productId;
    frame[5] = o.firmVersion;
    frame[6] = o.firmRevision;
    frame[7] = o.firmBuild;
    for (size_t i = 0; i < 4; ++i) frame[17 + i] = SerialNoByte(o.serialNo, 2 * i);
    initiate->SetData(frame);
  } else if (auto* params = dynamic_cast<TNXPID0004_ConfigureConnectionParams*>(&answer)) {
    // Login takes two requests: the credentials are kept here and compared when
    // TNXPID0004_InstallerLoginMessage arrives. They must be copied before the fields are cleared
    // below.
    installerLogin_ = params->LoginMode == TNXLoginMode::lmInstaller;
    loginPanelId_ = installerLogin_ ? params->PanelId : params->LoggedUserCode;
    loginPCPassword_ = params->PCPassword;
    // Secrets are not sent back.
    params->PanelId.clear();
    params->PCPassword.clear();
    params->LoggedUserCode.clear();
  } else if (dynamic_cast<TNXPID0004_InstallerLoginMessage*>(&answer)) {
    // A refused login also ends a session that was open. Credentials sent in any mode but
    // lmInstaller never match here.
    session_ = installerLogin_ && loginPanelId_ == o.panelId && loginPCPassword_ == o.pcPassword;
    if (session_) ++logins_;
    else answer.ResultCode = kQuillorInvalidLogin;
  } else if (auto* endUser = dynamic_cast<TNXPID0004_EndUserLoginMessage*>(&answer)) {
    // Checked against this message's own code alone; the parameters kept earlier play no part.
    session_ = endUser->PCUserCode == o.userCode;
    endUser->PCUserCode.clear();
    if (session_) {
      ++logins_;
      endUser->UserNumber = o.userNumber;
      endUser->UserOptions = o.userOptions;
    } else {
      answer.ResultCode = kQuillorInvalidLogin;
    }
  } else if (dynamic_cast<TNXPID0004_TerminateConnectionMessage*>(&answer)) {
    session_ = false;
  } else if (!session_) {
    // Every branch below needs a session; identify, initiate, the login steps and terminate come
    // earlier because they must work without one.
    answer.ResultCode = kQuillorNoSession;
  } else if (AmendBusModulesLocked(answer)) {
    // a bus module's answer
  } else if (AmendEvents(answer)) {
    // an event memory's answer
  } else if (AmendProgrammingLocked(answer)) {
  } else if (AmendClockLocked(answer)) {
  } else if (AmendFirmwareLocked(answer)) {
  } else if (auto* read = dynamic_cast<TNXPID0004_ReadCPProgrammingMessage*>(&answer)) {
    // The chunk selects 64 KiB and BlockStart counts within it: chunk 1 with 0x5190 is 65536 +
    // 20880 = 86416, the first address of counter 161.
    const size_t start = size_t{read->EEProm64KChunk} * 65536 + (read->BlockStart & 0xFFFF);
    // SetShortReads cuts bytes off the end: 32 asked with 4 missing gives 28. The test keeps the
    // unsigned subtraction from wrapping when more is missing than was asked.
    const size_t size = read->BlockSize > shortReads_ ? read->BlockSize - shortReads_ : 0;
    std::vector<uint8_t> bytes(size, 0xFF);
    for (size_t i = 0; i < size; ++i)
      if (start + i < image_.size()) bytes[i] = image_[start + i];
    read->SetData(bytes);
  } else if (auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> bytes;
    write->GetData(bytes);
    WriteLocked(static_cast<uint32_t>(size_t{write->EEProm64KChunk} * 65536 + write->BlockStart), bytes);
  } else if (auto* ram = dynamic_cast<TNXPID0004_MonitoringMessage*>(&answer)) {
    std::vector<uint8_t> block(32, 0);
    block[0] = static_cast<uint8_t>(ram->BlockNo);
    ram->SetData(block);
  }
  // Runs for refused requests too, but not for the answers that returned early above.
  PatchAuthorizationLocked(answer);
}

std::vector<uint8_t> QuillorPanelSim::Image() const {
  std::lock_guard guard(lock_);
  return image_;
}

// Goes the same way as a write over the link, counters included, but needs no session.
void QuillorPanelSim::ChangeImage(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard guard(lock_);
  WriteLocked(address, bytes);
}

void QuillorPanelSim::SetCounter(int g, uint8_t value) {
  std::lock_guard guard(lock_);
  // Stored directly, not through WriteLocked, so that setting a counter does not bump one.
  image_[CounterIndex(g)] = value;
}

uint8_t QuillorPanelSim::Counter(int g) const {
  std::lock_guard guard(lock_);
  return image_[CounterIndex(g)];
}

void QuillorPanelSim::SetShortReads(size_t missing) {
  std::lock_guard guard(lock_);
  shortReads_ = missing;
}

bool QuillorPanelSim::InitiateConnection() {
  netmsg::TNXPID0004_InitiateConnectionMessage initiate;
  // Fills the message as an answer would be filled. Amend has released lock_ by the time it
  // returns, so the send happens without it.
  Amend(initiate);
  return sim_->SendUnsolicited(initiate);
}

bool QuillorPanelSim::LoggedIn() const {
  std::lock_guard guard(lock_);
  return session_;
}

int QuillorPanelSim::Logins() const {
  std::lock_guard guard(lock_);
  return logins_;
}

std::vector<std::vector<uint8_t>> QuillorPanelSim::KeepAlives() const {
  std::lock_guard guard(lock_);
  return keepAlives_;
}

int QuillorPanelSim::BadKeepAliveSums() const {
  std::lock_guard guard(lock_);
  return badSums_;
}

std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> QuillorPanelSim::FramesOf(const std::string& className) const {
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> out;
  for (const PanelFrame& frame : sim_->Frames())
    if (frame.className == className && frame.message) out.push_back(frame.message);
  return out;
}

}  // namespace peers
