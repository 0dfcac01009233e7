// One decoded panel event as it travels from a site's status decoder to the receiver's
// data module: its codes, time, area, reporting bytes, typed parameters and raw bytes.
#pragma once

#include "comm/events/event_blocks.h"
#include "comm/events/event_params.h"

#include <array>
#include <cstdint>

namespace comm {

class TNXEventList;

using TNXReportedTo = std::array<uint8_t, 7>;

class TNXCustomEvent : public netmsg::TPSPersistent {
  NX_CLASS(TNXCustomEvent, netmsg::TPSPersistent)
  HRVS_EVENT_BLOCKS
 public:
  // Published, in streaming order (see NX_DEFINE_CLASS in the .cpp).
  uint32_t EventID = 0;
  uint16_t GroupID = 0;
  uint16_t SubGroupID = 0;
  double DateTime = 0;  // when the panel recorded it; days since 1899-12-30
  int32_t TimeOffset = 0;  // seconds
  uint16_t AreaNo = 0;
  uint16_t ReportTime = 0;
  bool Buffered = false;
  uint8_t Bank = 0;
  uint8_t SpecialOptions = 0;
  bool LocateAndEdit = false;
  uint32_t CRC = 0;
  bool Empty = false;
  bool Duplicated = false;
  uint32_t BufferedEventID = 0;
  uint32_t BufferedEventPointer = 0;
  uint8_t RecordType = 255;  // 255: none
  uint8_t SequenceId = 0;
  bool ModuleBuffered = false;

  // Streamed by hand after the published properties.
  TNXReportedTo ReportedTo{};

  // Not streamed: filled by whoever loaded the event.
  uint32_t PanelItemNo = 0;
  uint32_t AccountNo = 0;
  void* PanelInfoRef = nullptr;  // the account's panel information; not owned
  bool EventDiscarded = false;

  TNXEventList* Owner() const { return owner_; }
  TNXParamList& ParamList() { return paramList_; }
  const TNXParamList& ParamList() const { return paramList_; }
  netmsg::TNXMemoryStream& RawData() { return rawData_; }
  const netmsg::TNXMemoryStream& RawData() const { return rawData_; }

  // An event source: its codes, time, flags, reporting bytes, raw bytes and a copy of its
  // parameters. The copy keeps its own Owner, PanelItemNo, AccountNo, PanelInfoRef,
  // SpecialOptions and EventDiscarded. Other sources: the general persistent Assign.
  void Assign(const netmsg::TPersistent& Source) override;

  // The object part, the seven ReportedTo bytes as integer values, the parameter list, and
  // the raw bytes' count followed by the bytes.
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;

 private:
  friend class TNXEventList;
  TNXEventList* owner_ = nullptr;
  TNXParamList paramList_;
  netmsg::TNXMemoryStream rawData_;
};

}  // namespace comm
