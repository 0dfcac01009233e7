// Downloads of an item's files from the simulated device into the event's folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/video_client/oq50p_client.h"
#include "common/video_client/tests/test_support.h"
#include "tools/peers/video_device_sim.h"

namespace downloads_test {

using namespace video_test;
using peers::VideoDeviceAnswer;
using peers::VideoDeviceSim;
using receiver::THVXOQ50P;
using receiver::THVXOQ50P_ItemFileList;
using Json = nlohmann::ordered_json;

// The braces go out as they are: the GET form below is expected to carry this text unescaped after
// "guid=". SingleFile also serves a file under this very name.
const char kItemId[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
// Passed to the client as its download address and used to script the device's answers and count
// its requests, so the three have to agree.
const char kDownloadPath[] = "/recording/download";

// One row of a download list. The position of a row is the index the callbacks report, so the
// expected events depend on row order.
struct FileSpec {
  const char* type;
  const char* camera_name;
  std::string local_name;  // relative to the event folder unless it starts with "/"
  bool downloadable = true;
};

// A device, an event folder and a client that downloads into it, as a driver's download
// manager does.
class Downloads : public ::testing::Test {
 protected:
  // Besides running before each test, this is called by hand wherever a test needs a fresh client.
  // It checks the current device, so a test that replaces the device does so first. The folder of
  // `dir` is not emptied here: files of an earlier pass stay unless the test removes them.
  void SetUp() override {
    ASSERT_TRUE(sim->Listening()) << sim->Error();
    // Ends with a slash, because file names are simply appended to it.
    root = dir.path() + "/ev/";
    std::filesystem::create_directories(root);
    client = std::make_unique<THVXOQ50P>();
    client->SetDownloadSessionKey("SK-0001");
    client->SetItemId(kItemId);
    client->SetRootDir(root);
  }

  // Rebuilds the shared list in place, so indices start at 0 again. The tests that overlap two
  // runs give the first run a list of its own.
  void SetFiles(const std::vector<FileSpec>& specs) {
    list.Clear();
    for (const FileSpec& spec : specs) {
      auto* file = list.Add();
      file->FileType = spec.type;
      file->LocalCameraFileName = spec.camera_name;
      // The rfind with position 0 is a prefix test: "/tmp/x" is taken as it is, while
      // "../escape.JPG" becomes the root followed by "../escape.JPG", unnormalized, so that the
      // client gets to judge it.
      file->FileName = spec.local_name.rfind('/', 0) == 0 ? spec.local_name : root + spec.local_name;
      file->Downloadable = spec.downloadable;
    }
  }

  // Starts a run and returns; the outcome arrives in `events` from the client's worker. A negative
  // port stands for the device's own, while 0 is passed on unchanged so that it can be tested as a
  // bad port.
  void Start(const std::string& dwnd_api = kDownloadPath, int port = -1, const std::string& ip = "127.0.0.1",
             bool with_work = true) {
    // Stays an empty function when `with_work` is false, which is how a test runs without a
    // progress callback.
    receiver::TOQ50PWorkEvent work;
    if (with_work) {
      work = [this](int32_t index, int64_t bytes) {
        std::lock_guard lock(progress_mutex);
        // Runs on the worker, hence the lock. A new index starts at 0 and the highest count is
        // kept, so a repeat that begins again from a low count does not lower it.
        progress[index] = std::max(progress[index], bytes);
      };
    }
    client->DownloadHTTPFiles(
        ip, port < 0 ? sim->Port() : port, false, dwnd_api, &list,
        [this](int32_t index) { events.Add("ok " + std::to_string(index)); }, work,
        [this](int32_t index, int32_t code, const std::string& message) {
          events.Add("error " + std::to_string(index) + " " + std::to_string(code) + " " + message);
        },
        [this] { events.Add("completed"); });
  }

  // The recorder keeps events across runs. A test that starts again clears it first, or the old
  // "completed" would end this wait at once. On a timeout the events so far are returned and the
  // failure is recorded.
  std::vector<std::string> RunToEnd() {
    EXPECT_TRUE(events.WaitFor("completed"));
    return events.Events();
  }

  // The file names in the order the device was asked for them, whichever request form carried
  // them: the query for GET, the JSON body otherwise.
  std::vector<std::string> RequestedNames() const {
    std::vector<std::string> names;
    for (const auto& r : sim->RequestsTo(kDownloadPath)) {
      names.push_back(r.method == "GET" ? r.query.at("filename") : Json::parse(r.body)["FileName"].get<std::string>());
    }
    return names;
  }

  TempDir dir;
  std::unique_ptr<VideoDeviceSim> sim = std::make_unique<VideoDeviceSim>();
  std::string root;
  std::unique_ptr<THVXOQ50P> client;
  THVXOQ50P_ItemFileList list;
  Recorder events;
  std::mutex progress_mutex;
  std::map<int32_t, int64_t> progress;
};

// The expected order 1, 4, 0 comes from two rules: snapshots go first in list order, then the 360p
// clip. Index 2 is left out for its type and index 3 because it is not downloadable; neither
// causes a request or an event.
TEST_F(Downloads, SnapshotsFirstThenTheClipInBothRequestForms) {
  // The second pass finds the first pass's files still in the folder and expects the same
  // requests, so a finished file does not keep its item from being fetched again.
  for (const double version : {0.0, 1.0}) {
    SCOPED_TRACE(version);
    sim = std::make_unique<VideoDeviceSim>();
    SetUp();
    const std::string clip = Content("clip", 300000);
    sim->AddFile("clip.mp4", clip);
    sim->AddFile("s1.jpg", Content("s1", 3000));
    sim->AddFile("other.mp4", Content("other", 3000));
    sim->AddFile("s3.jpg", Content("s3", 2600));
    sim->AddFile("s2.jpg", Content("s2", 2500));
    SetFiles({{"360pMP4", "clip.mp4", "A1_00.MP4"},
              {"JPG", "s1.jpg", "A1_01.JPG"},
              {"720pMP4", "other.mp4", "A1_02.720pMP4"},
              {"JPG", "s3.jpg", "A1_03.JPG", false},
              {"JPG", "s2.jpg", "A1_04.JPG"}});
    // Selects the request form: 0 gives a POST with a JSON body, 1 a GET with a query. It has to
    // follow SetUp, which makes a new client.
    client->SetHVNETVersion(version);
    events.Clear();
    Start();
    EXPECT_EQ(RunToEnd(), (std::vector<std::string>{"ok 1", "ok 4", "ok 0", "completed"}));
    EXPECT_EQ(RequestedNames(), (std::vector<std::string>{"s1.jpg", "s2.jpg", "clip.mp4"}));
    EXPECT_EQ(ReadFile(root + "A1_00.MP4"), clip);
    EXPECT_EQ(ReadFile(root + "A1_04.JPG"), Content("s2", 2500));
    EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"ev/A1_00.MP4", "ev/A1_01.JPG", "ev/A1_04.JPG"}));
    {
      std::lock_guard lock(progress_mutex);
      // The callback reports a running total, not the size of a chunk: the highest value for the
      // clip equals its full 300000 bytes.
      EXPECT_EQ(progress[0], 300000);
      EXPECT_EQ(progress[1], 3000);
    }

