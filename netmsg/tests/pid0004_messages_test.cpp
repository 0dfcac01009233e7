// Panel programming and control messages (protocol 0004): streams, the write mask, the
// republished 32-bit bus address, assignment (MessageCenter stays with its message) and the
// family's result-code names.
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

#include <set>

namespace netmsg {
namespace pid0004_messages_test {

using namespace testing;  // NOLINT

// EveryClassRoundTrips and MarkerInterfaces both create messages from these names, so a class
// added here must be registered. The event-read base and the panel descriptor are not, and are
// left out.
const std::vector<std::string> kClasses = {
    // Bases, connection and login
    "TNXPID0004_Message", "TNXPID0004_ReadMessage", "TNXPID0004_WriteMessage",
    "TNXPID0004_Progress", "TNXPID0004_PanelIdentifyMessage",
    "TNXPID0004_ConfigureConnectionParams", "TNXPID0004_InitiateAutoDetectModemConnectionMessage",
    "TNXPID0004_InitiateConnectionMessage", "TNXPID0004_LoginMessage",
    "TNXPID0004_InstallerLoginMessage", "TNXPID0004_EndUserLoginMessage",
    "TNXPID0004_OptimizeModemSpeedMessage", "TNXPID0004_TerminateConnectionMessage",
    // Programming transfers
    "TNXPID0004_ReadCPProgrammingMessage", "TNXPID0004_ReadQMC8CPProgrammingMessage",
    "TNXPID0004_ReadRegisteredBusModules", "TNXPID0004_ReadWirelessModules",
    "TNXPID0004_ReadWirelessPGMs", "TNXPID0004_ReadWirelessKeypads",
    "TNXPID0004_ReadWirelessRepeaters", "TNXPID0004_ReadWirelessSirens",
    "TNXPID0004_ReadRemoteControls", "TNXPID0004_SyncFirstEvent",
    "TNXPID0004_GetAllBlockCounters", "TNXPID0004_ReadModuleProgrammingMessage",
    "TNXPID0004_GetBusModuleInfo", "TNXPID0004_ReadModuleBufferedEventMessage",
    "TNXPID0004_WriteCPProgrammingMessage", "TNXPID0004_WriteModuleProgrammingMessage",
    "TNXPID0004_WriteSingleModuleProgrammingMessage",
    "TNXPID0004_WriteModuleFamilyProgrammingMessage", "TNXPID0004_UserProgrammingMessage",
    "TNXPID0004_BroadcastLabelsMessage", "TNXPID0004_RecordTransferMessage",
    "TNXPID0004_BitMapTransferMessage", "TNXPID0004_RequestToStartFirmwareUpgradeMessage",
    "TNXPID0004_CancelFirmwareUpgradeMessage",
    // Control
    "TNXPID0004_VENTRIMAAreaControlMessage", "TNXPID0004_WQRTAreaControlMessage",
    "TNXPID0004_VENTRIMADoorControlMessage", "TNXPID0004_Control_MultipleZones_Message",
    "TNXPID0004_Control_OneZone_Message", "TNXPID0004_Control_PGM_Message",
    "TNXPID0004_Control_OnePGMSingleModuleMessage", "TNXPID0004_Control_AllPGMsSingleModuleMessage",
    "TNXPID0004_Control_AllPGMsModuleFamilyMessage", "TNXPID0004_IPRControlMessage",
    "TNXPID0004_RemoveMissingModuleControlMessage", "TNXPID0004_RestartPanelControlMessage",
    "TNXPID0004_CancelReportingControlMessage", "TNXPID0004_BusActionMessage",
    "TNXPID0004_GLCDLocateMessage", "TNXPID0004_SpecialAction",
    "TNXPID0004_UpdateBusKeypadZoneMessage", "TNXPID0004_LCDDisplayMsgMessage",
    "TNXPID0004_SingleLCDDisplayMsgMessage", "TNXPID0004_LCDFamilyDisplayMsgMessage",
    // Status, events, clock
    "TNXPID0004_MonitoringMessage", "TNXPID0004_LiveEventsMessage",
    "TNXPID0004_BufferedEventsMessage", "TNXPID0004_SaveEventPointerMessage",
    "TNXPID0004_SetPanelTimeMessage", "TNXPID0004_SetPanelUnixTimeMessage"};

TEST(PID0004, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    // The first callback fills in what a message carries beyond its records; the second gets the
    // clone and its source and settles the one difference that copying leaves between them.
    CheckRoundTrip(
        name, ++seed,
        [](TNXCustomMessage& msg) {
          // Only write messages have a mask. Without these two bytes it would be empty, and its
          // part of the stream would go unchecked.
          if (auto* w = dynamic_cast<TNXPID0004_WriteMessage*>(&msg)) w->DataMask.Assign({0xFF, 0x0F});
        },
        [](TNXCustomMessage& clone, const TNXCustomMessage& source) {
          // MessageCenter stays with the message it was set on.
          if (auto* c = dynamic_cast<TNXPID0004_Message*>(&clone)) {
            const auto& s = dynamic_cast<const TNXPID0004_Message&>(source);
            // The source's value has to be nonzero here, or the 0 in the clone would not show that
            // MessageCenter was left out of the copy.
            EXPECT_NE(s.MessageCenter, 0);
            EXPECT_EQ(c->MessageCenter, 0);
            // Evened out by hand, so that this field no longer sets the clone apart from its
            // source.
            c->MessageCenter = s.MessageCenter;
          }
        });
  }
  // The event-read base and the descriptor never stand alone on a stream.
  EXPECT_EQ(FindClass("TNXPID0004_EventsMessage"), nullptr);
  // Neither can be created from a class name found on a stream, so a lookup has to give null.
  EXPECT_EQ(FindClass("TNXPID0004_PanelDescriptor"), nullptr);
}

TEST(PID0004, MarkerInterfaces) {
  // The class name does not tell whether a message carries the control interface:
  // TNXPID0004_Control_PGM_Message and the other Control_ classes do not. A class that gains or
  // loses the interface must be changed here too.
  const std::set<std::string> control = {
      "TNXPID0004_VENTRIMAAreaControlMessage", "TNXPID0004_WQRTAreaControlMessage",
      "TNXPID0004_VENTRIMADoorControlMessage", "TNXPID0004_IPRControlMessage",
      "TNXPID0004_RemoveMissingModuleControlMessage", "TNXPID0004_RestartPanelControlMessage",
      "TNXPID0004_CancelReportingControlMessage"};
  for (const std::string& name : kClasses) {
    auto msg = CreateByName(name);
    ASSERT_TRUE(msg);
    // The comparison works both ways: a class in the set must have the interface, and a class
    // outside it must not.
    EXPECT_EQ(dynamic_cast<INXPID0004_Control*>(msg.get()) != nullptr, control.count(name) == 1) << name;
    // A listed class that does not derive from the family base skips the checks on interfaces and
    // default settings.
    if (msg->Is<TNXPID0004_Message>()) {
      EXPECT_NE(dynamic_cast<INXPID0004_Message*>(msg.get()), nullptr) << name;
      EXPECT_NE(dynamic_cast<INXStackMessage*>(msg.get()), nullptr) << name;
      EXPECT_TRUE(msg->ExpectACK() && msg->ExpectPUSH()) << name;
      EXPECT_EQ(msg->RetryTimeout, 1000u) << name;
    }
  }
}

// The family's records after DataSize: CheckSum, BusAddress, MessageCenter, then `own`.
Bytes FamilyBlock(const Bytes& own) {
  // The four leading records are fixed at 0, so this fits only messages whose family fields are
  // untouched. An empty `own` gives these four and the closing 0x00.
  return Cat({RecInt("DataSize", 0), RecInt("CheckSum", 0), RecInt("BusAddress", 0),
              RecInt("MessageCenter", 0), own, B({0x00})});
}

TEST(PID0004, DefaultStreams) {
  struct Case {
    const char* name;
    Bytes own;
  };
  // Four of the cases below begin with these records. The QMC8 read has the first three only,
  // without IgnoreFixedResultLength, and so spells them out.
  const Bytes readCP = Cat({RecInt("EEProm64KChunk", 0), RecInt("BlockSize", 0), RecInt("BlockStart", 0),
                            RecBool("IgnoreFixedResultLength", false)});
  // Each `own` holds the records after MessageCenter in stream order. Most values are 0, so the
  // others deserve care when a default changes: ModemResponse 10, FirstWritableAddress 16,
  // UniqueEventID -1 and LoginMode, which travels as the identifier lmInstaller and not as a
  // number.
  const Case cases[] = {
      {"TNXPID0004_ReadMessage", {}},
      {"TNXPID0004_LoginMessage", RecInt("ModemResponse", 10)},
      {"TNXPID0004_EndUserLoginMessage",
       Cat({RecInt("ModemResponse", 10), RecInt("UserNumber", 0), RecInt("UserOptions", 0)})},
      {"TNXPID0004_ConfigureConnectionParams",
       Cat({RecIdent("LoginMode", "lmInstaller"), RecInt("SourceID", 0)})},
      {"TNXPID0004_ReadCPProgrammingMessage", readCP},
      {"TNXPID0004_GetAllBlockCounters", readCP},
      {"TNXPID0004_GetBusModuleInfo", Cat({readCP, RecInt("AddressShiftValue", 0)})},
      {"TNXPID0004_ReadModuleBufferedEventMessage", Cat({readCP, RecInt("UniqueEventID", -1)})},
      {"TNXPID0004_ReadQMC8CPProgrammingMessage",
       Cat({RecInt("EEProm64KChunk", 0), RecInt("BlockSize", 0), RecInt("BlockStart", 0)})},
      {"TNXPID0004_WriteCPProgrammingMessage",
       Cat({RecInt("DataMaskSize", 0), RecInt("EEProm64KChunk", 0), RecInt("BlockStart", 0),
            RecInt("FirstWritableAddress", 16)})},
      {"TNXPID0004_WriteModuleFamilyProgrammingMessage",
       Cat({RecInt("DataMaskSize", 0), RecInt("EEProm64KChunk", 0), RecInt("BlockStart", 0),
            RecInt("Family", 0)})},
      {"TNXPID0004_UserProgrammingMessage",
       Cat({RecInt("StartAt", 0), RecInt("Count", 0), RecInt("BlockStart", 0), RecInt("BlockEnd", 0)})},
      {"TNXPID0004_BroadcastLabelsMessage",
       Cat({RecInt("Area", 0), RecInt("EEProm64KChunk", 0), RecInt("LabelType", 0), RecInt("LabelId", 0),
            RecInt("BlockStart", 0)})},
      {"TNXPID0004_RecordTransferMessage",
       Cat({RecInt("Action", 0), RecInt("RecordType", 0), RecInt("RecordNo", 0), RecInt("RecordCount", 0)})},
      {"TNXPID0004_BitMapTransferMessage",
       Cat({RecInt("Destination", 0), RecInt("StartAt", 0), RecInt("Count", 0)})},
      {"TNXPID0004_RequestToStartFirmwareUpgradeMessage",
       Cat({RecInt("Option", 0), RecInt("ProductID", 0), RecInt("RequestResult", 0),
            RecBool("FirstMsgInBatch", false)})},
      {"TNXPID0004_VENTRIMADoorControlMessage", Cat({RecInt("Command", 0), RecInt("UnlockTime", 0)})},
      {"TNXPID0004_Control_OneZone_Message",
       Cat({RecInt("Action", 0), RecBool("ClearState", false), RecInt("ZoneNo", 0)})},
      {"TNXPID0004_Control_OnePGMSingleModuleMessage", Cat({RecInt("Status", 0), RecInt("PGMNo", 0)})},
      {"TNXPID0004_IPRControlMessage",
       Cat({RecInt("Command", 0), RecInt("IPRNo", 0), RecInt("ModuleNo", 0)})},
      {"TNXPID0004_LCDFamilyDisplayMsgMessage", Cat({RecInt("MaxAreas", 0), RecInt("Family", 0)})},
      {"TNXPID0004_MonitoringMessage", RecInt("BlockNo", 0)},
      {"TNXPID0004_LiveEventsMessage", Cat({RecInt("UniqueEventID", -1), RecInt("EventQualifier", 0)})},
      {"TNXPID0004_BufferedEventsMessage",
       Cat({RecInt("UniqueEventID", -1), RecInt("EventQualifier", 0), RecInt("StartAt", 0), RecInt("Count", 0)})},
      {"TNXPID0004_SaveEventPointerMessage",
       Cat({RecInt("NextEventNo", 0), RecInt("NextAccessEventNo", 0), RecBool("SaveAllEventPointers", false)})},
      {"TNXPID0004_SetPanelUnixTimeMessage",
       Cat({RecInt("Year", 0), RecInt("Month", 0), RecInt("Day", 0), RecInt("Hour", 0), RecInt("Minute", 0),
            RecInt("UnixTime", 0)})},
  };
  for (const Case& c : cases) {
    auto msg = CreateByName(c.name);
    ASSERT_TRUE(msg) << c.name;
    // The expected end runs without a gap from DataSize to the class name, so an added, missing or
    // reordered record fails the case. The name comes last because a new message has no Data and
    // no mask bytes.
    EXPECT_TRUE(EndsWith(ToStream(*msg), Cat({FamilyBlock(c.own), Str(c.name)}))) << c.name;
  }

  // The special action's BusAddress is 32 bits wide in the byte-wide one's place.
  for (const char* name : {"TNXPID0004_SpecialAction", "TNXPID0004_UpdateBusKeypadZoneMessage"}) {
    auto msg = CreateByName(name);
    // BusAddress appears once, between CheckSum and MessageCenter. With the value 0 the record
    // looks the same for both widths; KeypadZoneStreamsItsOwnMembers uses a value that needs all
    // 32 bits.
    EXPECT_TRUE(EndsWith(ToStream(*msg), Cat({RecInt("DataSize", 0), RecInt("CheckSum", 0), RecInt("BusAddress", 0),
                                              RecInt("MessageCenter", 0), RecInt("Action", 0), B({0x00}),
                                              Str(name)})))
        << name;
  }

  TNXPID0004_SetPanelTimeMessage time;
  time.Year = 2024;
  // 2024 is 0x07E8 and does not fit in one byte, so it is written as 0x03 and two bytes, low one
  // first: 0xE8 0x07.
  EXPECT_TRUE(Contains(ToStream(time), B({Name("Year"), 0x03, 0xE8, 0x07})));
  auto back = FromBytes(ToStream(time));
  EXPECT_EQ(static_cast<TNXPID0004_SetPanelTimeMessage&>(*back).Year, 2024);
}

TEST(PID0004, WriteMask) {
  const std::string name = "TNXPID0004_WriteCPProgrammingMessage";
  TNXPID0004_WriteCPProgrammingMessage write;
  // With no Data and no mask, nothing follows the class name.
  EXPECT_TRUE(EndsWith(ToStream(write), Cat({RecInt("FirstWritableAddress", 16), B({0x00}), Str(name)})));
  EXPECT_TRUE(Contains(ToStream(write), RecInt("DataMaskSize", 0)));

  write.SetData({0xA0, 0xA1, 0xA2});
  // The mask has five bytes and the Data three: the two lengths are independent. DataMaskSize is
  // not set here, yet the stream must show 5, so writing takes it from the mask itself.
  write.DataMask.Assign({1, 0, 1, 1, 0});
  const Bytes bytes = ToStream(write);
  EXPECT_TRUE(Contains(bytes, RecInt("DataMaskSize", 5)));
  // The mask follows the Data directly, with no count in front of it as the streams of the other
  // families have. A reader can find its length only in the DataMaskSize record, which comes
  // earlier.
  EXPECT_TRUE(EndsWith(bytes, Cat({Str(name), B({0xA0, 0xA1, 0xA2, 1, 0, 1, 1, 0})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID0004_WriteMessage&>(*back).DataMask.Bytes(), (Bytes{1, 0, 1, 1, 0}));

  // A mask size beyond the bytes left is refused.
  Bytes cut(bytes.begin(), bytes.end() - 1);
  // The cut removes the last mask byte, so DataMaskSize says 5 while 4 bytes are left.
  TNXMemoryStream s;
  s.Assign(cut);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &s), EReadError);
  // After a failed read the caller's pointer is still null, so no half-read message gets out.
  EXPECT_EQ(msg, nullptr);

  // Assign replaces the mask: a copy writes exactly the source's bytes.
  TNXPID0004_WriteCPProgrammingMessage target;
  // Eight old bytes against the source's five: if Assign only wrote over the front, three sevens
  // would remain.
  target.DataMask.Assign({7, 7, 7, 7, 7, 7, 7, 7});
  target.Assign(write);
  EXPECT_EQ(target.DataMask.Bytes(), (Bytes{1, 0, 1, 1, 0}));
  EXPECT_EQ(target.DataMaskSize, write.DataMaskSize);
}

TEST(PID0004, Assign) {
  // A copy carries the family's CheckSum and BusAddress, never the MessageCenter.
  TNXPID0004_Control_OnePGMSingleModuleMessage pgm;
  pgm.CheckSum = 3;
  pgm.BusAddress = 4;
  pgm.MessageCenter = 77;
  pgm.Status = 1;
  pgm.PGMNo = 12;
  TNXPID0004_Control_OnePGMSingleModuleMessage pgmCopy;
  // The copy has a value of its own beforehand, so the check can tell a MessageCenter left alone
  // (5) from one copied (77) or reset (0).
  pgmCopy.MessageCenter = 5;
  pgmCopy.Assign(pgm);
  EXPECT_EQ(pgmCopy.CheckSum, 3);
  EXPECT_EQ(pgmCopy.BusAddress, 4);
  EXPECT_EQ(pgmCopy.MessageCenter, 5);
  EXPECT_EQ(pgmCopy.Status, 1);
  EXPECT_EQ(pgmCopy.PGMNo, 12);  // the copy drives the same output
  // Clone must give the object's own class and not one of its bases.
  EXPECT_EQ(pgm.Clone()->ClassName(), pgm.ClassName());

  // The identify message copies the whole descriptor, PnlPanelID included.
  TNXPID0004_PanelIdentifyMessage identify;
  identify.PanelDescriptor.PanelId = "P1";
  identify.PanelDescriptor.PnlPanelID = "PNL-1";
  identify.PanelDescriptor.PCPassword = "secret";
  TNXPID0004_PanelIdentifyMessage identifyCopy;
  identifyCopy.PanelDescriptor.PnlPanelID = "old";
  identifyCopy.Assign(identify);
  EXPECT_EQ(identifyCopy.PanelDescriptor.PnlPanelID, "PNL-1");
  EXPECT_EQ(identifyCopy.PanelDescriptor.PanelId, "P1");
  EXPECT_EQ(identifyCopy.PanelDescriptor.PCPassword, "secret");
  TNXPID0004_PanelDescriptor descriptor;
  descriptor.Assign(identify.PanelDescriptor);
  EXPECT_EQ(descriptor.PnlPanelID, "PNL-1");
  // The message contains a descriptor but is not one, so Assign has to refuse it; the caller must
  // pass its PanelDescriptor.
  EXPECT_THROW(descriptor.Assign(identify), foundation::Exception);

  // The special actions copy their 32-bit BusAddress and Action.
  TNXPID0004_UpdateBusKeypadZoneMessage zone;
  // This object holds three members named BusAddress: its own, the one of TNXPID0004_SpecialAction
  // and the family's. The static type of the expression decides which one is meant, hence the
  // casts below.
  zone.BusAddress = 0x12345678;
  zone.Action = 3;
  static_cast<TNXPID0004_SpecialAction&>(zone).BusAddress = 0xAAAA;
  // Three different values, 0x12345678, 0xAAAA and 9, show that every level copies its own member
  // and that none is filled from another.
  static_cast<TNXPID0004_Message&>(zone).BusAddress = 9;
  TNXPID0004_UpdateBusKeypadZoneMessage zoneCopy;
  zoneCopy.Assign(zone);
  EXPECT_EQ(zoneCopy.BusAddress, 0x12345678u);
  EXPECT_EQ(zoneCopy.Action, 3);
  EXPECT_EQ(static_cast<TNXPID0004_SpecialAction&>(zoneCopy).BusAddress, 0xAAAAu);
  EXPECT_EQ(static_cast<TNXPID0004_Message&>(zoneCopy).BusAddress, 9);

  // The bitmap transfer's Sector does not travel but is copied.
  TNXPID0004_BitMapTransferMessage bitmap;
  bitmap.Sector = 4;
  EXPECT_FALSE(Contains(ToStream(bitmap), Name("Sector")));
  TNXPID0004_BitMapTransferMessage bitmapCopy;
  bitmapCopy.Assign(bitmap);
  EXPECT_EQ(bitmapCopy.Sector, 4);
  // The 4 is not on the stream, so the message read back has the 1 its constructor sets.
  EXPECT_EQ(static_cast<TNXPID0004_BitMapTransferMessage&>(*FromBytes(ToStream(bitmap))).Sector, 1);
}

TEST(PID0004, KeypadZoneStreamsItsOwnMembers) {
  TNXPID0004_UpdateBusKeypadZoneMessage zone;
  // The stream with all defaults, kept to show that changes to the parent's members leave no trace
  // in it.
  const Bytes fresh = ToStream(zone);
  // The parent's members are not on this class's stream.
  static_cast<TNXPID0004_SpecialAction&>(zone).BusAddress = 0x01020304;
  // Action is declared again in the derived class just like BusAddress, so code that sets it
  // through a reference to the parent changes a value that is never sent.
  static_cast<TNXPID0004_SpecialAction&>(zone).Action = 5;
  EXPECT_EQ(ToStream(zone), fresh);
  zone.BusAddress = 0x01020304;
  zone.Action = 5;
  const Bytes own = ToStream(zone);
  // 0x01020304 is written as 0x04 and four bytes, low one first. Four different bytes show both
  // that the order is right and that nothing is cut to the byte-wide address.
  EXPECT_TRUE(Contains(own, Cat({RecInt("CheckSum", 0), Rec("BusAddress", B({0x04, 4, 3, 2, 1})),
                                 RecInt("MessageCenter", 0), RecInt("Action", 5), B({0x00})})));
  auto back = FromBytes(own);
  auto& read = static_cast<TNXPID0004_UpdateBusKeypadZoneMessage&>(*back);
  EXPECT_EQ(read.BusAddress, 0x01020304u);
  EXPECT_EQ(read.Action, 5);
}

TEST(PID0004, LCDDisplayAreas) {
  TNXPID0004_LCDDisplayMsgMessage lcd;
  // The class has a Priority of its own that hides the message's; this one starts at 1, the
  // message's at 2.
  EXPECT_EQ(lcd.Priority, 1);
  // An area that was never set reads as 0.
  EXPECT_EQ(lcd.Areas(0), 0);
  const Bytes fresh = ToStream(lcd);
  EXPECT_TRUE(EndsWith(fresh, Cat({RecInt("MaxAreas", 0), B({0x00}), Str("TNXPID0004_LCDDisplayMsgMessage")})));
  // The display Priority is not the message priority and does not travel.
  lcd.Priority = 7;
  EXPECT_EQ(ToStream(lcd).size(), fresh.size());
  // The cast reaches the hidden member, which is still 2 after the display Priority became 7.
  EXPECT_EQ(static_cast<TNXCustomMessage&>(lcd).Priority, 2);

  // With MaxAreas 0 no area value is copied.
  lcd.SetAreas(0, 11);
  TNXPID0004_LCDDisplayMsgMessage none;
  none.Assign(lcd);
  EXPECT_EQ(none.Priority, 7);
  EXPECT_EQ(none.Areas(0), 0);

  // Areas 0 to MaxAreas - 1 take the source's values; others stay.
  lcd.MaxAreas = 3;
  lcd.SetAreas(2, 33);
  // Area 5 lies outside MaxAreas 3, so the first Assign below must pass it over.
  lcd.SetAreas(5, 55);
  TNXPID0004_SingleLCDDisplayMsgMessage target;
  target.SetAreas(1, 99);
  target.SetAreas(4, 44);
  // The source may be of another display class than the target. Area 0 becomes 11 and area 2
  // becomes 33; area 1 loses its 99, since the source's unset area counts as 0; area 4 keeps 44,
  // and area 5 is not taken over and stays 0.
  target.Assign(lcd);
  EXPECT_EQ(target.MaxAreas, 3);
  EXPECT_EQ(target.Areas(0), 11);
  EXPECT_EQ(target.Areas(1), 0);
  EXPECT_EQ(target.Areas(2), 33);
  EXPECT_EQ(target.Areas(4), 44);
  EXPECT_EQ(target.Areas(5), 0);

  // A huge MaxAreas from the network costs nothing when copied.
  lcd.MaxAreas = 0x7FFFFFFF;
  // Assign has to work from the areas actually stored: counting up to MaxAreas would take over two
  // billion steps. Area 5 is now within the limit, so its 55 arrives this time.
  target.Assign(lcd);
  EXPECT_EQ(target.Areas(5), 55);
}

TEST(PID0004, ErrorStrings) {
  // The names lie in two blocks, one starting at 0x82000400 and one at 0x82000480. The codes just
  // after each block, 0x8200041A and 0x82000484, and the one just before the second, 0x8200047F,
  // must give an empty name, as must 0x02000400, which lacks the failure bit.
  const std::pair<uint32_t, const char*> cases[] = {
      {0x82000400, "E_PID0004_ERROR"},
      {0x82000403, "E_PID0004_ERROR_AUTHFAIL_PCPSWD"},
      {0x8200040F, "E_PID0004_ERROR_INVALIDBUSADDRESS"},
      {0x82000419, "E_PID0004_ERROR_INVALIDRECEIVERID"},
      {0x8200041A, ""},
      {0x8200047F, ""},
      {0x82000480, "E_PID0004_QMC8_ERROR"},
      {0x82000483, "E_PID0004_QMC8_ERROR_READ_EEPROM"},
      {0x82000484, ""},
      {0x02000400, ""},
  };
  TNXPID0004_Message msg;
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
    // Both lookups are held to the same table, so a code added to the family must be known to the
    // message and to the free function alike.
    EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
  }
}

}  // namespace pid0004_messages_test
}  // namespace netmsg
