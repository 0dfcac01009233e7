// Table PanelRecord: a panel's programming kept as one stream per record type, a row per
// (FK_PanelItemNo, RecordType, RecordNo), unique by that key; Data holds the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "receiver/database/sqlite_connection.h"

namespace receiver {

class TPanelRecordTable {
 public:
  explicit TPanelRecordTable(TSQLiteConnection& Db) : FDb(Db) {}

  // The Data of the row with that key (empty for NULL); nothing when there is no row.
  std::optional<std::string> ReadData(int32_t PanelItemNo, uint32_t RecordType, uint32_t RecordNo);
  // Writes the row's Data, making the row when it is missing (StreamType and
  // PanelRecordGUID are not written), in one transaction; a failure rolls back and raises.
  void WriteData(int32_t PanelItemNo, uint32_t RecordType, uint32_t RecordNo, std::string_view Data);

 private:
  TSQLiteConnection& FDb;
};

}  // namespace receiver
