// Whole transfers of a panel's programming through the process's communication manager, a
// site's real link and the simulated panel: a full read, a write of the changes only, and a
// block-counter read after the panel changed a record on its own; for the record-based
// panel (product 173, protocol version 2) and the wireless panel at compatibility 1.2 and 1.3.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "comm/events/job_id.h"
#include "comm/link/engine_messages.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/site_routines/site_routines.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/pid0007_messages.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"
#include "panel/record_types.h"
#include "tools/peers/panel_sim.h"

namespace comm::transfers_test {

using namespace engine_fixture;
namespace em = engine_messages;
using Bytes = std::vector<uint8_t>;
using Key = std::tuple<int, int, int>;  // record type, record, group

// The helpers are static and take the simulated panel, the site and the program's image as
// arguments, so the tests share no objects. What they do share belongs to the process: the bind
// address and the user values that TearDown resets.
class Transfers : public ::testing::Test {
 protected:
  // Runs once for each suite. WirelessTransfers inherits it, so a process that runs both suites
  // registers the classes twice.
  static void SetUpTestSuite() { panel::RegisterPanelModelClasses(); }
  // A fatal failure here makes gtest skip the test body, so no test goes on without the loopback
  // address that Listen uses as well.
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override {
    hn_set_bind_address(nullptr);
    panel::ResetYClassUserValues();
  }

  // Returns the port the simulated panel reports, or 0 if listening failed before one was set. The
  // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  static uint16_t Listen(peers::PanelSim& sim) {
    uint16_t port = 0;
    std::string error;
    EXPECT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
    return port;
  }

