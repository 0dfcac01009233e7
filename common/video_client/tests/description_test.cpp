// The description text of a video-verification item: both key sets, byte for byte, and
// how texts from panels are read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/streams.h"
#include "platform/clock.h"
#include "common/video_client/oq50p_client.h"

namespace description_test {

using receiver::THVXOQ50P;
using receiver::THVXOQ50P_ItemFile;
using receiver::THVXOQ50P_ItemFileList;

const char kGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

void Fill(THVXOQ50P& item) {
  THVXOQ50P_ItemFile* file = item.ItemFileList().Add();
  file->FileId = 7;
  file->Size = 2500;
  file->FileType = "JPG";
  file->FileName = "/data/A1/x.JPG";
  file->LocalCameraFileName = "snap1.jpg";
  item.SetDwndAPI("/api/download");
  item.SetUseHttps(true);
  item.SetWebPort(8443);
  item.SetDownloadSessionKey("DK");
  item.SetLivestreamSessionKey("LK");
  item.SetItemId(kGuid);
  item.SetAccountNo("00A1");
  item.SetPartitionNo(2);
  item.SetZoneNo(5);
  item.SetRootDir("/data/A1/");
  item.SetItemName("Front door");
  item.SetItemDateTime(platform::EncodeDateTime(2024, 3, 7, 14, 4, 50));
}

TEST(Description, GoldenTextOfBothKeySets) {
  THVXOQ50P item;
  Fill(item);
  EXPECT_EQ(item.toJsonString(),
            std::string(R"({"FILES":[{"FILEID":7,"SIZE":2500,"TYPE":"JPG","HRVS7FILENAME":"/data/A1/x.JPG",)"
                        R"("FILENAME":"snap1.jpg"}],"DWND_API":"/api/download","VOD_API":"/hls/vod.m3u8",)"
                        R"("USE_HTTPS":true,"WEB_PORT":8443,"DOWNLOAD_SESSIONKEY":"DK","LIVESTREAM_SESSIONKEY":"LK",)"
                        R"("ITEMID":")") +
                kGuid +
                R"(","ACCOUNT_NO":"00A1","PARTITION":2,"ZONE":5,"ROOTDIR":"/data/A1/","ITEMNAME":"Front door",)"
                R"("ITEMDATETIME":1709820290})");

  item.SetHVNETVersion(1);
  EXPECT_EQ(item.toJsonString(),
            std::string(R"({"Files":[{"Id":7,"Size":2500,"Type":"JPG","HRVS7FILENAME":"/data/A1/x.JPG",)"
                        R"("Name":"snap1.jpg"}],"API":{"Version":"1"},"VodLink":"/hls/vod.m3u8","SID":"DK",)"
                        R"("GUID":")") +
                kGuid +
                R"(","Account":161,"Webservice":{"Port":8443},"Area":2,"Zone":5,"RootDir":"/data/A1/",)"
                R"("Name":"Front door","Time":1709820290})");
}

TEST(Description, RoundTripsThroughTextAndStreams) {
  for (const double version : {0.0, 1.0}) {
    SCOPED_TRACE(version);
    THVXOQ50P item;
    Fill(item);
    item.SetHVNETVersion(version);
    if (version > 0) item.SetVODApi("/vod/play");  // what the newer keys read back
    foundation::TMemoryStream stream(std::string(400, 'x'));  // longer than the text
    item.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), item.toJsonString());

    THVXOQ50P back(stream);
    EXPECT_EQ(back.toJsonString(), item.toJsonString());
    EXPECT_EQ(back.HVNETVersion(), version);
    EXPECT_EQ(back.ZoneNo(), 5);
    EXPECT_EQ(back.AccountNo(), "00A1");
    EXPECT_EQ(back.ItemFileList().Count(), 1);
    EXPECT_TRUE(back.ItemFileList().Items(0)->Downloadable);
    EXPECT_EQ(back.ItemFileList().Items(0)->FileName, "/data/A1/x.JPG");
    EXPECT_EQ(back.ItemFileList().Items(0)->LocalCameraFileName, "snap1.jpg");
    EXPECT_EQ(platform::DecodeDateTime(back.ItemDateTime()),
              (platform::DateTimeParts{2024, 3, 7, 14, 4, 50, 0}));
    if (version > 0) {
      EXPECT_EQ(back.DwndAPI(), "/recording/download");
      EXPECT_EQ(back.VODApi(), "/vod/play");
      EXPECT_EQ(back.LivestreamSessionKey(), "DK");  // "SID" fills both keys
      EXPECT_FALSE(back.UseHttps());                 // not part of the newer keys
    } else {
      EXPECT_EQ(back.DwndAPI(), "/api/download");
      EXPECT_EQ(back.LivestreamSessionKey(), "LK");
      EXPECT_TRUE(back.UseHttps());
    }
  }
}