    // The first request is for s1.jpg, since snapshots go before the clip at index 0.
    const auto request = sim->RequestsTo(kDownloadPath).at(0);
    if (version > 0) {
      EXPECT_EQ(request.method, "GET");
      EXPECT_EQ(request.target, std::string(kDownloadPath) + "?sid=SK-0001&guid=" + kItemId + "&filename=s1.jpg");
    } else {
      EXPECT_EQ(request.method, "POST");
      const Json body = Json::parse(request.body);
      // Json is the ordered kind, so this compares the order of the fields as well as their names.
      std::vector<std::string> keys;
      for (const auto& [key, value] : body.items()) keys.push_back(key);
      EXPECT_EQ(keys, (std::vector<std::string>{"ClientDateTime", "SessionKey", "ItemId", "ItemResolution", "FileName"}));
      EXPECT_EQ(body["ItemResolution"], 360);
      EXPECT_EQ(body["ItemId"], kItemId);
    }
    // Ends this pass's worker before the next pass replaces the device.
    client.reset();
  }
}

// An answer below 2000 bytes is taken for an error message instead of a file: 1999 bytes fail and
// 2000 pass. Such an error is reported once, is not repeated and does not end the run, unlike the
// failures in the next test.
TEST_F(Downloads, ShortAnswersAreTheDevicesErrors) {
  sim->AddFile("short.jpg", std::string(1999, 'x'));
  sim->AddFile("exact.jpg", std::string(2000, 'y'));
  sim->AddFile("already.jpg", std::string(3000, 'z'));
  SetFiles({{"JPG", "short.jpg", "f0.JPG"},
            {"JPG", "exact.jpg", "f1.JPG"},
            {"JPG", "missing.jpg", "f2.JPG"},
            {"JPG", "already.jpg", "f3.JPG"}});
  // A temporary file of the same base name makes the client pass over the item: index 3 gets
  // neither a request nor an event, though the device has the file.
  WriteFile(root + "f3.tmp", "left by an earlier run");
  Start();
  EXPECT_EQ(RunToEnd(), (std::vector<std::string>{"error 0 -1 Error, UID not found.", "ok 1",
                                                   "error 2 -1 File not found", "completed"}));
  EXPECT_EQ(RequestedNames(), (std::vector<std::string>{"short.jpg", "exact.jpg", "missing.jpg"}));
  EXPECT_EQ(ReadFile(root + "f0.JPG").size(), 1999u);  // the answer stays
  EXPECT_EQ(ReadFile(root + "f1.JPG").size(), 2000u);
}