  // Sends the message on the site's link (job `job`, 0 for a new one) and reads the panel's
  // answer back.
  static std::unique_ptr<netmsg::TNXCustomMessage> Exchange(SiteUnderTest& s, netmsg::TNXPID0007_Message& msg,
                                                            uint32_t& job, uint32_t dataType) {
    SetMessageRetryParams(&msg, &s.info, 0, 0, 0);
    // Counted before the message goes out: an answer that comes at once is still found, and
    // notices from earlier exchanges are not searched.
    const size_t from = SiteManager().thread().Received().size();
    // The job is passed by reference, so a caller that starts with 0 has the job's number
    // afterwards and can hand it to the parser's update calls.
    EXPECT_EQ(SiteWriteMessage(s.site.get(), &msg, job, true, dataType, true, nullptr, false, false), 0);
    const uint32_t kind = msg.Is<netmsg::TNXPID0007_WriteMessage>() ? em::kLinkPID0007WriteStored
                                                                     : em::kLinkPID0007ReadStored;
    // Kind, site and message number must all agree, so a notice for another exchange cannot be
    // taken for this answer. The message number is read only after the write has been made.
    const long at = SiteManager().thread().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == kind && m.wParam == s.Id() && static_cast<uint32_t>(m.lParam) == msg.MsgNumber;
    });
    // Without an answer the function still goes on and returns null, so callers have to cope with
    // an empty pointer.
    EXPECT_GE(at, 0) << "no answer to " << msg.ClassName();
    std::unique_ptr<netmsg::TNXCustomMessage> answer;
    uint32_t answerJob = 0, answerType = 0;
    bool end = false;
    if (at >= 0) {
      EXPECT_EQ(SiteReadData(s.site.get(), msg.MsgNumber, nullptr, answer, answerJob, end, answerType, true), 0);
    }
    // Only a negative result code counts as a failure; zero and positive codes pass.
    if (answer) {
      EXPECT_GE(answer->ResultCode, 0) << answer->ClassName();
    }
    return answer;
  }

  // A read of the listed groups (the body as the parser built it); the answer's body.
  static Bytes Read(SiteUnderTest& s, int type, int record, const panel::TDSMemoryStream& ids, uint32_t job = 0) {
    netmsg::TNXPID0007_ReadMessage read;
    read.RecordType = static_cast<uint16_t>(type);
    read.RecordNoStart = static_cast<uint16_t>(record);
    read.SetData(ids.Bytes());
    std::unique_ptr<netmsg::TNXCustomMessage> answer = Exchange(s, read, job, 0);
    Bytes body;
    // The cast gives null both for a missing answer and for one of another class, and the body
    // then stays empty. The job was taken by value, so a caller that needs its number must choose
    // it beforehand, as readCounters does.
    if (auto* reply = dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(answer.get())) reply->GetData(body);
    return body;
  }

  // The new-or-existing flag is dropped. The tests also fetch the counter record this way before
  // anything has been stored in it, so the lookup has to supply a list for a new record too.
  static panel::TDataStreamList* Record(panel::TDataStreamManager& ds, int type, int record) {
    bool isNew = false;
    return ds.RTGList().GetRecordTypeList(type, isNew)->GetDataStreamList(record, isNew);
  }

  // Every group of the panel's store is in the image, its file and device images alike.
  static void ExpectImagesAsStored(panel::TDataStreamManager& ds, peers::PanelSim& sim,
                                   const std::map<Key, Bytes>& store) {
    // The map supplies only the keys. The expected bytes come from the simulated panel, so the
    // check still holds after a write, when the map keeps the old value of the written group.
    for (const auto& [key, bytes] : store) {
      const auto [type, record, group] = key;
      panel::TDataStream* g = Record(ds, type, record)->GetDataStream(group);
      // A fatal failure leaves only this helper: the remaining groups go unchecked and the test
      // carries on, though it is marked as failed.
      ASSERT_NE(g, nullptr) << type << "/" << record << "/" << group;
      const Bytes panelBytes = sim.Record(static_cast<uint16_t>(type), static_cast<uint16_t>(record),
                                          static_cast<uint16_t>(group));
      EXPECT_EQ(g->EepromData()->FileData().Bytes(), panelBytes) << type << "/" << record << "/" << group;
      EXPECT_EQ(g->EepromData()->DeviceData().Bytes(), panelBytes) << type << "/" << record << "/" << group;
      // The flag is stored apart from the bytes, so equal images alone do not prove that it was
      // brought up to date.
      EXPECT_FALSE(g->EepromData()->EepromAreDifferent) << type << "/" << record << "/" << group;
    }
  }

  // The record entries of a changed-record list: (record type, record) pairs.
  static std::vector<std::pair<int, int>> Entries(const panel::TSRecordTypeList& rtl, panel::TSOperation op) {
    // An entry needs the operation on the record type and on the record itself. The pairs keep the
    // order of the lists, so comparisons with an expected vector check the order as well.
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < rtl.Count(); ++i) {
      const auto* rt = dynamic_cast<const panel::TSRecordType*>(rtl.GetItems(i));
      if (!rt || rt->Operation != op) continue;
      for (int k = 0; k < rt->RecordNoList().Count(); ++k)
        if (rt->RecordNoList().GetItems(k)->Operation == op)
          out.emplace_back(rt->RecordType, rt->RecordNoList().GetItems(k)->RecordNo);
    }
    return out;
  }

  // The body a write message carried to the panel.
  static Bytes LastWrittenBody(peers::PanelSim& sim) {
    Bytes body;
    // Goes through all frames and keeps the last write, replacing the body of any earlier one. The
    // result is empty if no write reached the panel.
    for (const peers::PanelFrame& f : sim.Frames())
      if (auto* w = dynamic_cast<netmsg::TNXPID0007_WriteMessage*>(f.message.get())) {
        body.clear();
        w->GetData(body);
      }
    return body;
  }
};

// Byte i is seed + 3 * i, cut to eight bits: Pattern(3, 0x90) gives 90 93 96. The step of 3 keeps
// neighbouring bytes different, so shifted data shows up in a comparison.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 3 * i);
  return b;
}

