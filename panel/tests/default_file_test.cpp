// Default programming files: the stored layout against fixtures assembled byte by byte,
// loading with its product check, the refusals, and a save that cannot cut a good file.
#include "panel/default_file.h"

#include "ds_test_support.h"
#include "foundation/errors.h"
#include "netmsg/stream_errors.h"
#include "panel/eeprom_map.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace panel {
namespace default_file_test {

using testing::Bytes;
using testing::Content;
using testing::SetContent;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Fixture(const std::string& name) { return ReadFile(testing::DataPath("default_file_fuzz/" + name)); }

std::string Pattern(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// A folder of its own under the temporary folder, removed afterwards.
class DefaultFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_default_file_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(DefaultFile, WritesTheStoredLayout) {
  struct Case {
    const char* fixture;
    std::string product;
    std::string data;
  };
  const Case cases[] = {
      {"product_42014.dft", "42014", Pattern(8192)},  // DataSize as vaInt16 (tag 3, two bytes)
      {"empty_data.dft", "42014", ""},                 // DataSize 0 as vaInt8 (tag 2, byte 0)
      {"no_product.dft", "", Pattern(16)},             // no "ProductID" property at all
  };
  for (const Case& c : cases) {
    TDefaultFileWrapper w;
    w.ProductID = c.product;
    w.DataSize = 12345;  // taken from Data when writing
    SetContent(w.Data(), c.data);
    w.SaveToFile(Path(c.fixture));
    EXPECT_EQ(ReadFile(Path(c.fixture)), Fixture(c.fixture)) << c.fixture;
    EXPECT_EQ(w.DataSize, c.data.size()) << c.fixture;

    TDefaultFileWrapper loaded;
    loaded.ProductID = "stale";
    SetContent(loaded.Data(), "stale data");
    ASSERT_TRUE(loaded.LoadFromFile(testing::DataPath(std::string("default_file_fuzz/") + c.fixture))) << c.fixture;
    EXPECT_EQ(loaded.ProductID, c.product) << c.fixture;
    EXPECT_EQ(loaded.DataSize, c.data.size()) << c.fixture;
    EXPECT_EQ(Content(loaded.Data()), c.data) << c.fixture;
    EXPECT_EQ(loaded.Data().Position(), 0) << c.fixture;
  }
}

TEST_F(DefaultFile, ProductCheck) {
  struct Case {
    std::string stored, asked;
    bool valid;
  };
  const Case cases[] = {
      {"42014", "42014", true},   {"42014", " 42014 ", true}, {" 42014", "42014 ", true},
      {"42014", "42015", false},  {"42014", "", false},       {"", "", true},
      {"", "42014", false},       {"KP-20", "kp-20", false},  {"KP-20", "KP-20", true},
  };
  for (const Case& c : cases) {
    TDefaultFileWrapper w;
    w.ProductID = c.stored;
    w.SaveToFile(Path("f.dft"));
    TDefaultFileWrapper loaded;
    ASSERT_TRUE(loaded.LoadFromFile(Path("f.dft")));
    int32_t code = 12345;
    EXPECT_EQ(loaded.IsValidDefaultFile(c.asked, code), c.valid) << "'" << c.stored << "' for '" << c.asked << "'";
    EXPECT_EQ(code, c.valid ? 0 : static_cast<int32_t>(0x81000002u)) << c.stored << "/" << c.asked;
  }
}

// A module's default: its file image goes into the file whole, and comes back as the file
// image of another module of the same kind, read from position 0.
TEST_F(DefaultFile, ModuleImageRoundTrip) {
  TEEpromManager module(8192);
  const std::string map = "016 016 00256 255";
  for (int32_t item = 1; item <= 4; ++item) {
    TValuesArray v(16);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(item * 16 + i);
    module.SetEEpromMapByte(map, v, item);
  }
  TDefaultFileWrapper w;
  w.ProductID = "KP-20";
  w.Data().CopyContent(module.EEpromFile());
  w.SaveToFile(Path("module.dft"));

  TDefaultFileWrapper loaded;
  ASSERT_TRUE(loaded.LoadFromFile(Path("module.dft")));
  int32_t code = -1;
  ASSERT_TRUE(loaded.IsValidDefaultFile("KP-20", code));
  TEEpromManager other(8192);
  other.EEpromFile().CopyContent(loaded.Data());
  EXPECT_EQ(other.EEpromFile().Position(), 0);
  EXPECT_EQ(Content(other.EEpromFile()), Content(module.EEpromFile()));
  TValuesArray v(16);
  ASSERT_EQ(other.GetEEpromMapByte(map, v, 3, false), 16);
  EXPECT_EQ(v[0], 48);
  EXPECT_EQ(v[15], 63);
}

TEST_F(DefaultFile, RefusedFilesChangeNothing) {
  const std::string good = Fixture("product_42014.dft");
  const std::string header = good.substr(0, good.size() - 8192);
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;        // false: the result is false; true: true, values kept
    bool raises;       // a read error
  };
  const Case cases[] = {
      {"another magic", "TPF0" + good.substr(4), false, false},
      {"shorter than the magic", "TKD", false, false},
      {"empty file", "", false, false},
      // The header is another class's: nothing of it is taken, and the result stays true.
      {"another class name", Bytes().raw("TKDF").text("TOtherFileWrapper").raw(good.substr(25)).str(), true, false},
      {"cut inside the header", good.substr(0, 40), false, true},
      {"cut inside the data", good.substr(0, good.size() - 1), false, true},
      {"DataSize beyond the file", header, false, true},
      {"unknown property",
       Bytes().raw("TKDF").text("TDefaultFileWrapper").u8({1}).name("Firmware").u8({2, 1, 0}).str(), false, true},
  };
  for (const Case& c : cases) {
    WriteFile(Path("f.dft"), c.bytes);
    TDefaultFileWrapper w;
    w.ProductID = "old";
    w.DataSize = 3;
    SetContent(w.Data(), "abc");
    if (c.raises) {
      EXPECT_THROW(w.LoadFromFile(Path("f.dft")), netmsg::EReadError) << c.what;
    } else {
      EXPECT_EQ(w.LoadFromFile(Path("f.dft")), c.loads) << c.what;
    }
    EXPECT_EQ(w.ProductID, "old") << c.what;
    EXPECT_EQ(w.DataSize, 3u) << c.what;
    EXPECT_EQ(Content(w.Data()), "abc") << c.what;
  }
  TDefaultFileWrapper w;
  EXPECT_THROW(w.LoadFromFile(Path("missing.dft")), foundation::EStreamError);
}

// A file that leaves the product out is a file without product, also when the wrapper
// held another file's product before: it must not pass for that product.
TEST_F(DefaultFile, PropertiesTheFileLeavesOutAreNotKeptFromAnEarlierFile) {
  TDefaultFileWrapper w;
  ASSERT_TRUE(w.LoadFromFile(testing::DataPath("default_file_fuzz/product_42014.dft")));
  ASSERT_TRUE(w.LoadFromFile(testing::DataPath("default_file_fuzz/no_product.dft")));
  int32_t code = 0;
  EXPECT_EQ(w.ProductID, "");
  EXPECT_FALSE(w.IsValidDefaultFile("42014", code));
  EXPECT_TRUE(w.IsValidDefaultFile("", code));
  EXPECT_EQ(Content(w.Data()), Pattern(16));
}

// A save that fails half-way (here: the file-size limit of the process) leaves the good
// file that was there, whole.
TEST_F(DefaultFile, AFailedSaveKeepsThePreviousFile) {
  const std::string path = Path("defaults.dft");
  TDefaultFileWrapper small;
  small.ProductID = "42014";
  SetContent(small.Data(), Pattern(100));
  small.SaveToFile(path);
  const std::string before = ReadFile(path);

  TDefaultFileWrapper big;
  big.ProductID = "42014";
  SetContent(big.Data(), Pattern(64 * 1024));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 16 * 1024;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool raised = false;
  try {
    big.SaveToFile(path);
  } catch (const foundation::EStreamError&) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadFile(path), before);
  // Nothing but the good file is left in the folder.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(DefaultFileWrapper, AssignCopiesProductSizeAndData) {
  TDefaultFileWrapper a;
  a.ProductID = "42014";
  SetContent(a.Data(), "xyz");
  a.DataSize = 3;
  TDefaultFileWrapper b;
  b.Assign(a);
  EXPECT_EQ(b.ProductID, "42014");
  EXPECT_EQ(b.DataSize, 3u);
  EXPECT_EQ(Content(b.Data()), "xyz");
}

}  // namespace default_file_test
}  // namespace panel
