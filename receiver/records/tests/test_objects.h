// A receiver data object for the tests and the fuzz target: published properties of every
// value kind the receiver's classes use, a change-marked setter, and two memory-stream blocks
// after the properties, as accounts and events have.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/streams.h"
#include "receiver/records/receiver_events.h"
#include "receiver/records/receiver_objects.h"

namespace receiver::testing {

// The folder of the fixtures (HRVS_TEST_DATA, else the source folder's path from the top).
inline std::string DataDir() {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  return dir ? dir : "receiver/records/tests/data";
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A nested record, written as "EventRecord.<property>" records of its owner.
class TTestRecord : public netmsg::TPersistent {
  NX_CLASS(TTestRecord, netmsg::TPersistent)
 public:
  int32_t EventId = 0;
  std::string EventCode;
};

class TTestBlockObject : public THVXReceiverObject {
  NX_CLASS(TTestBlockObject, THVXReceiverObject)
 public:
  int32_t ItemID = 0;  // the key lists match by
  uint8_t Small = 0;
  int16_t Medium = 0;
  int32_t Large = 0;
  bool Flag = false;
  TEventCategory Kind = ecNone;
  std::string Name;            // 8-bit text
  std::string Title;           // UTF-8 text
  double When = 0;             // a date-time
  TTestRecord EventRecord;

  int32_t Number() const { return FNumber; }
  void SetNumber(int32_t Value);  // marks changed when different
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

  const foundation::TMemoryStream& Data() const { return FData; }
  void SetData(foundation::TStream* Value) { SetStreamProperty(FData, Value); }
  const foundation::TMemoryStream& Extra() const { return FExtra; }
  void SetExtra(foundation::TStream* Value) { SetStreamProperty(FExtra, Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;

 private:
  int32_t FNumber = 0;
  bool FChanged = false;
  foundation::TMemoryStream FData;
  foundation::TMemoryStream FExtra;
};

// Registers TTestBlockObject with the class registry (once).
void RegisterTestObjectClasses();

// A filled object whose Data block holds the bytes "TPF0" amid others.
void FillTestObject(TTestBlockObject& Object, int32_t Seed);

// The same values, property by property and block by block.
bool SameTestObject(const TTestBlockObject& A, const TTestBlockObject& B);

}  // namespace receiver::testing
