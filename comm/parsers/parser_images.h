// What the record-type parsers share about a group's three byte images and the two message
// body forms (a 16-bit group id, a length byte and that many bytes, little-endian).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "panel/changed_records/changed_records.h"
#include "panel/data_stream.h"
#include "panel/ds_memory_stream.h"

namespace comm {
class TSite;
}

namespace comm::parser_images {

struct TGroupEntry {
  uint16_t GroupID = 0;
  uint8_t Length = 0;
  const uint8_t* Data = nullptr;  // Length bytes inside the body
};

// The entries of a reply body: up to its end, a short read or a zero length.
std::vector<TGroupEntry> ReplyEntries(const panel::TDSMemoryStream& MS);
// The entries of a written body, while at least four bytes remain; an entry whose data would
// pass the end ends the walk.
std::vector<TGroupEntry> WrittenEntries(const panel::TDSMemoryStream& MS);

void PutGroupID(panel::TDSMemoryStream& MS, uint32_t GroupID);
void PutEntry(panel::TDSMemoryStream& MS, uint32_t GroupID, const uint8_t* Data, uint8_t Length);

// Writes the bytes at the image's start; a shorter image grows to hold them.
void WriteAtStart(panel::TDSMemoryStream& Image, const uint8_t* Data, size_t Count);
// Same size and the same bytes.
bool ImagesEqual(const panel::TDSMemoryStream& A, const panel::TDSMemoryStream& B);
// Same size, and the same bytes within [Offset, Offset + Length) as far as both reach.
bool ImagesEqualWithin(const panel::TDSMemoryStream& A, const panel::TDSMemoryStream& B, uint32_t Offset,
                       uint32_t Length);
void CopyImage(panel::TDSMemoryStream& To, const panel::TDSMemoryStream& From);
// Growth zero-fills.
void ResizeImage(panel::TDSMemoryStream& Image, int64_t Size);
// Copies Length bytes from Offset of From into To, as far as both images reach.
void CopyBytes(panel::TDSMemoryStream& To, const panel::TDSMemoryStream& From, uint32_t Offset, uint32_t Length);
// The byte at Index, or -1 outside the image.
int ByteAt(const panel::TDSMemoryStream& Image, int64_t Index);

// The group's used-bits mask (its address-range item's, none asked into being); 0 for
// whole bytes.
uint8_t UsedBits(const panel::TDataStream& Group);
// The group's different flag from its file and device images over its used bits.
void RecomputeDifferent(panel::TDataStream& Group);
// The group of the record, created with its three images Size zero bytes when missing.
panel::TDataStream* GroupOrCreate(panel::TDataStreamList& Record, uint32_t GroupID, uint32_t Size);

// ---- Records and the changed-record lists.
// The record type that owns the record; -1 for none.
inline int32_t RecordTypeOf(const panel::TDataStreamList& DSL) { return DSL.Owner() ? DSL.Owner()->RecordType : -1; }
// The record of the image, or null.
panel::TDataStreamList* FindRecord(panel::TRecordTypeGroupList* RTGList, int32_t RecordType, int32_t RecordNo);
// The record read whole: its entry gets opRead, is changed when a group differs, and lists
// each of its group ids below 65536 once; true when an id was added.
bool ListRecordRead(panel::TSRecordType& Entry, const panel::TDataStreamList& Record);
// One group written: record type and record get opWrite, the record is changed when the
// group differs, and the id is listed once.
void ListGroupWrite(panel::TSRecordTypeList& RTL, int32_t RecordType, int32_t RecordNo, int32_t GroupID,
                    bool Different);
// The site's changed-record entry of the record: not changed, opWrite.
void MarkRecordWritten(TSite* Site, int32_t RecordType, int32_t RecordNo);
// The record differs when it lies in range and one of its groups below 65536 that Counts
// accepts differs; its record type when it or another of its records does.
void RecomputeRecordFlags(panel::TDataStreamList& Record, bool InRange, const std::function<bool(int32_t)>& Counts);

}  // namespace comm::parser_images
