// Registration and link through the frame handler: frames built by the simulated panel IP
// module are handed to the driver as its state-machine thread hands them, and the replies
// the driver pushes to the network library are opened as the module opens them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "driver/account_registry.h"
#include "driver/registration.h"
#include "driver/security_profiles.h"
#include "driver/tests/reporting_fixture.h"
#include "netmsg/crypto_adapters.h"

namespace registration_test {

using hvnet_test::Int32;
using hvnet_test::ReportingFixture;

// Copies the characters one to one, without a terminating zero, so the result compares equal to
// keys and texts that the account holds as plain bytes.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Drives one simulated module at a time against the receiver. Register leaves the account key it
// was handed in replyKey_, and Link encrypts with that key, so a test has to call Register before
// Link. When several modules take turns, the three fields describe the one that registered last.
class Registration : public ReportingFixture {
 protected:
  // The timings come back in later checks: after a registration over IP with this profile the
  // account holds the polling time of 60 as its fLinkTime and 180 as its fSupervisionTime. The
  // profile has to be there before a module names its id, or the information step answers with
  // status 2.
  void AddProfile(uint32_t id) {
    auto* profile = new TNXIPRProfile;
    profile->fProfileID = id;
    profile->fPollingTime = 60;
    profile->fPollingRetries = 4;
    profile->fPollingDelay = 30;
    profile->fSupervisionTime = 180;
    profile->fEventTime = 15;
    profile->fEventRetries = 5;
    receiver_->fProfiles.Add(profile);
  }

  // Looks among the IP accounts only. An account created over SMS is filed under tartSMS and has
  // to be fetched with that type, as OverSMS does.
  TNXIPRAccount* Account(const peers::IpModuleSim& sim) {
    return receiver_->fAccounts.GetTNXIPRAccount(sim.Options().mac, tartIP);
  }

  // The three registration steps; expects each reply.
  void Register(peers::IpModuleSim& sim) {
    const uint8_t s = sim.Options().selector;
    // All three steps use the key made from the password. The account key exists only once the
    // second reply has delivered it, and it first serves for link frames.
    const auto key = sim.PasswordKey(s);
    auto r21 = Exchange(sim, 4, 0x20, Int32(sim.Echo()), s, key);
    // A failed ASSERT leaves only this helper, not the test that called it; the test runs on with
    // whatever idByte_, replyKey_ and status_ held at that point.
    ASSERT_TRUE(r21);
    ASSERT_EQ(r21->subCommand, 0x21);
    // The module keeps the account id byte the way RequestTransactionId does.
    idByte_ = r21->body.at(4);
    auto body = sim.RegistrationInfoBody();
    // Byte 4 must repeat the id byte from the first reply. With any other value the driver answers
    // status 10 and stores no key, as the "wrong account id" case shows.
    body[4] = idByte_;
    auto r23 = Exchange(sim, 4, 0x22, body, s, key);
    ASSERT_TRUE(r23);
    ASSERT_EQ(r23->subCommand, 0x23);
    // Layout of the 39-byte reply body: bytes 5 to 36 are the 32 key digits, bytes 37 and 38 the
    // status, low byte first. A duplicate number arrives as 05 00 and becomes 5.
    replyKey_.assign(r23->body.begin() + 5, r23->body.begin() + 37);
    status_ = static_cast<uint16_t>(r23->body[37] | (r23->body[38] << 8));
    auto r25 = Exchange(sim, 4, 0x24, Int32(sim.Echo()), s, key);
    ASSERT_TRUE(r25);
    ASSERT_EQ(r25->subCommand, 0x25);
  }

  // Sends one link frame under the key from the last Register. Passing another port makes the same
  // module appear behind a changed address mapping, which the driver must follow.
  std::optional<peers::IpModuleReply> Link(peers::IpModuleSim& sim, int32_t* result = nullptr,
                                           uint16_t port = kPanelPort) {
    return Exchange(sim, 0, 0, sim.LinkBody(), sim.Options().selector,
                    std::vector<uint8_t>(replyKey_.begin(), replyKey_.end()), result, port);
  }