TEST(Description, TextThatIsNoObjectChangesNothing) {
  for (const char* text : {"", "[]", "42", "\"FILES\"", "{\"FILES\":[", "not json"}) {
    SCOPED_TRACE(text);
    THVXOQ50P item;
    Fill(item);
    const std::string before = item.toJsonString();
    item.LoadFromString(text);
    EXPECT_EQ(item.toJsonString(), before);
  }
}

TEST(Description, ApiVersionDecidesTheKeySet) {
  struct Case {
    const char* text;
    double version;
  } cases[] = {
      {R"({"API":{"Version":"1"},"Zone":3,"ZONE":9})", 1.0},
      {R"({"API":{" version ":"1.5"},"Zone":3,"ZONE":9})", 1.5},  // keys trimmed and upper-cased
      {R"({"API":{"Version":1},"Zone":3,"ZONE":9})", 0.0},         // not a JSON string
      {R"({"API":{"Version":"x"},"Zone":3,"ZONE":9})", 0.0},       // does not convert
      {R"({"API":"1","Zone":3,"ZONE":9})", 0.0},                   // not an object
      {R"({"API":{"Version":"0"},"Zone":3,"ZONE":9})", 0.0},
      {R"({"Zone":3,"ZONE":9})", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    THVXOQ50P item(std::string(c.text));
    EXPECT_DOUBLE_EQ(item.HVNETVersion(), c.version);
    EXPECT_EQ(item.ZoneNo(), c.version > 0 ? 3 : 9);
    EXPECT_EQ(item.ItemFileList().HVNETVersion, c.version);
  }
}

TEST(Description, NewerKeysAreReadAsTheirOwnForms) {
  THVXOQ50P item(std::string(
      R"({"API":{"Version":"1"},"DWND_API":"/x","VOD_API":"/y","VodLink":"/z","SID":"S1","GUID":"G",)"
      R"("Account":161,"Webservice":{" port ":8080},"Area":4,"Zone":6,"RootDir":"/r/","Name":"N","Time":0,)"
      R"("Files":[{"Id":1,"Size":10,"Type":"JPG","HRVS7FILENAME":"/r/a.JPG","Name":"a.jpg"}]})"));
  EXPECT_EQ(item.DwndAPI(), "/recording/download");
  EXPECT_EQ(item.VODApi(), "/vod/play");
  EXPECT_EQ(item.DownloadSessionKey(), "S1");
  EXPECT_EQ(item.LivestreamSessionKey(), "S1");
  EXPECT_EQ(item.ItemId(), "G");
  EXPECT_EQ(item.AccountNo(), "00A1");
  EXPECT_EQ(item.WebPort(), 8080);
  EXPECT_EQ(item.PartitionNo(), 4);
  EXPECT_EQ(item.RootDir(), "/r/");
  EXPECT_EQ(item.ItemName(), "N");
  EXPECT_EQ(platform::DecodeDateTime(item.ItemDateTime()), (platform::DateTimeParts{1970, 1, 1, 0, 0, 0, 0}));
  ASSERT_EQ(item.ItemFileList().Count(), 1);
  EXPECT_EQ(item.ItemFileList().Items(0)->LocalCameraFileName, "a.jpg");

  // A "Port" that is not a number leaves the port as it was.
  item.LoadFromString(R"({"API":{"Version":"1"},"Webservice":{"Port":"80"}})");
  EXPECT_EQ(item.WebPort(), 8080);
}

TEST(Description, AccountNumbersAndTimes) {
  THVXOQ50P item;
  item.SetHVNETVersion(1);
  for (const auto& [text, value] : std::vector<std::pair<std::string, int64_t>>{
           {"00A1", 161}, {"", 0}, {"1234", 0x1234}, {"FFFF", 0xFFFF}}) {
    item.SetAccountNo(text);
    const auto js = nlohmann::json::parse(item.toJsonString());
    EXPECT_EQ(js["Account"].get<int64_t>(), value) << text;
  }
  item.LoadFromString(R"({"API":{"Version":"1"},"Account":5})");
  EXPECT_EQ(item.AccountNo(), "0005");  // at least four digits

  item.SetHVNETVersion(0);
  item.SetItemDateTime(platform::EncodeDateTime(1969, 12, 31, 23, 0, 0));
  EXPECT_EQ(nlohmann::json::parse(item.toJsonString())["ITEMDATETIME"].get<int64_t>(), -3600);
  item.LoadFromString(R"({"ITEMDATETIME":-3600})");
  EXPECT_EQ(platform::DecodeDateTime(item.ItemDateTime()), (platform::DateTimeParts{1969, 12, 31, 23, 0, 0, 0}));
}

TEST(Description, FileElementsFromPanels) {
  THVXOQ50P_ItemFileList list;
  list.ConstructItemFileListFromJsonString(
      R"({"FILES":[{"FILEID":1,"SIZE":"big","TYPE":"JPG","FILENAME":"a"},)"  // stops at "SIZE"
      R"(7,)"                                                                 // not an object
      R"({"FILEID":3,"SIZE":30,"TYPE":"360pMP4","HRVS7FILENAME":"/v/c.MP4","FILENAME":"c"}]})");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0)->FileId, 1);
  EXPECT_EQ(list.Items(0)->FileType, "");
  EXPECT_EQ(list.Items(1)->FileId, 0);
  EXPECT_EQ(list.Items(2)->Size, 30);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.Items(i)->Downloadable);

  list.ConstructItemFileListFromJsonString("[1,2]");  // not an object: nothing
  list.ConstructItemFileListFromJsonString("{}");     // no array: nothing
  EXPECT_EQ(list.Count(), 3);

  list.Items(2)->FileType = " 360pMP4 ";
  EXPECT_EQ(list.GetVideoFileName(), "/v/c.MP4");
  EXPECT_EQ(list.toJson().dump(),
            R"({"FILES":[{"FILEID":1,"SIZE":0,"TYPE":"","HRVS7FILENAME":"","FILENAME":""},)"
            R"({"FILEID":0,"SIZE":0,"TYPE":"","HRVS7FILENAME":"","FILENAME":""},)"
            R"({"FILEID":3,"SIZE":30,"TYPE":" 360pMP4 ","HRVS7FILENAME":"/v/c.MP4","FILENAME":"c"}]})");
}

