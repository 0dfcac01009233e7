/*
 * Reads and writes a panel's stored streams in table PanelRecord, one row per key of panel, record
 * type and record number. Both methods bind the same key, and the write is a single upsert, so
 * callers need not ask first whether the row exists.
 */
#include "receiver/database/panel_record_rows.h"

namespace receiver {

std::optional<std::string> TPanelRecordTable::ReadData(int32_t PanelItemNo, uint32_t RecordType, uint32_t RecordNo) {
  TSQLiteStatement s = FDb.Prepare(
      "SELECT Data FROM PanelRecord WHERE FK_PanelItemNo = ?1 AND RecordType = ?2 AND RecordNo = ?3 "
      "ORDER BY ItemNo LIMIT 1");
  // The unsigned key parts are widened to 64 bits, so a value above 2147483647 stays positive in
  // both methods and still finds its row.
  s.Bind(1, static_cast<int64_t>(PanelItemNo));
  s.Bind(2, static_cast<int64_t>(RecordType));
  s.Bind(3, static_cast<int64_t>(RecordNo));
  if (!s.Step()) return std::nullopt;
  return std::string(s.Blob(0));
}

void TPanelRecordTable::WriteData(int32_t PanelItemNo, uint32_t RecordType, uint32_t RecordNo,
                                  std::string_view Data) {
  TSQLiteTransaction transaction(FDb);
  // The unique index on the key makes a second write of a record type replace the first.
  TSQLiteStatement s = FDb.Prepare(
      "INSERT INTO PanelRecord (FK_PanelItemNo, RecordType, RecordNo, Data) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (FK_PanelItemNo, RecordType, RecordNo) DO UPDATE SET Data = excluded.Data");
  s.Bind(1, static_cast<int64_t>(PanelItemNo));
  s.Bind(2, static_cast<int64_t>(RecordType));
  s.Bind(3, static_cast<int64_t>(RecordNo));
  s.BindBlob(4, Data);
  s.Run();
  transaction.Commit();
}

}  // namespace receiver
