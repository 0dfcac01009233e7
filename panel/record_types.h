// The record layouts of the record-based panel families: which record types exist, how
// their records are numbered, how many bytes each group holds, which groups must agree
// between the program and the panel, which default record stands for a record, and what
// each record type and group is called on screen. One set of tables per family (YClass,
// WQ1550, OLA, LP896) and a small dispatch keyed by the panel's product id.
//
// Names are shown by the record dump and the data-stream viewer exactly as the panels'
// own tools name them, odd spellings included.
#pragma once

#include "panel/item_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace panel {

// Record types and group ids from this one up belong to the program, not to the panel.
inline constexpr uint32_t kSoftwareRecordBase = 65536;

// ---- Product dispatch ------------------------------------------------------------------
enum class TRecordFamily : uint8_t { None, YClass, OLA, LP896, WQ1550 };
TRecordFamily RecordFamilyOf(int32_t ProductId);

bool IsGroupIDTracked(int32_t ProductId, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID);
// IsGroupIDTracked for a product of that family.
bool IsGroupIDTracked(TRecordFamily Family, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID);
bool IsRecordTypeTracked(int32_t ProductId, uint32_t RecordType);
int32_t GetLowestRecordNo(int32_t ProductId, uint32_t RecordType);
int32_t GetHighestRecordNo(int32_t ProductId, uint32_t RecordType);
uint32_t GetDefaultRecordNo(int32_t ProductId, uint32_t RecordType, uint32_t RecordNo);

// What a write of a group asks of its record type, from one look-up of the product's family
// instead of one per question: the family (for IsGroupIDTracked), IsRecordTypeTracked,
// GetLowestRecordNo and GetHighestRecordNo. The YClass users' highest number follows the
// shared user count, so the answers are asked for per write and not kept.
struct TRecordTypeTracking {
  int32_t lowest = 0;
  int32_t highest = 0;
  TRecordFamily family = TRecordFamily::None;
  bool tracked = false;
};
TRecordTypeTracking GetRecordTypeTracking(int32_t ProductId, uint32_t RecordType);
std::string GetRecordTypeName(int32_t ProductId, uint32_t RecordType);

// ---- YClass (Solvanta and record-based WQ/RT panels) ------------------------------------
// Three values shared by the whole process and set by the Solvanta protocol when it meets a
// panel of product 173: the user count (highest record of type 3), the last group id of the
// users' section of the block counters, and the length of that last user group. Two
// connected Solvanta sites of different firmware share them.
uint32_t YClassUserCount();
uint32_t YClassLastUserGroup();
uint32_t YClassLastUserGroupLength();
void SetYClassUserValues(uint32_t UserCount, uint32_t LastUserGroup, uint32_t LastUserGroupLength);
// Back to the start values 4000, 74, 16.
void ResetYClassUserValues();

int32_t GetYClassLowestRecordNo(uint32_t RecordType);
int32_t GetYClassHighestRecordNo(uint32_t RecordType);
bool IsYClassRecordTypeTracked(uint32_t RecordType);
std::string GetYClassRecordTypeName(uint32_t RecordType);
uint32_t GetYClassDefaultRecordNo(uint32_t RecordType, uint32_t RecordNo);
bool IsYClassGroupIDTracked(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID);
uint32_t GetYClassGroupIDLength(uint32_t RecordType, uint32_t GroupID);
std::string GetYClassGroupName(uint32_t RecordType, uint32_t GroupID);
bool GetYClassDefaultDataType(uint32_t RecordType, uint32_t RecordNo, TDataType& DataType);
std::string GetSoftwareRecordTypeName(uint32_t RecordType);
std::string GetSoftwareGroupName(uint32_t RecordType, uint32_t GroupID);
// The YClass record types that exist (0 to 34 and 4096), in order.
std::vector<uint32_t> YClassRecordTypes();
// The group ids with a fixed length of a YClass record type, in order (4096 excepted).
std::vector<uint32_t> YClassGroupIDs(uint32_t RecordType);

// ---- WQ1550 -----------------------------------------------------------------------------
// A sub-field descriptor: low byte the offset, high byte the length.
using TSubGIDInfoArray = std::vector<uint16_t>;

int32_t GetWQ1550LowestRecordNo(uint32_t RecordType);
int32_t GetWQ1550HighestRecordNo(uint32_t RecordType);
int32_t GetWQ1550LowestItemNo(uint32_t RecordType);
int32_t GetWQ1550HighestItemNo(uint32_t RecordType);
bool IsWQ1550RecordTypeTracked(uint32_t RecordType);
void GetWQ1550RecordTypeCategory(uint32_t RecordType, int32_t& Category);
void GetWQ1550RecordTypeWriteMode(uint32_t RecordType, int32_t& Mode);
uint32_t GetWQ1550LowestGroupID(uint32_t RecordType);
uint32_t GetWQ1550HighestGroupID(uint32_t RecordType);
uint32_t GetWQ1550GroupIDLength(uint32_t RecordType, uint32_t GroupID, bool ForWriting);
uint32_t GetWQ1550DefaultRecordNo(uint32_t RecordType, uint32_t RecordNo);
bool GetWQ1550DefaultDataType(uint32_t RecordType, uint32_t RecordNo, TDataType& DataType);
bool GetWQ1550SubGroupInfo(uint32_t RecordType, uint32_t GroupID, TSubGIDInfoArray& Info);
bool SplitWQ1550SubGroupInfo(uint16_t Descriptor, uint32_t& Offset, uint32_t& Length);
std::string GetWQ1550RecordTypeName(uint32_t RecordType);
std::string GetWQ1550GroupName(uint32_t RecordType, uint32_t GroupID);
std::string GetWQ1550SoftwareRecordTypeName(uint32_t RecordType);
std::string GetWQ1550SoftwareGroupName(uint32_t RecordType, uint32_t GroupID);
// Every (record type, group id) pair that has sub-field descriptors.
std::vector<std::pair<uint32_t, uint32_t>> WQ1550SubGroupPairs();

// ---- OLA --------------------------------------------------------------------------------
bool IsOLARecordType(uint32_t RecordType);
bool IsOLARecordTypeTracked(uint32_t RecordType);
bool IsOLAGroupIDTracked(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID);
int32_t GetOLALowestRecordNo(uint32_t RecordType);
int32_t GetOLALowestItemNo(uint32_t RecordType);
int32_t GetOLAHighestRecordNo(uint32_t RecordType, int32_t ProductId);
int32_t GetOLAHighestItemNo(uint32_t RecordType, int32_t ProductId);
uint32_t GetOLAGroupIDLength(uint32_t RecordType);
bool GetOLADefaultDataType(uint32_t RecordType, uint32_t RecordNo, TDataType& DataType);
std::string GetOLARecordTypeName(uint32_t RecordType);

// ---- LP896 ------------------------------------------------------------------------------
bool IsLP896RecordType(uint32_t RecordType);
bool IsLP896RecordTypeTracked(uint32_t RecordType);
bool IsLP896GroupIDTracked(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID);
int32_t GetLP896LowestRecordNo(uint32_t RecordType);
int32_t GetLP896LowestItemNo(uint32_t RecordType);
int32_t GetLP896HighestRecordNo(uint32_t RecordType);
int32_t GetLP896HighestItemNo(uint32_t RecordType);
uint32_t GetLP896GroupIDLength(uint32_t RecordType, uint32_t GroupID);
bool GetLP896DefaultDataType(uint32_t RecordType, uint32_t RecordNo, TDataType& DataType);
std::string GetLP896RecordTypeName(uint32_t RecordType);

}  // namespace panel