  uint8_t idByte_ = 0;
  std::string replyKey_;
  // Starts at a value that none of the expected statuses uses, so a registration that broke off
  // before the second reply cannot pass for an accepted one, which is 0.
  uint16_t status_ = 0xFFFF;
};

TEST_F(Registration, RegistersAndLinksWithEachSelector) {
  AddProfile(1);
  for (uint8_t selector : {1, 2, 4}) {
    // The plus sign promotes the uint8_t to int; without it the trace would print an unreadable
    // control character instead of the number.
    SCOPED_TRACE(+selector);
    peers::IpModuleSimOptions options;
    options.password = "secret";
    options.selector = selector;
    // A different last MAC byte per round makes each selector a separate module. Without it the
    // rounds would share one account and the final count of 3 would fail.
    options.mac[5] = selector;
    options.destination = 0x42;
    peers::IpModuleSim sim(options);

    const auto key = sim.PasswordKey(selector);
    int32_t result = 0;
    // This request is sent apart from Register so that its result code and reply headers can be
    // checked. Register repeats it below; the driver then reuses the account, so the pointer taken
    // here stays the right one.
    auto r21 = Exchange(sim, 4, 0x20, Int32(0), selector, key, &result);
    ASSERT_TRUE(r21);
    EXPECT_EQ(result, ipr::S_REGISTRATION_REPLY);
    TNXIPRAccount* account = Account(sim);
    ASSERT_NE(account, nullptr);
    // Reply headers: the request's version, the account's destination as source, the
    // selector twice, the account's MAC address.
    EXPECT_EQ(r21->version, options.version);
    EXPECT_EQ(r21->innerVersion, options.version);
    EXPECT_EQ(r21->source, 0x42);
    EXPECT_EQ(r21->selector, selector);
    EXPECT_EQ(r21->selectorCopy, selector);
    EXPECT_EQ(r21->mac, options.mac);
    EXPECT_EQ(r21->body.size(), 6u);
    // Only the low byte of the account id travels in the reply. An id of 900, which is 0x384,
    // would show up as 0x84.
    EXPECT_EQ(r21->body[4], static_cast<uint8_t>(account->fAccountId));
    EXPECT_EQ(account->fLastIPAddress, (std::vector<uint8_t>{127, 0, 0, 1}));
    EXPECT_EQ(account->fLastIPPort, kPanelPort);

    // Empties the queue so that the single message counted after Register belongs to the
    // registration itself.
    HostMessages();
    Register(sim);
    EXPECT_EQ(status_, ipr::kRegistrationAccepted);
    EXPECT_EQ(replyKey_.size(), 32u);
    EXPECT_TRUE(std::all_of(replyKey_.begin(), replyKey_.end(), ::isdigit));
    EXPECT_EQ(account->fAccountKey, Bytes(replyKey_));
    EXPECT_EQ(account->fAccountNo, (std::vector<uint8_t>(options.accountNo.begin(), options.accountNo.end())));
    EXPECT_EQ(account->fPanelSerialNo, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(account->fLinkTime, 60u);
    EXPECT_EQ(account->fSupervisionTime, 180u);
    // The text is 16 characters long, and the padding spaces are stored with it rather than
    // trimmed.
    EXPECT_EQ(account->fModuleInfo, Bytes("IP module       "));
    EXPECT_TRUE(account->fRegistered);
    const auto posted = HostMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_AccountRegistration);
    EXPECT_EQ(static_cast<int32_t>(posted[0].wParam), account->fAccountId);
    EXPECT_EQ(static_cast<int32_t>(posted[0].lParam), ipr::S_REGISTRATION_COMPLETE);

    // The first link after registration asks the module to fetch its timings; the next
    // one, with a fresh time stamp, is acknowledged.
    auto first = Link(sim, &result);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->subCommand, ipr::kSubProfileUpdate);
    EXPECT_EQ(result, ipr::S_LINK_PROFILE_UPDATE);
    auto second = Link(sim, &result);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->subCommand, ipr::kSubAck);
    EXPECT_EQ(result, ipr::S_LINK_ACK);
    // After its first four bytes the acknowledgement carries the panel serial number registered
    // above, followed by four zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(second->body.begin() + 4, second->body.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(account->fMonitoringStatus, kMonitoringAlive);
    const auto links = HostMessages();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].message, WM_AccountLink);
    EXPECT_EQ(static_cast<int32_t>(links[1].lParam), ipr::S_LINK_ACK);
  }
  // Each module got its own account id.
  EXPECT_EQ(receiver_->fAccounts.GetCount(), 3);
  EXPECT_EQ(receiver_->fMaxAccountID, 3);
}