// A failed transfer gets one more attempt, and a second failure ends the whole run, so b.jpg is
// reached only in the first case. There the three requests are two for a.jpg and one for b.jpg.
TEST_F(Downloads, FailuresAndRetries) {
  struct Case {
    const char* what;
    // Answers are used up one per request; after them the device serves its files normally.
    std::vector<VideoDeviceAnswer> script;  // for the first file
    std::vector<std::string> events;        // with "<drop>" for libcurl's text
    std::set<std::string> files;
    size_t requests;
  } cases[] = {
      {"one error status, then the file",
       {VideoDeviceAnswer::Status(500)},
       {"error 0 500 HTTP/1.1 500 Internal Server Error", "ok 0", "ok 1", "completed"},
       {"ev/a.JPG", "ev/b.JPG"},
       3},
      {"two error statuses end the run",
       {VideoDeviceAnswer::Status(500), VideoDeviceAnswer::Status(404, R"({"ResultStr":"gone"})")},
       {"error 0 500 HTTP/1.1 500 Internal Server Error", "error 0 404 HTTP/1.1 404 Not Found", "completed"},
       {},
       2},
      {"a dropped connection ends the run after one more attempt",
       {VideoDeviceAnswer::DropAfter(100)},
       {"<drop>", "completed"},
       {},
       2},
      {"an error status, then a dropped connection",
       {VideoDeviceAnswer::Status(503), VideoDeviceAnswer::DropAfter(10)},
       {"error 0 503 HTTP/1.1 503 Service Unavailable", "<drop>", "completed"},
       {},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim = std::make_unique<VideoDeviceSim>();
    // Comes before SetUp, which makes the folder again. Without it, files of the first case would
    // show up in the file sets of the later ones.
    std::filesystem::remove_all(root);
    SetUp();
    sim->AddFile("a.jpg", Content("a", 5000));
    sim->AddFile("b.jpg", Content("b", 5000));
    sim->Script(kDownloadPath, c.script);
    SetFiles({{"JPG", "a.jpg", "a.JPG"}, {"JPG", "b.jpg", "b.JPG"}});
    events.Clear();
    Start();
    std::vector<std::string> got = RunToEnd();
    for (std::string& e : got) {
      // Failures without an HTTP status carry code -1 and a text that may differ between libcurl
      // versions, so the text is dropped. Events with a status are compared in full.
      if (e.rfind("error 0 -1 ", 0) == 0) e = "<drop>";
    }
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(FilesBelow(dir.path()), c.files);  // no temporary file is left
    EXPECT_EQ(sim->RequestsTo(kDownloadPath).size(), c.requests);
    client.reset();
  }
}

TEST_F(Downloads, NamesFromPanelsAndDevicesStayInTheEventFolder) {
  // Each special character would change the request if it were not escaped: "&x=1" would become a
  // parameter of its own, "#frag" would be cut off as a fragment and "%41" would arrive as "A".
  const std::string hostile = "../../etc/passwd&x=1#frag %41";
  sim->AddFile(hostile, Content("h", 4000));
  // Offers a file name outside the folder. The first three rows cause no request, so this answer
  // goes to the fourth, which still lands under its listed name.
  sim->Script(kDownloadPath,
              {VideoDeviceAnswer::Normal({{"Content-Disposition", "attachment; filename=\"../../evil.JPG\""}})});
  // The first row climbs out of the folder, the second is an absolute path beside it, and the
  // third shows that even a subfolder of it is refused.
  SetFiles({{"JPG", "a.jpg", "../escape.JPG"},
            {"JPG", "a.jpg", dir.path() + "/outside.JPG"},
            {"JPG", "a.jpg", "sub/x.JPG"},
            {"JPG", hostile.c_str(), "ok.JPG"}});
  // The GET form puts the camera's file name into the URL, where escaping matters.
  client->SetHVNETVersion(1);
  Start();
  const auto got = RunToEnd();
  // Three refusals, one success and the completion. A refused local name is reported once and the
  // run goes on to the next file.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "error 0 -1 Refused local file name \"" + root + "../escape.JPG\"");
  EXPECT_EQ(got[1].rfind("error 1 -1 Refused local file name", 0), 0u);
  EXPECT_EQ(got[2].rfind("error 2 -1 Refused local file name", 0), 0u);
  EXPECT_EQ(got[3], "ok 3");
  EXPECT_EQ(RequestedNames(), (std::vector<std::string>{hostile}));  // went out and came back unchanged
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"ev/ok.JPG"}));
}

