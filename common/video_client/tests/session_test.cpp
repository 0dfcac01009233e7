// Login, logout, the item list and playback against the simulated device.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/streams.h"
#include "common/video_client/oq50p_client.h"
#include "tools/peers/video_device_sim.h"

namespace session_test {

using peers::VideoDeviceAnswer;
using peers::VideoDeviceSim;
using receiver::THVXOQ50P;
using Json = nlohmann::ordered_json;

// Gives the field names in the order they were sent, which an ordinary sorted JSON object would
// lose.
std::vector<std::string> Keys(const std::string& body) {
  std::vector<std::string> keys;
  // Kept in a variable because items() refers to the object; a temporary could be gone before the
  // loop runs.
  const Json js = Json::parse(body);
  for (const auto& [key, value] : js.items()) keys.push_back(key);
  return keys;
}

// The device is declared before the client and so outlives it. The values set here are the ones
// the login tests look for in the request body.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Listening()) << sim.Error();
    client.SetURL(sim.BaseUrl());
    client.SetDeveloperKey("dev-key");
    client.SetServerPassword("server-password");
    client.SetUserCode("1234");
    client.SetUserName("operator");
    client.SetUserID(17);
  }

  VideoDeviceSim sim;
  THVXOQ50P client;
};

TEST_F(Session, LoginAndLogout) {
  client.Login();
  EXPECT_TRUE(client.Logged());
  // The device gives one session key, and login stores it for downloads and for live streams
  // alike.
  EXPECT_EQ(client.DownloadSessionKey(), "SK-0001");
  EXPECT_EQ(client.LivestreamSessionKey(), "SK-0001");

  const auto login = sim.RequestsTo("/app/login");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].method, "POST");
  EXPECT_EQ(login[0].headers.at("content-type"), "application/json");
  EXPECT_EQ(Keys(login[0].body), (std::vector<std::string>{"ClientDateTime", "DeveloperKey", "ServerPassword",
                                                            "UserCode", "UserName", "CPUserId"}));
  const Json body = Json::parse(login[0].body);
  ASSERT_TRUE(body["ClientDateTime"].is_string());
  // The time is sent as a string made up of digits alone, not as a JSON number.
  EXPECT_EQ(body["ClientDateTime"].get<std::string>().find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(body["CPUserId"], 17);
  EXPECT_EQ(body["UserName"], "operator");

  client.Logout();
  EXPECT_FALSE(client.Logged());
  // Logout ends the logged state but leaves the download key in place.
  EXPECT_EQ(client.DownloadSessionKey(), "SK-0001");  // kept
  const auto logout = sim.RequestsTo("/app/logout");
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_EQ(Keys(logout[0].body), (std::vector<std::string>{"ClientDateTime", "SessionKey"}));
  EXPECT_EQ(Json::parse(logout[0].body)["SessionKey"], "SK-0001");

  // A positive "ResultCode" is no failure either.
  client.Login();
  // Together with the plain logout above, this shows that 5 is accepted as well as the device's
  // usual answer, while the negative codes in LogoutFailures throw.
  sim.Script("/app/logout", {VideoDeviceAnswer::Body(R"({"ResultCode":5})")});
  client.Logout();
  EXPECT_FALSE(client.Logged());
}

