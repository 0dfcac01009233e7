// The stored bytes of a programming image built through the data stream manager, compared
// with golden files: an image of a Solvanta panel (product 173) with the first three records
// of every record type and every group of the tables, as left by SetRecord dtFile (file
// images only, the Different flags of the tracked groups set) and after a second pass of
// dtDevice over every other group (some groups alike, some different); the second image
// read back and saved again gives its own bytes. The files hold what the manager stored
// when they were made; a change of the stored form shows here as a difference.
//
// HRVS_WRITE_GOLDEN=1 rewrites the files instead of comparing.
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"
#include "panel/record_types.h"

#include "ds_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace panel {
namespace data_stream_golden_test {

struct Write {
  uint32_t type, record, group;
  TDynArray bytes;
};

std::vector<Write> SampleImage() {
  std::vector<Write> writes;
  for (uint32_t type : YClassRecordTypes()) {
    std::vector<uint32_t> groups = YClassGroupIDs(type);
    if (type == 4096) groups = {0};
    const int32_t lowest = GetYClassLowestRecordNo(type);
    const int32_t highest = std::min(GetYClassHighestRecordNo(type), lowest + 2);
    for (int32_t record = lowest; record <= highest; ++record)
      for (uint32_t group : groups) {
        Write w{type, static_cast<uint32_t>(record), group, {}};
        w.bytes.resize(GetYClassGroupIDLength(type, group));
        for (size_t i = 0; i < w.bytes.size(); ++i) w.bytes[i] = static_cast<uint8_t>(record * 7 + group + i);
        writes.push_back(std::move(w));
      }
  }
  return writes;
}

std::string Saved(TRecordTypeGroupList& list) {
  TDSMemoryStream ms;
  list.SaveToStream(ms);
  return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

void CompareWithGolden(const std::string& bytes, const std::string& name) {
  const std::string path = testing::DataPath("datastream_golden/" + name);
  if (std::getenv("HRVS_WRITE_GOLDEN")) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(golden.size(), bytes.size()) << name;
  size_t first = 0;
  while (first < bytes.size() && golden[first] == bytes[first]) ++first;
  EXPECT_EQ(first, bytes.size()) << name << ": first difference at byte " << first;
}

TEST(DataStreamGolden, SetRecordSaveAndLoadKeepTheStoredBytes) {
  RegisterPanelModelClasses();
  const std::vector<Write> writes = SampleImage();
  TDataStreamManager dsm(nullptr);
  dsm.ProductId = 173;
  for (const Write& w : writes) dsm.SetRecord(w.type, w.record, w.group, w.bytes, TDataType::dtFile);
  CompareWithGolden(Saved(dsm.RTGList()), "image_set_file.bin");

  for (size_t k = 0; k < writes.size(); k += 2) {
    const Write& w = writes[k];
    dsm.SetRecord(w.type, w.record, w.group, w.bytes, TDataType::dtDevice);
  }
  const std::string image = Saved(dsm.RTGList());
  CompareWithGolden(image, "image_saved.bin");

  TDSMemoryStream ms;
  ms.SetBytes(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  TRecordTypeGroupList loaded;
  loaded.LoadFromStream(ms);
  EXPECT_EQ(loaded.Count(), dsm.RTGList().Count());
  EXPECT_EQ(Saved(loaded), image);
  // Record by record: the loaded records come in the stored order with the stored groups.
  for (int t = 0; t < loaded.Count(); ++t) {
    const TRecordTypeList& mine = *loaded.Items(t);
    const TRecordTypeList& theirs = *dsm.RTGList().Items(t);
    ASSERT_EQ(mine.RecordType, theirs.RecordType);
    ASSERT_EQ(mine.Count(), theirs.Count());
    for (int r = 0; r < mine.Count(); ++r) {
      EXPECT_EQ(mine.Items(r)->RecordNo, theirs.Items(r)->RecordNo);
      EXPECT_EQ(mine.Items(r)->Different, theirs.Items(r)->Different);
      EXPECT_EQ(mine.Items(r)->Owner(), &mine);
      ASSERT_EQ(mine.Items(r)->Count(), theirs.Items(r)->Count());
    }
  }
}

}  // namespace data_stream_golden_test
}  // namespace panel