TEST_F(Registration, AccountIdsWrapFromTheHighestToOne) {
  AddProfile(1);
  // One below the largest int32_t: the first module gets 0x7FFFFFFF, and the next must get 1,
  // neither a negative number nor 0. Zero is the id that a posted message carries when there is no
  // account.
  receiver_->fMaxAccountID = 0x7FFFFFFE;
  std::vector<int32_t> ids;
  for (uint8_t last : {0x51, 0x52, 0x53}) {
    peers::IpModuleSimOptions options;
    options.password = "secret";
    options.mac[5] = last;
    peers::IpModuleSim sim(options);
    // The transaction id request alone creates the account and gives it its id, so the other two
    // steps are not needed here.
    ASSERT_TRUE(Exchange(sim, 4, 0x20, Int32(0), options.selector, sim.PasswordKey(options.selector)));
    ASSERT_NE(Account(sim), nullptr);
    ids.push_back(Account(sim)->fAccountId);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{0x7FFFFFFF, 1, 2}));
}

TEST_F(Registration, LinkWindowIsPlusMinus120Seconds) {
  AddProfile(1);
  peers::IpModuleSimOptions options;
  options.password = "secret";
  peers::IpModuleSim sim(options);
  Register(sim);
  ASSERT_TRUE(Link(sim));  // clears the profile-update flag
  receiver_->fTimeStampShift = 100000;

  // The offset is added to the driver's own time. Both limits belong to the window: 120 seconds
  // early or late still gets sub-command 1, and 121 seconds either way gets 2.
  struct Case {
    int64_t offset;
    uint8_t sub;
  } cases[] = {{0, 1}, {120, 1}, {-120, 1}, {121, 2}, {-121, 2}};
  for (const auto& c : cases) {
    // The reply carries the T it was judged by; retry in the rare case a second ticked.
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int32_t t = ipr::GetLatestTimeStamp(*receiver_);
      sim.SetEcho(static_cast<int32_t>(t + c.offset));
      auto reply = Link(sim);
      ASSERT_TRUE(reply);
      // A tick between reading t and judging the frame shifts the offset by one: -120 would be
      // judged as -121 and get the other answer. Such a round proves nothing and is repeated with
      // a new t.
      if (reply->timeStamp != t) continue;
      EXPECT_EQ(reply->subCommand, c.sub) << c.offset;
      break;
    }
  }
  // Over a modem the window does not apply.
  TNXIPRAccount* account = Account(sim);
  account->fRegistrationType = tartSMS;
  // A time stamp of 0 lies far outside the window that was just tested, so an acknowledgement can
  // only mean that the window was skipped for this registration type.
  account->fLastTimeStamp = 0;
  ipr::PrepareIPRResponse(*receiver_, 0, ipr::PrepareConfirmLinkRequest(*receiver_, *account), 2,
                          account, static_cast<int32_t>(wanManager_));
  auto sms = TakeReply();
  ASSERT_TRUE(sms);
  auto opened = sim.OpenFrame(sms->data, Bytes(replyKey_));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->subCommand, ipr::kSubAck);
}