// Each way a login can fail ends in the same exception type and leaves the client logged out. The
// code tells them apart: the device's own negative code, one for unparsable text, one for JSON
// that is no object, and one shared by error statuses and failed connections.
TEST_F(Session, LoginFailures) {
  const std::string url = sim.BaseUrl();
  struct Case {
    const char* what;
    // An empty script leaves the device to judge the password itself, as in the first case.
    std::vector<VideoDeviceAnswer> script;
    std::string password;
    int32_t code;
    std::string message;
    bool prefix = false;  // the text starts with `message` (the parser's own words follow)
  } cases[] = {
      {"refused credentials", {}, "wrong", -2, "Unable to login to " + url + " (Invalid credentials)"},
      {"no session key", {VideoDeviceAnswer::Body(R"({"ResultCode":-9,"ResultStr":"Locked"})")}, "server-password",
       -9, "Unable to login to " + url + " (Locked)"},
      {"not JSON", {VideoDeviceAnswer::Body("<html>busy</html>")}, "server-password",
       static_cast<int32_t>(0x800FF007u), "Unable to login to " + url + " (", true},
      {"cut JSON", {VideoDeviceAnswer::Body(R"({"ResultCode":0,"sessionKey":"SK)")}, "server-password",
       static_cast<int32_t>(0x800FF007u), "Unable to login to " + url + " (", true},
      {"empty answer", {VideoDeviceAnswer::Body("")}, "server-password", static_cast<int32_t>(0x800FF007u),
       "Unable to login to " + url + " (", true},
      {"JSON but no object", {VideoDeviceAnswer::Body("[1,2]")}, "server-password",
       static_cast<int32_t>(0x80000000u), "Unable to login to " + url},
      {"error status", {VideoDeviceAnswer::Status(500)}, "server-password", static_cast<int32_t>(0x800FF006u),
       "Unable to login to " + url + " (HTTP/1.1 500 Internal Server Error)"},
      {"redirect to another protocol", {VideoDeviceAnswer::Redirect("ftp://127.0.0.1/x")}, "server-password",
       static_cast<int32_t>(0x800FF006u), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.Script("/app/login", c.script);
    // Set in each pass, since the first case leaves a wrong password behind that would spoil the
    // later ones.
    client.SetServerPassword(c.password);
    try {
      client.Login();
      ADD_FAILURE() << "no exception";
    } catch (const receiver::EOQ50PLoginException& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      if (c.prefix) {
        EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        // The parser's words vary, so only the fixed start and the closing bracket are checked.
        EXPECT_EQ(std::string(e.what()).back(), ')') << e.what();
      } else if (!c.message.empty()) {
        // An empty `message` means that the text is not compared, only the code.
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
    EXPECT_FALSE(client.Logged());
  }

  // A device that cannot be reached.
  THVXOQ50P away;
  // Nothing is expected to listen on port 1, so connecting fails; the code is the same as for an
  // error status.
  away.SetURL("http://127.0.0.1:1");
  try {
    away.Login();
    ADD_FAILURE() << "no exception";
  } catch (const receiver::EOQ50PLoginException& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<int32_t>(0x800FF006u));
  }
}

TEST_F(Session, RedirectsAreFollowed) {
  // Status 307 makes the client repeat the POST with its body, so the login can still succeed. The
  // script holds one answer, and the second request gets the normal one.
  sim.Script("/app/login", {VideoDeviceAnswer::Redirect(sim.BaseUrl() + "/app/login", 307)});
  client.Login();
  EXPECT_TRUE(client.Logged());
  EXPECT_EQ(sim.RequestsTo("/app/login").size(), 2u);
}

TEST_F(Session, LogoutFailures) {
  client.Login();
  // Replaces the valid key after the login, so that the device refuses the logout with its own
  // code and text.
  client.SetLivestreamSessionKey("stale");
  try {
    client.Logout();
    ADD_FAILURE() << "no exception";
  } catch (const receiver::EOQ50PLogoutException& e) {
    EXPECT_EQ(e.ErrorCode(), -3);
    EXPECT_EQ(std::string(e.what()), "Unable to logout from " + sim.BaseUrl() + " (Invalid session)");
  }
  // A failed logout keeps the client logged in, which also lets the next attempts run without a
  // new login.
  EXPECT_TRUE(client.Logged());
  sim.Script("/app/logout", {VideoDeviceAnswer::Body("[]")});
  try {
    client.Logout();
    ADD_FAILURE() << "no exception";
  } catch (const receiver::EOQ50PLogoutException& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<int32_t>(0x80000000u));
    // The wording differs from the other logout failures ("Logout to" instead of "logout from")
    // and is compared exactly.
    EXPECT_EQ(std::string(e.what()), "Unable to Logout to " + sim.BaseUrl());
  }
  // Answers that are no JSON at all are parse failures with a code of their own.
  for (const char* garbage : {"<html>busy</html>", "", "{\"ResultCode\":", "\xFF\xFE"}) {
    SCOPED_TRACE(garbage);
    sim.Script("/app/logout", {VideoDeviceAnswer::Body(garbage)});
    try {
      client.Logout();
      ADD_FAILURE() << "no exception";
    } catch (const receiver::EOQ50PLogoutException& e) {
      EXPECT_EQ(e.ErrorCode(), static_cast<int32_t>(0x800FF009u));
      EXPECT_EQ(std::string(e.what()).rfind("Unable to logout from " + sim.BaseUrl() + " (", 0), 0u) << e.what();
    }
    EXPECT_TRUE(client.Logged());
  }
}

// Asks for two of three files and gets the first two by name, a.jpg and b.jpg.
TEST_F(Session, ItemList) {
  sim.AddFile("a.jpg", std::string(2100, 'a'));
  sim.AddFile("b.jpg", std::string(2200, 'b'));
  sim.AddFile("c.mp4", std::string(9000, 'c'));
  client.Login();
  client.getItemFiles(2);
  ASSERT_EQ(client.ItemFileList().Count(), 2);
  EXPECT_TRUE(client.ItemFileList().Items(0)->Downloadable);
  EXPECT_EQ(client.ItemFileList().Items(1)->Size, 2200);
  EXPECT_EQ(client.ItemFileList().Items(1)->LocalCameraFileName, "");  // only two fields are filled
  const auto request = sim.RequestsTo("/fil/getitemlist").at(0);
  // Compared from "SessionKey" on, because the time before it changes with each run. The rest is
  // matched as text, which fixes the field order too.
  EXPECT_EQ(request.body.substr(request.body.find("\"SessionKey\"")),
            R"("SessionKey":"SK-0001","ItemsCount":2,"OrderBy":"name","Direction":"ascending"})");

  // The message comes from the best source there is: the raw answer if it is not JSON, else the
  // device's "ResultStr", else a general text with the address.
  struct Case {
    VideoDeviceAnswer answer;
    std::string message;
  } cases[] = {
      {VideoDeviceAnswer::Body("oops"), "Unable to get file list :oops"},
      {VideoDeviceAnswer::Body(R"({"ResultCode":-7,"ResultStr":"Busy"})"), "Busy"},
      {VideoDeviceAnswer::Body(R"({"ResultCode":-7})"), "Unable to get files name from " + sim.BaseUrl()},
  };
  for (const Case& c : cases) {
    sim.Script("/fil/getitemlist", {c.answer});
    try {
      client.getItemFiles(5);
      ADD_FAILURE() << "no exception";
    } catch (const receiver::THVXOQ50p_GetFileListException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(client.ItemFileList().Count(), 2);  // failures leave the list alone

  sim.Script("/fil/getitemlist", {VideoDeviceAnswer::Status(503)});
  try {
    client.getItemFiles(5);
    ADD_FAILURE() << "no exception";
  } catch (const receiver::EOQ50PTransferError& e) {
    // An error status raises a different exception type here and keeps the plain 503, where login
    // reports a code of its own.
    EXPECT_EQ(e.ErrorCode(), 503);
  }
}

TEST_F(Session, PlaybackAnswerGoesToTheCaller) {
  client.Login();
  client.SetItemId("{GUID}");
  foundation::TMemoryStream answer;
  client.RequestPlayback(answer);
  const Json js = Json::parse(answer.Bytes());
  // The nonzero result code is not treated as a failure: the answer is handed over as received,
  // for the caller to interpret.
  EXPECT_EQ(js["ResultCode"], 0x20700000);
  const auto request = sim.RequestsTo("/fil/playback").at(0);
  EXPECT_EQ(Keys(request.body),
            (std::vector<std::string>{"ClientDateTime", "SessionKey", "ItemId", "ItemResolution", "Action"}));
  EXPECT_EQ(Json::parse(request.body)["ItemResolution"], 360);

  sim.Script("/fil/playback", {VideoDeviceAnswer::Status(404)});
  // An HTTP error is not left to the caller to find in the stream; it throws.
  EXPECT_THROW(client.RequestPlayback(answer), receiver::EOQ50PTransferError);
}

}  // namespace session_test
