// The C-Bus programming of the OBL4PQN4 printer module and the report-code item of the
// DVACS module: the C-Bus entries (what the module sends when the output an entry follows
// turns on or off), the virtual inputs (which C-Bus group commands open and close an input),
// the report-option and entry-message bytes, their lists, and where each field lies in the
// module's image. The records never touch an image; the fill and update routines below move
// their fields between a list and the current image through the extension-module map table.
#pragma once

#include "netmsg/published_properties.h"
#include "panel/eeprom_map.h"
#include "panel/items/family_areas.h"
#include "panel/items/item_lists.h"
#include "panel/items/pgms.h"

#include <cstdint>
#include <string>

namespace panel {

enum class TAppSelection : uint8_t { asApp1, asApp2 };
enum class TCBUS_EntryCommandStatus : uint8_t { ofcNone, ofcOn, ofcOff, ofcOffRamp };
enum class TRampPeriod : uint8_t {
  rpInstant, rp04sec, rp08sec, rp12sec, rp20sec, rp30sec, rp40sec, rp60sec,
  rp90sec, rp02min, rp03min, rp05min, rp07min, rp10min, rp15min, rp17min,
};
enum class TInputClose : uint8_t { icEvent, icTimer, icEventOrTimer, icNA };
enum class TVirtualInputsCommandStatus : uint8_t { csOn, csOff, csRamp };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TAppSelection, "asApp1", "asApp2");
NX_ENUM_NAMES(panel::TCBUS_EntryCommandStatus, "ofcNone", "ofcOn", "ofcOff", "ofcOffRamp");
NX_ENUM_NAMES(panel::TRampPeriod, "rpInstant", "rp04sec", "rp08sec", "rp12sec", "rp20sec", "rp30sec", "rp40sec",
              "rp60sec", "rp90sec", "rp02min", "rp03min", "rp05min", "rp07min", "rp10min", "rp15min", "rp17min");
NX_ENUM_NAMES(panel::TInputClose, "icEvent", "icTimer", "icEventOrTimer", "icNA");
NX_ENUM_NAMES(panel::TVirtualInputsCommandStatus, "csOn", "csOff", "csRamp");
}  // namespace netmsg