// A bad address is treated like a failed transfer: the same error comes twice, for the attempt and
// its repeat, and then the run ends.
TEST_F(Downloads, AddressesFromPanelsThatLeadElsewhereAreRefused) {
  // The first api would turn the real host and port into user information before an "@", and the
  // second would run into the port digits. Port 65536 is one above the highest TCP port. Rows with
  // port -1 use the device's real port.
  struct Case {
    std::string api;
    int port;
    std::string ip;
  } cases[] = {
      {"@evil.example/x", -1, "127.0.0.1"},
      {"x", -1, "127.0.0.1"},
      {kDownloadPath, 0, "127.0.0.1"},
      {kDownloadPath, 65536, "127.0.0.1"},
      {kDownloadPath, -1, "127.0.0.1:1@127.0.0.1"},
  };
  sim->AddFile("a.jpg", Content("a", 5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api + " " + c.ip);
    // Only the client is new in each pass. The device stays, so the check for no requests after
    // the loop covers every case.
    SetUp();
    SetFiles({{"JPG", "a.jpg", "a.JPG"}});
    events.Clear();
    Start(c.api, c.port, c.ip);
    const auto got = RunToEnd();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].rfind("error 0 -1 ", 0), 0u);
    EXPECT_EQ(got[1], got[0]);
    client.reset();
  }
  EXPECT_TRUE(sim->Requests().empty());
  EXPECT_TRUE(FilesBelow(dir.path()).empty());
}