// Each case runs the first two steps on an empty account list and checks the status and what the
// account kept. keyStored tells whether the key in the reply also became the account key. Status 5
// occurs with both outcomes: a serial number that contradicts the stored one leaves the old key,
// while a number taken by another account still stores the new one.
TEST_F(Registration, InformationStatuses) {
  AddProfile(1);
  struct Case {
    const char* name;
    uint8_t version;
    bool wrongId;
    bool storedSerial;  // the account already holds another panel serial number
    uint8_t format;
    uint8_t profile;
    bool otherAccountSameNumber;
    uint16_t status;
    bool keyStored;
  } cases[] = {
      {"accepted", 2, false, false, 0, 1, false, 0, true},
      {"format 7", 2, false, false, 7, 1, false, 0, true},
      {"bad format and profile", 2, false, false, 3, 9, false, 1, true},
      {"unknown profile", 2, false, false, 1, 9, false, 2, true},
      {"version 4", 4, false, false, 0, 1, false, 9, false},
      {"wrong account id", 2, true, false, 0, 1, false, 10, false},
      {"serial mismatch", 2, false, true, 0, 1, false, 5, false},
      {"version 1 serial counts as zero", 1, false, true, 0, 1, false, 5, false},
      {"duplicate number, other MAC (v1)", 1, false, false, 0, 1, true, 5, true},
      {"duplicate number, other serial (v2)", 2, false, false, 0, 1, true, 5, true},
  };
  uint8_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiver_->fAccounts.Clear();
    peers::IpModuleSimOptions options;
    options.password = "secret";
    options.version = c.version;
    options.mac[5] = ++n;
    options.reportingFormat = c.format;
    options.profileId = c.profile;
    peers::IpModuleSim sim(options);
    // The other account shares only the account number. Its MAC address and its serial number both
    // differ from the module's, so one entry serves the version 1 case, told apart by MAC, and the
    // version 2 case, told apart by serial.
    if (c.otherAccountSameNumber) {
      auto* other = new TNXIPRAccount;
      other->fAccountId = 900;
      other->fMACAddress = {9, 9, 9, 9, 9, 9};
      other->fAccountNo.assign(options.accountNo.begin(), options.accountNo.end());
      other->fPanelSerialNo = {7, 7, 7, 7};
      receiver_->fAccounts.Add(other);
    }
    const auto key = sim.PasswordKey(2);
    auto r21 = Exchange(sim, 4, 0x20, Int32(0), 2, key);
    ASSERT_TRUE(r21);
    TNXIPRAccount* account = Account(sim);
    ASSERT_NE(account, nullptr);
    // This has to follow the first step, because the account does not exist before it.
    if (c.storedSerial) account->fPanelSerialNo = {4, 4, 4, 4};
    // Four letters can never equal a 32-digit key, so the checks below can tell a kept key from a
    // replaced one.
    const std::vector<uint8_t> keyBefore = {'k', 'e', 'e', 'p'};
    account->fAccountKey = keyBefore;

    auto body = sim.RegistrationInfoBody();
    // The cast lets 255 wrap to 0, so the altered id byte differs from the right one in every
    // case.
    body[4] = static_cast<uint8_t>(r21->body[4] + (c.wrongId ? 1 : 0));
    auto r23 = Exchange(sim, 4, 0x22, body, 2, key);
    ASSERT_TRUE(r23);
    // The reply keeps its layout in every case.
    ASSERT_EQ(r23->body.size(), 39u);
    const uint16_t status = static_cast<uint16_t>(r23->body[37] | (r23->body[38] << 8));
    EXPECT_EQ(status, c.status);
    const std::vector<uint8_t> replyKey(r23->body.begin() + 5, r23->body.begin() + 37);
    EXPECT_TRUE(std::all_of(replyKey.begin(), replyKey.end(), ::isdigit));
    if (c.keyStored) {
      EXPECT_EQ(account->fAccountKey, replyKey);
    } else {
      EXPECT_EQ(account->fAccountKey, keyBefore);  // kept, and not handed out
      EXPECT_NE(replyKey, keyBefore);
    }
    if (c.status == 1) {
      // Both fields read 255 instead of the 3 and 9 that the module sent.
      EXPECT_EQ(account->fReportingFormat, 255);
      EXPECT_EQ(account->fAccountProfile, 255);
    }
    // Status 5 alone does not say how far the driver got, so keyStored separates the serial
    // mismatch, which stores nothing, from the duplicate number.
    if (c.status == 9 || c.status == 10 || (c.status == 5 && !c.keyStored)) {
      EXPECT_TRUE(account->fModuleInfo.empty());  // nothing more stored
    }
    if (c.storedSerial) {
      EXPECT_EQ(account->fPanelSerialNo, (std::vector<uint8_t>{4, 4, 4, 4}));
    }
  }
}