namespace panel {

#define HRVS_CBUS_ENTRY(X)                                                                         \
  X(TAppSelection, AppSelection, TAppSelection::asApp1, published, plain)                          \
  X(TCBUS_EntryCommandStatus, OnCommand, TCBUS_EntryCommandStatus::ofcNone, published, plain)      \
  X(TCBUS_EntryCommandStatus, OffCommand, TCBUS_EntryCommandStatus::ofcNone, published, plain)     \
  X(uint8_t, PGMAssociation, 0, published, plain)                                                  \
  X(uint8_t, OnGroupAdd, 0, published, plain)                                                      \
  X(uint8_t, OffGroupAdd, 0, published, plain)                                                     \
  X(TRampPeriod, OnRampPeriod, TRampPeriod::rpInstant, published, plain)                           \
  X(uint8_t, OnRampFinalLevel, 0, published, plain)                                                \
  X(TRampPeriod, OffRampPeriod, TRampPeriod::rpInstant, published, plain)                          \
  X(uint8_t, OffRampFinalLevel, 0, published, plain)
HRVS_ITEM_GROUP(TCBUS_Entry, HRVS_CBUS_ENTRY)

#define HRVS_VIRTUAL_INPUTS(X)                                                                       \
  X(TInputClose, InputClose, TInputClose::icEvent, published, plain)                                 \
  X(bool, InputEnabled, false, published, plain)                                                     \
  X(TBaseTime, BaseTime, TBaseTime::tbtSecond, public, plain)                                        \
  X(uint8_t, Timer, 0, published, plain)                                                             \
  X(uint8_t, OpenGroupAdd, 0, published, plain)                                                      \
  X(TVirtualInputsCommandStatus, OpenCommand, TVirtualInputsCommandStatus::csOn, published, plain)   \
  X(uint8_t, CloseGroupAdd, 0, published, plain)                                                     \
  X(TVirtualInputsCommandStatus, CloseCommand, TVirtualInputsCommandStatus::csOn, published, plain)  \
  X(uint8_t, RampThreshold, 0, published, plain)
HRVS_ITEM_GROUP(TVirtualInputs, HRVS_VIRTUAL_INPUTS)

// The firmware forms of a virtual input: the C-Bus application it listens to as well.
#define HRVS_VIRTUAL_INPUTS_APPLICATION(X) X(TAppSelection, Application, TAppSelection::asApp1, published, plain)
class TVirtualInputs_V1_00 : public TVirtualInputs {
  HRVS_OPTION_CLASS(TVirtualInputs_V1_00, TVirtualInputs, HRVS_VIRTUAL_INPUTS_APPLICATION)
 public:
  HRVS_OPTION_CONSTRUCTORS(TVirtualInputs_V1_00)
};
class TVirtualInputs_V1_10 : public TVirtualInputs {
  HRVS_OPTION_CLASS(TVirtualInputs_V1_10, TVirtualInputs, HRVS_VIRTUAL_INPUTS_APPLICATION)
 public:
  HRVS_OPTION_CONSTRUCTORS(TVirtualInputs_V1_10)
};

// Bit n of the record's image byte is its n-th flag.
#define HRVS_REPORT_OPTIONS1(X)                        \
  X(bool, GlobalSecurity, false, published, plain)     \
  X(bool, SystemArmedDisarmed, false, published, plain) \
  X(bool, EntryExitDelay, false, published, plain)     \
  X(bool, ZoneInAlarm, false, published, plain)        \
  X(bool, FireAlarm, false, published, plain)          \
  X(bool, SilentAlarm, false, published, plain)        \
  X(bool, PanicAlarm, false, published, plain)         \
  X(bool, FutureUse7, false, published, plain)
HRVS_ITEM_GROUP(TReportOptions1, HRVS_REPORT_OPTIONS1)

#define HRVS_REPORT_OPTIONS2(X)                      \
  X(bool, LowBattery, false, published, plain)       \
  X(bool, ACFailure, false, published, plain)        \
  X(bool, ReadyToArm, false, published, plain)       \
  X(bool, ZoneOpen, false, published, plain)         \
  X(bool, ZoneTamper, false, published, plain)       \
  X(bool, ZoneBypassed, false, published, plain)     \
  X(bool, UserCodeEntered, false, published, plain)  \
  X(bool, TLMTrouble, false, published, plain)
HRVS_ITEM_GROUP(TReportOptions2, HRVS_REPORT_OPTIONS2)

#define HRVS_CBUS_ENTRY_MESSAGES(X)                 \
  X(bool, ArmSystem, false, published, plain)       \
  X(bool, RaiseAlarm, false, published, plain)      \
  X(bool, CBusTamper, false, published, plain)      \
  X(bool, Option3, false, published, plain)         \
  X(bool, Option4, false, published, plain)         \
  X(bool, Option5, false, published, plain)         \
  X(bool, Option6, false, published, plain)         \
  X(bool, Option7, false, published, plain)
HRVS_ITEM_GROUP(TCBUS_EntryMessages, HRVS_CBUS_ENTRY_MESSAGES)

// One report code of a DVACS report-code list: its section, text, code and function byte.
#define HRVS_REPORT_CODE_OBJECT(X)                      \
  X(int32_t, Section, 0, published, plain)              \
  X(std::u16string, Description, u"", published, plain) \
  X(uint8_t, Value, 0, published, plain)                \
  X(uint8_t, FunctionByte, 0, published, plain)         \
  X(int32_t, Address, 0, published, plain)
HRVS_ITEM_GROUP(TReportCodeObject, HRVS_REPORT_CODE_OBJECT)

// Lists of the C-Bus entries and of the virtual inputs. CopyList makes fresh items of the
// source items' classes and, from a list of the same class, each takes the source item at
// its index. SyncList assigns each item from the source item at its index where that is an
// item of the list's class, over the indexes both lists have: a shorter source gives its
// items and leaves the rest.
class TCBUSList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TCBUSList, foundation::THalvionObjectList, TCBUS_Entry)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

class TVirtualInputList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TVirtualInputList, foundation::THalvionObjectList, TVirtualInputs)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// Entry k of the list (from 1) to and from the image's entry k, field by field through the
// "Map_OBL4PQN4_CBUS_*" rows; a field whose read yields nothing keeps its value. The fields
// change through their setters.
void FillCBusEntries(TEEpromManager& Manager, TCBUSList& List);
void UpdateCBusEntries(TEEpromManager& Manager, const TCBUSList& List);
// The same for the virtual inputs ("Map_OBL4PQN4_VirtualInput_*"); Application only for the
// firmware forms that hold it.
void FillVirtualInputs(TEEpromManager& Manager, TVirtualInputList& List);
void UpdateVirtualInputs(TEEpromManager& Manager, const TVirtualInputList& List);
// The three option bytes, flag by flag in bit order (a flag whose row is missing keeps its
// value and writes nothing).
void FillReportOptions(TEEpromManager& Manager, TReportOptions1& Options1, TReportOptions2& Options2,
                       TCBUS_EntryMessages& Messages);
void UpdateReportOptions(TEEpromManager& Manager, const TReportOptions1& Options1, const TReportOptions2& Options2,
                         const TCBUS_EntryMessages& Messages);

}  // namespace panel