TEST_F(Downloads, WithoutAListNothingStartsAndWithoutProgressNothingTransfers) {
  // Without a list not even the completion callback is called, although one is given.
  client->DownloadHTTPFiles("127.0.0.1", sim->Port(), false, kDownloadPath, nullptr, nullptr, nullptr, nullptr,
                            [this] { events.Add("completed"); });
  client.reset();  // joins whatever would have run
  EXPECT_TRUE(events.Events().empty());

  // A transfer without a progress callback is aborted at its first progress event.
  SetUp();
  sim->AddFile("a.jpg", Content("a", 5000));
  SetFiles({{"JPG", "a.jpg", "a.JPG"}});
  Start(kDownloadPath, -1, "127.0.0.1", /*with_work=*/false);
  const auto got = RunToEnd();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].rfind("error 0 -1 ", 0), 0u);
  // The aborted transfer leaves nothing under the final name.
  EXPECT_FALSE(Exists(root + "a.JPG"));
}

TEST_F(Downloads, FreeingTheClientMidTransferStopsAndJoins) {
  sim->AddFile("clip.mp4", Content("clip", 200000));
  // The device sends 5000 of the 200000 bytes and then goes silent with the connection open, so
  // this transfer cannot end by itself.
  sim->Script(kDownloadPath, {VideoDeviceAnswer::StallAfter(5000)});
  SetFiles({{"360pMP4", "clip.mp4", "clip.MP4"}});
  Start();
  // Without this wait the client could be freed before its request was under way, and the test
  // would not cover a running transfer.
  ASSERT_TRUE(sim->WaitForStalled(1, kWait));
  client.reset();  // returns only after the worker has ended
  // Read right after the join, so the list is final: a stopped run still reports its error and its
  // completion, the latter once.
  const auto got = events.Events();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().rfind("error 0 -1 ", 0), 0u);
  EXPECT_EQ(got.back(), "completed");
  EXPECT_EQ(events.Count("completed"), 1u);
  EXPECT_TRUE(sim->WaitForStalledClosed(1, kWait));  // the connection was closed
  // The repeat that normally follows a failed transfer is not sent once the client is stopping.
  EXPECT_EQ(sim->RequestsTo(kDownloadPath).size(), 1u);
  EXPECT_TRUE(FilesBelow(dir.path()).empty());
}

// Marks the end of the thread that touched it (thread-local objects go last).
std::atomic<bool> gWorkerEnded{false};
struct TThreadEndMark {
  // Runs while the thread exits, after the callback has returned. A join waits for that too, so a
  // load after the join sees the value.
  ~TThreadEndMark() { gWorkerEnded.store(true); }
};

// A completion callback that frees the client runs on the client's own worker: the worker is
// not left unowned but joined once it has returned.
TEST_F(Downloads, AClientFreedByItsOwnCallbackHasItsWorkerJoined) {
  sim->AddFile("s.jpg", Content("s", 3000));
  SetFiles({{"JPG", "s.jpg", "s.JPG"}});
  gWorkerEnded.store(false);
  std::promise<void> freed;
  client->DownloadHTTPFiles(
      "127.0.0.1", sim->Port(), false, kDownloadPath, &list, [](int32_t) {}, nullptr,
      [](int32_t, int32_t, const std::string&) {},
      [this, &freed] {
        // Constructed when the worker passes this line, which ties its destructor to the end of
        // that thread and not to the test's.
        thread_local TThreadEndMark mark;
        (void)mark;
        // A thread cannot join itself, so the client has to hand its worker over here for
        // JoinReleasedOQ50PWorkers to join later.
        client.reset();  // on the worker
        freed.set_value();
        // The worker still has work left after its client is gone.
        std::atomic<int> left{20'000'000};
        // Keeps the worker busy after `freed` is set, so that without a join the flag would most
        // likely still be false when it is checked.
        while (left.fetch_sub(1, std::memory_order_relaxed) > 0) {
        }
      });
  ASSERT_EQ(freed.get_future().wait_for(kWait), std::future_status::ready);
  // Has to come before the flag is read: `freed` only tells that the client is gone, not that the
  // thread has ended.
  receiver::JoinReleasedOQ50PWorkers();
  EXPECT_TRUE(gWorkerEnded.load()) << "the worker was not joined";
}