TEST(Description, AssignCopiesAllButTheAddressAndCredentialSettersEndTheSession) {
  THVXOQ50P source;
  Fill(source);
  source.SetURL("http://device");
  source.SetHVNETVersion(1);
  source.ItemFileList().EventID = 42;
  source.ItemFileList().EventGUID = platform::CreateGuid();
  THVXOQ50P copy;
  copy.Assign(&source);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.URL(), "");
  EXPECT_EQ(copy.toJsonString(), source.toJsonString());
  EXPECT_EQ(copy.ItemFileList().EventID, 42);
  EXPECT_EQ(copy.ItemFileList().EventGUID, source.ItemFileList().EventGUID);
  EXPECT_NE(copy.ItemFileList().Items(0), source.ItemFileList().Items(0));  // a deep copy

  using Setter = void (THVXOQ50P::*)(const std::string&);
  for (const Setter setter : {&THVXOQ50P::SetDeveloperKey, &THVXOQ50P::SetServerPassword, &THVXOQ50P::SetUserCode}) {
    copy.SetDownloadSessionKey("DK");
    (copy.*setter)("new");
    EXPECT_EQ(copy.DownloadSessionKey(), "");
    EXPECT_EQ(copy.LivestreamSessionKey(), "LK");  // kept
    EXPECT_FALSE(copy.Logged());
  }
  EXPECT_EQ(THVXOQ50P::ProtocolIDToAPIVersion(8), 1.0);
  EXPECT_EQ(THVXOQ50P::ProtocolIDToAPIVersion(7), 0.0);
}

}  // namespace description_test