// Builds one group as a write body carries it: the id in two bytes, low byte first, then the
// length in one byte, then the data. Group 3 with 5A 00 becomes 03 00 02 5A 00. Data must stay
// within 255 bytes for the length to fit.
Bytes OneEntry(int id, const Bytes& data) {
  Bytes out{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(data.size())};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The parser only plans transfers and builds or takes in bodies; the test carries each body over
// the link itself. The stages build on one another: each starts from the images and counters the
// one before it left.
TEST_F(Transfers, ARecordBasedPanelIsReadWrittenAndFollowedByItsCounters) {
  peers::PanelSim sim;
  // The panel's records: zones, a virtual input (whose read asks for group 10 twice), a PGM,
  // a user and the system record of record type 14.
  std::map<Key, Bytes> store;
  for (const auto& [type, record, group] :
       {Key{0, 1, 0}, Key{0, 1, 1}, Key{0, 1, 12}, Key{0, 2, 0}, Key{0, 2, 3}, Key{1, 4, 0}, Key{1, 4, 10},
        Key{2, 1, 0}, Key{2, 1, 4}, Key{3, 5, 0}, Key{3, 5, 9}, Key{14, 1, 0}, Key{14, 1, 12}}) {
    // The length comes from the panel's group table, and a zero stops the test, so a key the table
    // does not know cannot slip through as an empty group.
    const uint32_t length = panel::GetYClassGroupIDLength(static_cast<uint32_t>(type), static_cast<uint32_t>(group));
    ASSERT_GT(length, 0u) << type << "/" << group;
    // The seed mixes the three parts of the key: record type 14, record 1, group 12 gives 14 * 16
    // + 1 + 12 = 237.
    store[{type, record, group}] = Pattern(length, static_cast<uint8_t>(type * 16 + record + group));
  }
  for (const auto& [key, bytes] : store)
    sim.SetRecord(static_cast<uint16_t>(std::get<0>(key)), static_cast<uint16_t>(std::get<1>(key)),
                  static_cast<uint16_t>(std::get<2>(key)), bytes);
  TNXSolvantaRecordTypeParserV2 parser;
  // Fills the counter record, type 23 record 0, with every group id that has a length; ids of
  // length zero are left out.
  for (int id = 0; id <= 252; ++id)
    if (uint32_t length = TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(id))
      sim.SetRecord(23, 0, static_cast<uint16_t>(id), Bytes(length, 1));

  // Declared after the simulated panel and so destroyed before it: the site goes away while its
  // peer still exists.
  SiteUnderTest s("TOtherPanel", 173, "solvanta");
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));
  panel::TDataStreamManager ds(nullptr);
  ds.ProductId = 173;
  // The program knows the records, not yet what the panel holds in them.
  for (const auto& [key, bytes] : store)
    ds.SetRecord(std::get<0>(key), std::get<1>(key), std::get<2>(key), Bytes(bytes.size(), 0),
                 panel::TDataType::dtFileAndDevice);
  // The list belongs to the stream manager; this pointer is used by the counter reads and checks
  // down to the end of the test.
  panel::TDataStreamList* counters = Record(ds, 23, 0);
  parser.CreateAllBlockCounters(counters);

  // ---- A full read.
  panel::TSRecordTypeList reads;
  ASSERT_EQ(parser.PrepareReadData(s.site.get(), &ds.RTGList(), &reads), 0);
  // One message goes out for each planned record. The plan supplies the group ids, and the answer
  // goes into the same record of the image.
  for (const auto& [type, record] : Entries(reads, panel::TSOperation::opRead)) {
    panel::TSRecordNo* rn = reads.GetRecordType(type)->GetRecordNo(record);
    panel::TDataStreamList* dsl = Record(ds, type, record);
    panel::TDSMemoryStream ids;
    ASSERT_TRUE(parser.WriteGroupIDToStream(&ids, type, &rn->GroupIDList(), dsl));
    panel::TDSMemoryStream reply;
    reply.SetBytes(Read(s, type, record, ids));
    ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(s.site.get(), 1, dsl, &reply, 0));
  }
  ExpectImagesAsStored(ds, sim, store);

  // The counters as they stand, into both images (tag 1).
  auto readCounters = [&](int32_t tag) {
    // The counters are asked for in two messages: first group 0 alone, its id written as the two
    // bytes 00 00, then the ids the parser writes when it gets no group list.
    for (bool global : {true, false}) {
      panel::TDSMemoryStream ids;
      if (global) ids.SetBytes(Bytes{0, 0});
      else ASSERT_TRUE(parser.WriteGroupIDToStream(&ids, 23, nullptr, counters));
      uint32_t job = NewJobID();
      // The same job number goes into the site's info, the message and the update, and it is in
      // the info before the message is sent.
      s.info.ChangedBlockCounterJobID = job;
      panel::TDSMemoryStream reply;
      reply.SetBytes(Read(s, 23, 0, ids, job));
      ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(s.site.get(), job, counters, &reply, tag));
    }
  };
  // A failed ASSERT inside the lambda leaves only the lambda, so the call is wrapped to stop the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(readCounters(1));
  EXPECT_FALSE(parser.IsBlockCountersAreDifferent(&s.info, counters));

  // ---- A changed zone group written with the changes only.
  ds.SetRecord(0, 2, 3, Bytes{0x5A, 0x00}, panel::TDataType::dtFile);
  ASSERT_TRUE(Record(ds, 0, 2)->GetDataStream(3)->EepromData()->EepromAreDifferent);
  panel::TSRecordTypeList writes;
  ASSERT_EQ(parser.PrepareWriteData(s.site.get(), &ds.RTGList(), &writes, true), 0);
  // Six records are known, but only the one with a differing group may be planned.
  ASSERT_EQ(Entries(writes, panel::TSOperation::opWrite), (std::vector<std::pair<int, int>>{{0, 2}}));
  panel::TDataStreamList* zone = Record(ds, 0, 2);
  panel::TDSMemoryStream body;
  // The last argument limits the body to changed groups: group 3 goes in, while group 0 of the
  // same record stays out.
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(0, zone, &body, true));
  netmsg::TNXPID0007_WriteWithBlockCounterMessage write;
  write.RecordType = 0;
  write.RecordNoStart = 2;
  write.SetData(body.Bytes());
  // Zero asks for a new job; Exchange fills in its number, which both updates below need.
  uint32_t job = 0;
  std::unique_ptr<netmsg::TNXCustomMessage> answer = Exchange(s, write, job, 1);
  EXPECT_EQ(LastWrittenBody(sim), OneEntry(3, {0x5A, 0x00}));
  // The cast gives null for a missing answer as well as for one of another class, so the next
  // check covers both.
  auto* written = dynamic_cast<netmsg::TNXPID0007_WriteWithBlockCounterMessage*>(answer.get());
  ASSERT_NE(written, nullptr);
  // The images are updated only after the panel has answered: first the written record from the
  // body that was sent, then the counters from the answer.
  ASSERT_TRUE(parser.UpdateFromWriteRecordGroupIDAndDataToStream(s.site.get(), job, zone, &body));
  ASSERT_TRUE(parser.UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(s.site.get(), job, counters, *written));
  EXPECT_EQ(sim.Record(0, 2, 3), (Bytes{0x5A, 0x00}));
  ExpectImagesAsStored(ds, sim, store);
  // Differences are kept for the group, the record and the record type above it. A flag left set
  // at an upper level would not show in the group check.
  EXPECT_FALSE(Record(ds, 0, 2)->Different);
  EXPECT_FALSE(Record(ds, 0, 2)->Owner()->Different);
  for (int id : {0, 1}) {
    const panel::TEepromData* e = counters->GetDataStream(id)->EepromData();
    EXPECT_EQ(e->FileData().Bytes(), sim.Record(23, 0, static_cast<uint16_t>(id))) << id;
    EXPECT_EQ(e->DeviceData().Bytes(), sim.Record(23, 0, static_cast<uint16_t>(id))) << id;
    EXPECT_FALSE(e->EepromAreDifferent) << id;
  }
  // The first byte of counter group 0 must be the level 1 counter that came with the write's
  // answer.
  EXPECT_EQ(counters->GetDataStream(0)->EepromData()->FileData().Bytes()[0], written->BlockCounterLevel1);
  EXPECT_FALSE(parser.IsBlockCountersAreDifferent(&s.info, counters));

  // ---- The panel changes its system record on its own; a counter read finds it alone.
  sim.ChangeRecord(14, 1, 0, Pattern(store[{14, 1, 0}].size(), 0x90));
  // Tag 0, unlike tag 1 above, leaves the panel's change visible as a difference between the two
  // counter images, which the next two calls depend on.
  ASSERT_NO_FATAL_FAILURE(readCounters(0));
  EXPECT_TRUE(parser.IsBlockCountersAreDifferent(&s.info, counters));
  panel::TSRecordTypeList changed;
  ASSERT_EQ(parser.PrepareReadDataFromChangedBlockCounter(s.site.get(), counters, &changed), 0);
  EXPECT_EQ(Entries(changed, panel::TSOperation::opReadChangedBlockCounter),
            (std::vector<std::pair<int, int>>{{14, 1}}));
}