// A start while a transfer hangs returns at once: the hanging run is told to stop and ends
// on its own worker, with its own callbacks; the new run's transfer follows it.
TEST_F(Downloads, ASecondStartDoesNotWaitForAStalledTransfer) {
  sim->AddFile("clip.mp4", Content("clip", 200000));
  sim->AddFile("s.jpg", Content("s", 3000));
  // Only the first request stalls; the new run's request gets a normal answer.
  sim->Script(kDownloadPath, {VideoDeviceAnswer::StallAfter(5000)});

  // The first run's progress callback holds its worker once the stalled answer has begun,
  // so that run cannot end before the test lets it go.
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Touched only by the first run's worker, so it needs no lock. It keeps `entered` from being set
  // twice, which would throw.
  bool held = false;
  Recorder first;
  THVXOQ50P_ItemFileList clip;
  // Whatever happens below, the held worker is let go and joined before the locals it
  // uses go away.
  struct Release {
    std::promise<void>& p;
    std::unique_ptr<THVXOQ50P>& client;
    // Setting a promise twice throws, so the destructor must do nothing more to it after the
    // explicit call below.
    bool done = false;
    void operator()() {
      if (!done) p.set_value();
      done = true;
    }
    ~Release() {
      (*this)();
      client.reset();
    }
  } let_go{release, client};
  {
    auto* file = clip.Add();
    file->FileType = "360pMP4";
    file->LocalCameraFileName = "clip.mp4";
    file->FileName = root + "clip.MP4";
    file->Downloadable = true;
  }
  client->DownloadHTTPFiles(
      "127.0.0.1", sim->Port(), false, kDownloadPath, &clip,
      [&first](int32_t index) { first.Add("ok " + std::to_string(index)); },
      [&](int32_t, int64_t bytes) {
        // Progress can be reported before any byte has arrived; waiting for a positive count means
        // the answer has begun.
        if (bytes > 0 && !held) {
          held = true;
          entered.set_value();
          released.wait();
        }
      },
      [&first](int32_t index, int32_t code, const std::string&) {
        first.Add("error " + std::to_string(index) + " " + std::to_string(code));
      },
      [&first, this] {
        first.Add("completed");
        // Goes into the recorder of the second run, so that one list shows the order of both runs.
        events.Add("first run completed");
      });
  ASSERT_EQ(entered.get_future().wait_for(kWait), std::future_status::ready);
  ASSERT_TRUE(sim->WaitForStalled(1, kWait));

  SetFiles({{"JPG", "s.jpg", "s.JPG"}});
  // On a thread of its own, so that a start that blocks shows as a failed check and not as a
  // hanging test.
  auto second = std::async(std::launch::async, [this] { Start(); });
  // Must not be an ASSERT: leaving here would destroy `second` before `let_go`, and the destructor
  // of an async future waits for its task. A blocked start would then wait for a worker nobody
  // releases.
  EXPECT_EQ(second.wait_for(kWait), std::future_status::ready) << "the start waited for the stalled run";
  let_go();
  second.wait();

  // One transfer at a time: the stopped run has ended before the new one fetched its file.
  EXPECT_EQ(RunToEnd(), (std::vector<std::string>{"first run completed", "ok 0", "completed"}));
  EXPECT_TRUE(sim->WaitForStalledClosed(1, kWait));  // the stopped run let its connection go
  client.reset();
  // The stopped run failed its file (the abort, then the refused repeat) and ended once.
  EXPECT_EQ(first.Events(), (std::vector<std::string>{"error 0 -1", "error 0 -1", "completed"}));
  EXPECT_EQ(ReadFile(root + "s.JPG"), Content("s", 3000));
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"ev/s.JPG"}));
  // One request for the stalled clip and one for the snapshot; the stopped run's repeat did not
  // reach the device.
  EXPECT_EQ(sim->RequestsTo(kDownloadPath).size(), 2u);
}