TEST_F(Registration, FramesThatFailTheirChecksChangeNothing) {
  AddProfile(1);
  peers::IpModuleSimOptions options;
  options.password = "secret";
  peers::IpModuleSim sim(options);
  Register(sim);
  ASSERT_TRUE(Link(sim));
  TNXIPRAccount* account = Account(sim);
  const std::vector<uint8_t> accountKey(replyKey_.begin(), replyKey_.end());
  const uint8_t typeBefore = receiver_->fEncryptionType;

  // Rewrites the plain length and checksum of a finished frame and then repairs its CRC, so the
  // frame passes the outer check and fails at the inner one under test. The payload starts at byte
  // 14, with the length at its bytes 8 and 9 and the sum at 10 and 11; the CRC over the payload
  // sits in bytes 12 and 13 of the frame. All are low byte first: a length of 17 is written as 11
  // 00. The CRC must come last because it covers the other two.
  auto withSum = [&](std::vector<uint8_t> frame, uint16_t plain, uint16_t sum) {
    frame[14 + 8] = plain & 0xFF;
    frame[14 + 9] = plain >> 8;
    frame[14 + 10] = sum & 0xFF;
    frame[14 + 11] = sum >> 8;
    const std::vector<uint8_t> payload(frame.begin() + 14, frame.end());
    const uint16_t crc = ipr::CalculateCRC16(payload, 0, 0xFFFF, static_cast<int32_t>(payload.size()));
    frame[12] = crc & 0xFF;
    frame[13] = crc >> 8;
    return frame;
  };
  const auto good = sim.BuildFrame(0, 0, sim.LinkBody(), 2, accountKey);
  auto badSelector = good;
  // Payload byte 4 holds the selector, and 3 is none of the values 1, 2 and 4 that modules
  // register with. The true length and sum are put back, so the selector is the only thing wrong.
  badSelector[14 + 4] = 3;
  badSelector = withSum(badSelector, static_cast<uint16_t>(sim.LinkBody().size()),
                        ipr::ChecksumBytes(sim.LinkBody()));
  auto body7 = sim.LinkBody();
  body7.pop_back();

  // Each frame has a single defect, and the result names the check that must catch it. The wrong
  // key has the usual 32 digits, so its contents and not its length make it fail.
  struct Case {
    const char* name;
    std::vector<uint8_t> frame;
    int32_t result;
  } cases[] = {
      {"wrong key", sim.BuildFrame(0, 0, sim.LinkBody(), 2, Bytes(std::string(32, '1'))),
       ipr::kFrameCheckFailed},
      {"unknown selector", badSelector, ipr::kFrameMalformed},
      {"body of 7 bytes", sim.BuildFrame(0, 0, body7, 2, accountKey), ipr::kFrameTooShort},
      {"plain length 0, sum 0", withSum(good, 0, 0), ipr::kFrameTooShort},
      {"plain length beyond the data", withSum(good, 17, 0), ipr::kFrameCheckFailed},
      {"link sub-command 1", sim.BuildFrame(0, 1, sim.LinkBody(), 2, accountKey),
       ipr::kFrameMalformed},
      {"registration sub-command 0x26",
       sim.BuildFrame(4, 0x26, Int32(0), 2, sim.PasswordKey(2)), ipr::kFrameMalformed},
      {"wrong marker", [&] {
         auto f = good;
         f[14] = 0xA8;
         return withSum(f, static_cast<uint16_t>(sim.LinkBody().size()),
                        ipr::ChecksumBytes(sim.LinkBody()));
       }(), ipr::kFrameMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostMessages();
    // Port 50000 differs from the port the account was registered from, so a driver that stored
    // the sender before finishing its checks would be noticed below.
    EXPECT_EQ(Deliver(c.frame, 50000), c.result);
    EXPECT_FALSE(TakeReply());
    EXPECT_TRUE(HostMessages().empty());
    EXPECT_EQ(account->fLastIPPort, kPanelPort);  // a forged frame moves nothing
    EXPECT_EQ(receiver_->fAccounts.GetCount(), 1);
  }
  EXPECT_EQ(receiver_->fEncryptionType, typeBefore);

  // An authentic frame from a new port moves the account's address first, so the reply
  // follows the module behind its changed NAT mapping: a new frame, echoing the time stamp
  // of the last answer (a second on from the one before).
  receiver_->fTimeStampShift += 1;
  ASSERT_TRUE(Link(sim));
  ASSERT_TRUE(Link(sim, nullptr, 50001));
  EXPECT_EQ(account->fLastIPPort, 50001);
}

TEST_F(Registration, RepliesGoToTheNewPort) {
  AddProfile(1);
  peers::IpModuleSimOptions options;
  options.password = "secret";
  peers::IpModuleSim sim(options);
  Register(sim);
  // Delivered directly and not through Link, because the address and port of the pushed reply
  // matter here and not its contents.
  Deliver(sim.BuildFrame(0, 0, sim.LinkBody(), 2, Bytes(replyKey_)), 50002);
  auto pushed = TakeReply();
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->port, 50002);
  EXPECT_EQ(pushed->address, (std::vector<uint8_t>{127, 0, 0, 1}));
}

