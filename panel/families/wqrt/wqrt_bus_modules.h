// The light records of the bus modules a WQ/RT/Y panel's image announces (serial number,
// kind, bus id, labels, the zone a keypad serves and the HoldQ zone paths), with the
// module's GUID in the site's store and whether it is known offline only; and their list,
// which stores itself by class name with the panel. Main thread only.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/item_lists.h"
#include "platform/guid.h"

#include <cstdint>
#include <string>

namespace panel {

enum TWQRT_YBusModuleType : uint8_t {
  mt_WQ_RT_Uknown,
  mt_WQ_RT_YV5,
  mt_WQ_RT_Keypad,
  mt_WQ_RT_PGM4,
  mt_WQ_RT_TQX4,
  mt_WQ_RT_QRX2,
  mt_WQ_RT_J51LX,
  mt_WQ_RT_CV48,
};

}  // namespace panel

// The kinds by name, as the stream carries them.
namespace netmsg {
NX_ENUM_NAMES(panel::TWQRT_YBusModuleType, "mt_WQ_RT_Uknown", "mt_WQ_RT_YV5", "mt_WQ_RT_Keypad", "mt_WQ_RT_PGM4",
              "mt_WQ_RT_TQX4", "mt_WQ_RT_QRX2", "mt_WQ_RT_J51LX", "mt_WQ_RT_CV48");
}  // namespace netmsg

namespace panel {

// Published (stored): SerialNo, ModuleLabel, LCDModuleLabel, StrModuleGuid, YV5ID,
// KeypadZone, ModuleType, BusID, NbrHoldQ, HoldQPath1 to HoldQPath4. ModuleGuid travels as
// its text; IsOfflineModule and the supervision flag are not stored.
class TWQRT_YBusModule : public foundation::THalvionObject {
  NX_CLASS(TWQRT_YBusModule, foundation::THalvionObject)
 public:
  TWQRT_YBusModule();

  // Marks the record changed when different.
  const std::string& ModuleLabel() const { return FModuleLabel; }
  void SetModuleLabel(const std::string& Value) { StoreAndMark(*this, FModuleLabel, Value); }
  int32_t KeypadZone() const { return FKeypadZone; }
  void SetKeypadZone(int32_t Value) { StoreAndMark(*this, FKeypadZone, Value); }
  bool Supervision() const { return FSupervision; }
  void SetSupervision(bool Value) { StoreAndMark(*this, FSupervision, Value); }
  uint8_t HoldQPath1() const { return FHoldQPath[0]; }
  uint8_t HoldQPath2() const { return FHoldQPath[1]; }
  uint8_t HoldQPath3() const { return FHoldQPath[2]; }
  uint8_t HoldQPath4() const { return FHoldQPath[3]; }
  virtual void SetHoldQPath1(uint8_t Value) { StoreAndMark(*this, FHoldQPath[0], Value); }
  virtual void SetHoldQPath2(uint8_t Value) { StoreAndMark(*this, FHoldQPath[1], Value); }
  virtual void SetHoldQPath3(uint8_t Value) { StoreAndMark(*this, FHoldQPath[2], Value); }
  virtual void SetHoldQPath4(uint8_t Value) { StoreAndMark(*this, FHoldQPath[3], Value); }
  // Stored when different, without a change mark.
  const std::string& LCDModuleLabel() const { return FLCDModuleLabel; }
  void SetLCDModuleLabel(const std::string& Value) { FLCDModuleLabel = Value; }
  bool IsOfflineModule() const { return FIsOfflineModule; }
  void SetIsOfflineModule(bool Value) { FIsOfflineModule = Value; }
  int32_t YV5ID() const { return FYV5ID; }
  virtual void SetYV5ID(int32_t Value) { FYV5ID = Value; }
  // Plain fields.
  const std::string& SerialNo() const { return FSerialNo; }
  void SetSerialNo(const std::string& Value) { FSerialNo = Value; }
  TWQRT_YBusModuleType ModuleType() const { return FModuleType; }
  void SetModuleType(TWQRT_YBusModuleType Value) { FModuleType = Value; }
  int32_t BusID() const { return FBusID; }
  void SetBusID(int32_t Value) { FBusID = Value; }
  int32_t NbrHoldQ() const { return FNbrHoldQ; }
  void SetNbrHoldQ(int32_t Value) { FNbrHoldQ = Value; }

  // The GUID and its text, always, without a change mark.
  const platform::Guid& ModuleGuid() const { return FModuleGuid; }
  virtual void SetModuleGuid(const platform::Guid& Value);
  const std::string& StrModuleGuid() const { return FStrModuleGuid; }
  // A different text is parsed first: one that is no GUID raises foundation::EConvertError
  // and leaves text and GUID as they were; else both are stored.
  virtual void SetStrModuleGuid(const std::string& Value);
  // The four HoldQ paths of Source (nothing without one), without a change mark.
  virtual void AssignHoldQZones(const TWQRT_YBusModule* Source);

  // THalvionObject's part, then from another record its labels, serial, YV5 number, keypad
  // zone, kind, offline flag, GUID and HoldQ paths: not BusID, NbrHoldQ or supervision.
  void Assign(const netmsg::TPersistent& Source) override;
  // The published properties twice in a row; reading takes both, the second last.
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  std::string FModuleLabel;
  std::string FLCDModuleLabel;
  std::string FSerialNo;
  int32_t FYV5ID = -1;
  int32_t FKeypadZone = 0;
  TWQRT_YBusModuleType FModuleType = mt_WQ_RT_Uknown;
  int32_t FBusID = 0;
  int32_t FNbrHoldQ = 4;
  bool FIsOfflineModule = false;
  platform::Guid FModuleGuid{};
  std::string FStrModuleGuid;
  uint8_t FHoldQPath[4] = {0, 0, 0, 0};
  bool FSupervision = false;
};

// The data-stream place of the offline bus modules.
inline constexpr uint32_t kWQRTOfflineModulesRecord = 0x11001;
inline constexpr uint32_t kWQRTOfflineModulesGroup = 0x11000;

// The bus-module kind of a serial number, its first two characters read as the module
// family: the Y43's table, and the custom panels' (more keypad families, the CV48 camera).
TWQRT_YBusModuleType BusModuleTypeOfSerial(const std::string& SerialNo);
TWQRT_YBusModuleType CustomBusModuleTypeOfSerial(const std::string& SerialNo);
// A keypad or J51LX keypad serial of the Y43's table.
bool isKeypadZone(const std::string& SerialNo);
// Eight "0" (a bus device) or six (a wireless transmitter), or nothing at all.
bool IsEmptyModuleSerial(const std::string& SerialNo);

class TWQRT_YBusModuleList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWQRT_YBusModuleList, foundation::THalvionObjectList, TWQRT_YBusModule)
 public:
  // Items of the source's classes; from a list of this class each then takes the source
  // item at its index ("TWQRT_YBusModuleList.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each item whose source item at its index is a record marked changed takes it, and the
  // source item's mark is cleared.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // The signature, the list's class name, then per record its class name and blocks.
  void SaveToStream(foundation::TStream& Stream) const;
  // Clears the list; a stored list of another class loads nothing. Only bus-module record
  // classes are made: any other name ends the load with the reader's error naming the
  // class, keeping the records read before.
  void LoadFromStream(foundation::TStream& Stream);
};

}  // namespace panel