// Every worker a client started is stopped and joined when it is freed, the ones that were
// told to stop by a later start too: nothing calls back afterwards.
TEST_F(Downloads, FreeingTheClientJoinsEveryDownloadWorker) {
  sim->AddFile("a.mp4", Content("a", 200000));
  sim->AddFile("b.mp4", Content("b", 200000));
  // One stalled answer for each run, so neither can finish by itself.
  sim->Script(kDownloadPath, {VideoDeviceAnswer::StallAfter(5000), VideoDeviceAnswer::StallAfter(5000)});
  Recorder first;
  THVXOQ50P_ItemFileList a;
  {
    auto* file = a.Add();
    file->FileType = "360pMP4";
    file->LocalCameraFileName = "a.mp4";
    file->FileName = root + "a.MP4";
    file->Downloadable = true;
  }
  client->DownloadHTTPFiles(
      "127.0.0.1", sim->Port(), false, kDownloadPath, &a, nullptr, [](int32_t, int64_t) {},
      [&first](int32_t, int32_t, const std::string&) { first.Add("error"); }, [&first] { first.Add("completed"); });
  // The first run has to hold its stalled transfer before the second start tells it to stop;
  // otherwise there might be no old worker in mid-transfer.
  ASSERT_TRUE(sim->WaitForStalled(1, kWait));
  SetFiles({{"360pMP4", "b.mp4", "b.MP4"}});
  Start();
  ASSERT_TRUE(sim->WaitForStalled(2, kWait));
  client.reset();  // returns only after both workers have ended
  EXPECT_EQ(first.Count("completed"), 1u);
  EXPECT_EQ(events.Count("completed"), 1u);
  // Counted after the join and compared again after the connections have closed: a late callback
  // would raise the sum.
  const size_t seen = first.Events().size() + events.Events().size();
  EXPECT_TRUE(sim->WaitForStalledClosed(2, kWait));
  EXPECT_EQ(first.Events().size() + events.Events().size(), seen);
  EXPECT_TRUE(FilesBelow(dir.path()).empty());
}

// The single-file call takes its address from SetURL and its item from SetItemId, and its
// callbacks carry no index. The recorder is not cleared between the three starts, so each one
// waits for a text of its own.
TEST_F(Downloads, SingleFile) {
  client->SetURL(sim->BaseUrl());
  // The request names the item by its id, so the device's file is registered under that id.
  sim->AddFile(kItemId, Content("item", 4096));
  auto start = [&](const std::string& name) {
    client->DownloadHTTPFile(
        root + name, [this] { events.Add("ok"); }, [](int32_t, int64_t) {},
        [this](int32_t code, const std::string& message) { events.Add("error " + std::to_string(code) + " " + message); });
  };
  start("item.bin");
  ASSERT_TRUE(events.WaitFor("ok"));
  EXPECT_EQ(ReadFile(root + "item.bin"), Content("item", 4096));
  const Json body = Json::parse(sim->RequestsTo("/fil/downloaditem").at(0).body);
  EXPECT_EQ(body["ItemId"], kItemId);
  EXPECT_EQ(body["ItemResolution"], 360);

  sim->Script("/fil/downloaditem", {VideoDeviceAnswer::Status(404)});
  start("missing.bin");
  ASSERT_TRUE(events.WaitFor("error 404 HTTP/1.1 404 Not Found"));
  EXPECT_EQ(ReadFile(root + "missing.bin"), "");  // created, and the error body not written

  // Here the code is -1 and not an HTTP status, with the same text as a missing file in a list
  // download.
  client->SetItemId("unknown");
  start("unknown.bin");
  ASSERT_TRUE(events.WaitFor("error -1 File not found"));
}

}  // namespace downloads_test