TEST_F(Registration, StepsWithoutAccount) {
  peers::IpModuleSimOptions options;
  options.password = "secret";
  peers::IpModuleSim sim(options);
  const auto key = sim.PasswordKey(2);
  HostMessages();
  // A posted value of 0 stands for no message. Only the final step tells the host about the
  // missing account, with 0 as the account id and the error code in lParam.
  struct Case {
    uint8_t command, sub;
    std::vector<uint8_t> body;
    std::vector<uint8_t> key;
    int32_t result;
    uint32_t posted;
  } cases[] = {
      {4, 0x22, sim.RegistrationInfoBody(), key, E_HVNET_REGISTRATION_NO_ACCOUNT, 0},
      {4, 0x24, Int32(0), key, E_HVNET_REGISTRATION_NO_ACCOUNT, WM_AccountRegistration},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Deliver(sim.BuildFrame(c.command, c.sub, c.body, 2, c.key)), c.result);
    EXPECT_FALSE(TakeReply());
    const auto posted = HostMessages();
    if (c.posted == 0) {
      EXPECT_TRUE(posted.empty());
    } else {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].message, c.posted);
      EXPECT_EQ(posted[0].wParam, 0u);
      EXPECT_EQ(static_cast<int32_t>(posted[0].lParam), c.result);
    }
  }
  // A link frame from an unknown MAC address has no account key to open it with.
  EXPECT_EQ(Deliver(sim.BuildFrame(0, 0, sim.LinkBody(), 2, key)), ipr::kFrameTooShort);
  EXPECT_EQ(receiver_->fAccounts.GetCount(), 0);
  // Repeated transaction id requests reuse one account and keep its key.
  ASSERT_TRUE(Exchange(sim, 4, 0x20, Int32(0), 2, key));
  // A marker put in by hand: a second request that created a new account or reset the key would
  // lose it.
  receiver_->fAccounts.GetItem(0)->fAccountKey = Bytes("kept");
  ASSERT_TRUE(Exchange(sim, 4, 0x20, Int32(0), 2, key));
  EXPECT_EQ(receiver_->fAccounts.GetCount(), 1);
  EXPECT_EQ(receiver_->fAccounts.GetItem(0)->fAccountKey, Bytes("kept"));
}

