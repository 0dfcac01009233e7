/*
 * Checks that a version record can be read from the running program and from a second program
 * file, that a failed read leaves no old values behind, and that the account and computer names
 * agree with what the system reports. The expected version of the running program comes from
 * HRVS_VERSION_TEXT, and HRVS_VERSION_PEER is the path of the second file. Damaged inputs are made
 * as temporary files from the peer's own bytes.
 */
#include "foundation/version_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/application_environment.h"

namespace version_info_test {

using foundation::TVersionInfo;

// The process id in the name keeps runs at the same time apart; within one run the caller must
// pass distinct names. The stream is a temporary, so the file is flushed and closed before its
// path is returned. The caller removes it.
std::string WriteTempFile(const std::string& Name, const std::string& Bytes) {
  const auto path = std::filesystem::temp_directory_path() / ("hrvs_version_info_" + std::to_string(::getpid()) + Name);
  std::ofstream(path, std::ios::binary) << Bytes;
  return path.string();
}

// A file that can't be opened gives an empty string, not an error, so callers check the size.
std::string ReadAll(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(VersionInfo, ReadsTheProgramsOwnRecordWrittenByTheBuild) {
  TVersionInfo info;  // the running test program
  EXPECT_EQ(info.ProductVersion(), HRVS_VERSION_TEXT);
  EXPECT_EQ(info.FileVersion(), HRVS_VERSION_TEXT);
  EXPECT_EQ(info.OrginalFilename(), "HRVS7");
  EXPECT_EQ(info.Signature(), 0xFEEF04BDu);
  EXPECT_EQ(info.StructureVersion().Major, 1);
  const auto& v = info.FileVersionRec();
  // The four numbers joined with dots must give the text again, so the numeric record and the
  // strings agree.
  EXPECT_EQ(std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) + "." +
                std::to_string(v.Build),
            HRVS_VERSION_TEXT);
  EXPECT_EQ(info.GetHalvionVersionStr(),
            "V" + std::to_string(v.Minor) + "." + std::to_string(v.Release) + "." + std::to_string(v.Build));
}

// Good and bad files alternate on one object, so a value left from the good read before would show
// up in the bad row.
TEST(VersionInfo, EachReadClearsFirstAndBadFilesLeaveEverythingCleared) {
  const std::string peer = ReadAll(HRVS_VERSION_PEER);
  ASSERT_GT(peer.size(), 64u);
  // The peer with its section header table cut off, and a record of the right name that is
  // too short.
  const std::string cut = WriteTempFile("cut", peer.substr(0, peer.size() / 2));
  const std::string text = WriteTempFile("text", "no program at all\n");
  struct Case {
    std::string file;
    std::string version;  // GetHalvionVersionStr
    std::string company;
  } cases[] = {
      {HRVS_VERSION_PEER, "V4.2.15", "Test company"}, {text, "V0.0.0", ""},
      {HRVS_VERSION_PEER, "V4.2.15", "Test company"}, {cut, "V0.0.0", ""},
      {HRVS_VERSION_PEER, "V4.2.15", "Test company"}, {"/nonexistent/hrvs/program", "V0.0.0", ""},
  };
  TVersionInfo info;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    info.GetVersionInfo(c.file);
    EXPECT_EQ(info.GetHalvionVersionStr(), c.version);
    EXPECT_EQ(info.CompanyName(), c.company);
    // The peer's record has no "ProductVersion": empty, while the file version is full.
    EXPECT_EQ(info.ProductVersion(), "");
    EXPECT_EQ(info.ProductName(), "");
    // An empty company marks the rows whose read must fail, so it also selects the other expected
    // values.
    EXPECT_EQ(info.FileVersion(), c.company.empty() ? "" : "1.4.2.15");
    // Major needs its own check, as the "V" string doesn't show it.
    EXPECT_EQ(info.FileVersionRec().Major, c.company.empty() ? 0 : 1);
    EXPECT_EQ(info.Signature(), c.company.empty() ? 0u : 0xFEEF04BDu);
  }
  std::filesystem::remove(cut);
  std::filesystem::remove(text);
}

TEST(VersionInfo, UserAndComputerNames) {
  std::string qualified;
  // A name that already has a domain part comes back unchanged.
  EXPECT_TRUE(foundation::GetQualifiedAccountName("OFFICE\\someone", qualified));
  EXPECT_EQ(qualified, "OFFICE\\someone");
  EXPECT_FALSE(foundation::GetQualifiedAccountName("no-such-user-hrvs-7", qualified));

  // The zeroed array and the size less one keep the name terminated even if it is cut.
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::string user = foundation::GetWindowsUserName();
  ASSERT_FALSE(user.empty());
  ASSERT_TRUE(foundation::GetQualifiedAccountName(user, qualified));
  EXPECT_EQ(qualified, std::string(host) + "\\" + user);

  const std::string computer = foundation::GetLocalComputerName();
  EXPECT_FALSE(computer.empty());
  EXPECT_LE(computer.size(), 15u);
  EXPECT_EQ(computer.find('.'), std::string::npos);
  // The computer name must be a prefix of the host name, in the same case: "node7" passes for
  // "node7.lab".
  EXPECT_EQ(std::string(host).rfind(computer, 0), 0u);
}

}  // namespace version_info_test