// The parameter is the minor number of compatibility 1.x. Transfers already derives from
// testing::Test, so only the parameter interface is added; TestWithParam would bring in a second
// Test base.
class WirelessTransfers : public Transfers, public ::testing::WithParamInterface<int> {};

// Follows the same stages as the record-based test. The compatibility decides the receivers' group
// and how many of their records are read, and whether they stay in the image after a write.
TEST_P(WirelessTransfers, AWirelessPanelIsReadWrittenAndFollowedByItsCounters) {
  const int minor = GetParam();
  const bool newLayout = minor >= 3;
  peers::PanelSimOptions options;
  options.wirelessCounters = true;
  peers::PanelSim sim(options);
  // Zones, a PGM and the IP receivers, whose groups the compatibility chooses.
  std::vector<Key> keys = {{1, 1, 0}, {1, 1, 1}, {1, 2, 0}, {5, 1, 0}, {5, 1, 1}};
  // The receivers sit in group 1 from 1.3 on and in group 0 before it.
  for (int record : {1, 2, 3}) keys.push_back({20, record, newLayout ? 1 : 0});
  std::map<Key, Bytes> store;
  for (const Key& key : keys) {
    const auto [type, record, group] = key;
    const uint32_t length =
        panel::GetWQ1550GroupIDLength(static_cast<uint32_t>(type), static_cast<uint32_t>(group), false);
    ASSERT_GT(length, 0u);
    // For record type 20 the seed passes 255 and is cut to a byte: 20 * 16 + 1 + 0 = 321 becomes
    // 65.
    store[key] = Pattern(length, static_cast<uint8_t>(type * 16 + record + group));
    sim.SetRecord(static_cast<uint16_t>(type), static_cast<uint16_t>(record), static_cast<uint16_t>(group), store[key]);
  }
  sim.SetRecord(28, 1, 0, Bytes(29, 1));
  sim.SetRecord(28, 1, 1, Bytes(8, 1));

  SiteUnderTest s("TWQ1550Panel", 45397, newLayout ? "wireless13" : "wireless12");
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));
  panel::TDataStreamManager ds(nullptr);
  ds.ProductId = 45397;
  for (const auto& [key, bytes] : store)
    ds.SetRecord(std::get<0>(key), std::get<1>(key), std::get<2>(key), Bytes(bytes.size(), 0),
                 panel::TDataType::dtFileAndDevice);
  // The parser asks through this callback whether the panel supports a version. With minor 2, the
  // question 1.2 gets yes and 1.3 gets no; any major other than 1 gets no.
  TNXWQ1550RecordTypeParserV1 parser([minor](uint16_t major, uint16_t m) { return major == 1 && m <= minor; });
  panel::TDataStreamList* counters = Record(ds, TNXWQ1550RecordTypeParserV1::kBlockCounterRecordType,
                                            TNXWQ1550RecordTypeParserV1::kBlockCounterRecordNo);
  parser.CreateAllBlockCounters(counters);

  // ---- A full read; below 1.3 the IP receivers end at record 2.
  panel::TSRecordTypeList reads;
  ASSERT_EQ(parser.PrepareReadData(&ds.RTGList(), &reads), 0);
  for (const auto& [type, record] : Entries(reads, panel::TSOperation::opRead)) {
    panel::TSRecordNo* rn = reads.GetRecordType(type)->GetRecordNo(record);
    panel::TDataStreamList* dsl = Record(ds, type, record);
    panel::TDSMemoryStream ids;
    ASSERT_TRUE(parser.WriteGroupIDToStream(&ids, type, &rn->GroupIDList(), dsl, false));
    panel::TDSMemoryStream reply;
    reply.SetBytes(Read(s, type, record, ids));
    ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(s.site.get(), 1, dsl, &reply, 0));
  }
  // Below 1.3 receiver 3 is not read, so its image still holds zeros while the panel holds a
  // pattern. Its key has to go before the comparison.
  if (!newLayout) store.erase({20, 3, 0});
  ExpectImagesAsStored(ds, sim, store);
  panel::TSRecordType* receivers = nullptr;
  ASSERT_TRUE(reads.RecordTypeExists(20, receivers));
  EXPECT_EQ(receivers->RecordNoList().Count(), newLayout ? 3 : 2);

  // One message fetches all the counters here, with no separate read of group 0.
  auto readCounters = [&](int32_t tag) {
    panel::TDSMemoryStream ids;
    ASSERT_TRUE(parser.WriteGroupIDToStream(&ids, 28, nullptr, counters, false));
    uint32_t job = NewJobID();
    s.info.ChangedBlockCounterJobID = job;
    panel::TDSMemoryStream reply;
    reply.SetBytes(Read(s, 28, 1, ids, job));
    ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(s.site.get(), job, counters, &reply, tag));
  };
  ASSERT_NO_FATAL_FAILURE(readCounters(1));
  EXPECT_FALSE(parser.IsBlockCountersAreDifferent(&s.info, counters));

  // ---- The PGM's label written with the changes only.
  const Bytes label = Pattern(16, 0x41);
  ds.SetRecord(5, 1, 1, label, panel::TDataType::dtFile);
  panel::TSRecordTypeList writes;
  ASSERT_EQ(parser.PrepareWriteData(s.site.get(), &ds.RTGList(), &writes, true), 0);
  ASSERT_EQ(Entries(writes, panel::TSOperation::opWrite), (std::vector<std::pair<int, int>>{{5, 1}}));
  panel::TDataStreamList* pgm = Record(ds, 5, 1);
  panel::TDSMemoryStream body;
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(5, pgm, nullptr, &body, true, true));
  netmsg::TNXPID0007_WriteWithBlockCounterMessage write;
  write.RecordType = 5;
  write.RecordNoStart = 1;
  write.SetData(body.Bytes());
  uint32_t job = 0;
  std::unique_ptr<netmsg::TNXCustomMessage> answer = Exchange(s, write, job, 1);
  // The panel must get group 1 alone: 01 00, the length 10 in hexadecimal, then the sixteen label
  // bytes. Group 0 of the PGM is unchanged and must not be sent.
  EXPECT_EQ(LastWrittenBody(sim), OneEntry(1, label));
  auto* written = dynamic_cast<netmsg::TNXPID0007_WriteWithBlockCounterMessage*>(answer.get());
  ASSERT_NE(written, nullptr);
  ASSERT_TRUE(parser.UpdateFromWriteRecordGroupIDAndDataToStream(s.site.get(), job, 5, pgm, &body));
  // This parser takes the record type, the record and the two counter levels one by one, not the
  // whole answer.
  ASSERT_TRUE(parser.UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
      s.site.get(), job, counters, 5, 1, written->BlockCounterLevel1, written->BlockCounterLevel2));
  EXPECT_EQ(sim.Record(5, 1, 1), label);
  EXPECT_FALSE(pgm->Different);
  EXPECT_FALSE(pgm->Owner()->Different);
  if (!newLayout) {
    // Below 1.3 a write takes the IP receivers out of the program's image.
    bool isNew = false;
    EXPECT_EQ(ds.RTGList().GetRecordTypeList(20, isNew)->Count(), 0);
    // The keys must go along with the records; otherwise the comparison below would look for
    // groups the image no longer has.
    std::erase_if(store, [](const auto& entry) { return std::get<0>(entry.first) == 20; });
  }
  ExpectImagesAsStored(ds, sim, store);
  const panel::TEepromData* global = counters->GetDataStream(0)->EepromData();
  EXPECT_EQ(global->FileData().Bytes(), sim.Record(28, 1, 0));
  EXPECT_EQ(global->DeviceData().Bytes(), sim.Record(28, 1, 0));
  EXPECT_FALSE(global->EepromAreDifferent);
  EXPECT_FALSE(parser.IsBlockCountersAreDifferent(&s.info, counters));

  // ---- The panel changes an IP receiver on its own: only that record type is marked.
  sim.ChangeRecord(20, 1, newLayout ? 1 : 0, Pattern(newLayout ? 80 : 84, 0x77));
  ASSERT_NO_FATAL_FAILURE(readCounters(0));
  EXPECT_TRUE(parser.IsBlockCountersAreDifferent(&s.info, counters));
  panel::TSRecordTypeList changed;
  ASSERT_EQ(parser.PrepareReadDataFromChangedBlockCounter(counters, &changed), 0);
  // The counter points to the record type, not the record: receiver 1 alone changed, yet all
  // receivers of the layout are listed. The list does not come from the image's records: at 1.2
  // the receivers have just been removed from it, and at 1.3 record 4 was never stored.
  std::vector<std::pair<int, int>> expected = {{20, 1}, {20, 2}};
  if (newLayout) expected.insert(expected.end(), {{20, 3}, {20, 4}});
  EXPECT_EQ(Entries(changed, panel::TSOperation::opReadChangedBlockCounter), expected);
}

// Gives the names At1_2 and At1_3; gtest allows only letters, digits and underscores here, so the
// version cannot be written with a dot.
INSTANTIATE_TEST_SUITE_P(Compatibility, WirelessTransfers, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "At1_" + std::to_string(info.param); });

}  // namespace comm::transfers_test