TEST_F(Registration, PasswordIsReplacedWhole) {
  // The long password comes first so that any remainder of it would show up behind the shorter
  // one.
  receiver_->ConfigureHVNETPassword(u"a-much-longer-password", 22);
  receiver_->ConfigureHVNETPassword(u"abc", 3);
  EXPECT_EQ(receiver_->fIPRPassword.Bytes(), Bytes("abc"));
  // One byte per character: the low byte of each UTF-16 unit.
  receiver_->ConfigureHVNETPassword(u"\u0141x", 2);
  EXPECT_EQ(receiver_->fIPRPassword.Bytes(), (std::vector<uint8_t>{0x41, 'x'}));
  // A registration keyed with a four-character password and selector 1.
  receiver_->ConfigureHVNETPassword(u"abcd", 4);
  peers::IpModuleSimOptions options;
  options.password = "abcd";
  options.selector = 1;
  peers::IpModuleSim sim(options);
  // With selector 1 the password is filled up with the character '0', not with zero bytes, to 32
  // characters: 4 from the password and 28 zeros.
  EXPECT_EQ(sim.PasswordKey(1), Bytes("abcd" + std::string(28, '0')));
  EXPECT_TRUE(Exchange(sim, 4, 0x20, Int32(0), 1, sim.PasswordKey(1)));
}

TEST_F(Registration, OverSMS) {
  AddProfile(1);
  const uint32_t modemManager = 7002;
  auto modem = std::make_unique<TGPRSModem>();
  // The same id is passed to HandleSMSFrame and to TakePushed, which ties the incoming message,
  // the modem and the queue of its replies together.
  modem->ManagerID = static_cast<int32_t>(modemManager);
  receiver_->fGPRSModems.Add(std::move(modem));

  peers::IpModuleSimOptions options;
  options.password = "secret";
  peers::IpModuleSim sim(options);
  const auto key = sim.PasswordKey(2);
  // The SMS counterpart of Exchange: wraps the frame as text, hands it to the driver, and unwraps
  // and opens what was pushed to the modem. It keeps the time stamp of the reply as the echo for
  // the next request, and returns nothing when no reply was pushed.
  auto sendSMS = [&](const std::vector<uint8_t>& frame) -> std::optional<peers::IpModuleReply> {
    netmsg::TNXPID0011_SMSMessage sms;
    const std::string text = peers::IpModuleSim::WrapSMS(frame);
    // Checks the simulator's own text coding first, so that a fault there is not mistaken for one
    // in the driver.
    EXPECT_EQ(peers::IpModuleSim::UnwrapSMS(text), frame);
    sms.Data.Assign(Bytes(text));
    sms.RemotePhoneNumber = "+4912345";
    ipr::HandleSMSFrame(*receiver_, sms, static_cast<int32_t>(modemManager));
    auto pushed = TakePushed(modemManager);
    if (!pushed) return std::nullopt;
    EXPECT_TRUE(pushed->sms);
    EXPECT_EQ(pushed->phone, "+4912345");
    const std::string replyText(pushed->data.begin(), pushed->data.end());
    EXPECT_EQ(replyText.substr(0, 3), "H6.");
    auto reply = sim.OpenFrame(peers::IpModuleSim::UnwrapSMS(replyText), key);
    if (reply) sim.SetEcho(reply->timeStamp);
    return reply;
  };
  auto r21 = sendSMS(sim.BuildFrame(4, 0x20, Int32(0), 2, key));
  ASSERT_TRUE(r21);
  TNXIPRAccount* account = receiver_->fAccounts.GetTNXIPRAccount(options.mac, tartSMS);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->fLastPhoneNumber, "+4912345");
  auto body = sim.RegistrationInfoBody();
  body[4] = r21->body[4];
  ASSERT_TRUE(sendSMS(sim.BuildFrame(4, 0x22, body, 2, key)));
  // Over SMS the account does not take the profile's polling time of 60 but holds 65535.
  EXPECT_EQ(account->fLinkTime, 65535u);
  HostMessages();
  ASSERT_TRUE(sendSMS(sim.BuildFrame(4, 0x24, Int32(sim.Echo()), 2, key)));
  const auto posted = HostMessages();
  ASSERT_EQ(posted.size(), 1u);
  // The host gets a message of its own for SMS registrations, not the WM_AccountRegistration that
  // the same step posts over IP.
  EXPECT_EQ(posted[0].message, WM_AccountRegistrationSMS);
}

}  // namespace registration_test
