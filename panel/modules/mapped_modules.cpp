/*
 * Connects the mapped module classes to two lookup tables: the creator slots of ModuleFactories()
 * and the class registry of netmsg. A slot takes the function that makes a kind of module, while
 * the registry takes one class info per class, including the lists, outputs, doors and messages
 * that modules hold. The code keeps no state of its own and creates no module; its whole effect
 * lies in those tables, so it has to run before anything is created through these slots or looked
 * up by class name.
 */
#include "panel/modules/mapped_modules.h"

#include "panel/module_factory.h"
#include "panel/modules/bus/bxn32_v4_50.h"
#include "panel/modules/bus/bxn33.h"
#include "panel/modules/bus/bxn34.h"
#include "panel/modules/bus/krn6_bxn.h"
#include "panel/modules/bus/pgm_expander.h"
#include "panel/modules/bus/wireless_receiver.h"
#include "panel/modules/keypads/frc2_module.h"
#include "panel/modules/keypads/j833lx_keypad.h"
#include "panel/modules/keypads/j931_keypads.h"
#include "panel/modules/keypads/krn1350_keypads.h"
#include "panel/modules/keypads/krn6_keypads.h"
#include "panel/modules/keypads/krn_keypads.h"
#include "panel/modules/keypads/kvuj49_keypads.h"
#include "panel/modules/keypads/ola833_reader_keypads.h"
#include "panel/modules/keypads/touch_screen_module.h"

namespace panel {

// Goes family by family: keypads, access modules, OLA833 line, touch keypads with PGM expanders,
// then wireless receivers. On a second call the slots are simply assigned the same functions
// again. Whoever sets one of these slots later replaces the creator entered here, so the order of
// start-up calls matters if two of them fill the same slot.
void RegisterMappedModules() {
  // The creator has to fit the type of its slot, so a change to the parameters of CreateKeypad has
  // to be made in the slot's declaration as well.
  ModuleFactories().CreateKeypad = &TKeypadModule::CreateKeypad;
  // Taking the address works because StaticClassInfo() returns a reference to an info that exists
  // outside this list; the braced list of pointers itself lasts only as long as the loop. Version
  // classes have entries of their own: TKRN1350_V2_06 stands beside TKRN1350, and nothing here
  // derives one from the other, so a new version class needs a new line.
  for (const netmsg::TClassInfo* info :
       {&TKeypadModule::StaticClassInfo(), &TKRN6::StaticClassInfo(), &TKRN847X::StaticClassInfo(),
        &TKRN1310::StaticClassInfo(), &TKRN1390::StaticClassInfo(), &TKRN1390_PGM::StaticClassInfo(),
        &TKRN1390_EventList::StaticClassInfo(), &TKRN::StaticClassInfo(), &TKRN7XX::StaticClassInfo(),
        &TKRN875::StaticClassInfo(), &TKRN882::StaticClassInfo(), &TKRN833::StaticClassInfo(),
        &TKRN833_V1_00::StaticClassInfo(), &TKRN833_V1_30::StaticClassInfo(), &TKRN1350::StaticClassInfo(),
        &TKRN1350_V1_00::StaticClassInfo(), &TKRN1350_V1_20::StaticClassInfo(), &TKRN1350_V2_00::StaticClassInfo(),
        &TKRN1350_V2_02::StaticClassInfo(), &TKRN1350_V2_03::StaticClassInfo(), &TKRN1350_V2_06::StaticClassInfo(),
        &TKRN1350AC::StaticClassInfo(), &TKRN1350AC_V1_00::StaticClassInfo(), &TKRN1350AC_V1_20::StaticClassInfo(),
        &TKRN1350AC_V2_00::StaticClassInfo(), &TKRN1350AC_V2_02::StaticClassInfo(),
        &TKRN1350AC_V2_03::StaticClassInfo(), &TKRN1350AC_V2_06::StaticClassInfo(), &TKRN6FRC::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The KVU-J49 line and the J49C.
  for (const netmsg::TClassInfo* info :
       {&TKVUJ49_Messages::StaticClassInfo(), &TKVUJ49_V2_20_Messages::StaticClassInfo(),
        &TKVUJ49_V3_00_Messages::StaticClassInfo(), &TSpecialEventObject::StaticClassInfo(),
        &TSpecialEventList::StaticClassInfo(), &TKVUJ49::StaticClassInfo(), &TKVUJ49_V1_30::StaticClassInfo(),
        &TKVUJ49_V1_40::StaticClassInfo(), &TKVUJ49_V2_20::StaticClassInfo(), &TKVUJ49_V3_00::StaticClassInfo(),
        &TJ49C::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // This is the one slot set for access modules. The two-door controllers further down get class
  // registrations but no slot of their own.
  ModuleFactories().CreateAccessModule = &TAccessModule::CreateAccessModule;
  // Holds more than modules: the output classes such as TACM_PGM and the event list TACM_EventList
  // are registered singly too, because registering a module's info here does not list the classes
  // of the objects it holds.
  for (const netmsg::TClassInfo* info :
       {&TAccessModule::StaticClassInfo(), &TW952::StaticClassInfo(), &TW959::StaticClassInfo(),
        &TKRN6_ACM::StaticClassInfo(), &TKRN6_BXN2P::StaticClassInfo(), &TKRN6_BXN2_SafeModeBase::StaticClassInfo(),
        &TKRN6_BXN2P_V2_00::StaticClassInfo(), &TKRN6_BXN31::StaticClassInfo(), &TKRN6_BXN32::StaticClassInfo(),
        &TKRN6_BXN32_V4_21::StaticClassInfo(), &TKRN6_BXN32_V4_30::StaticClassInfo(),
        &TKRN6_BXN32_V4_50::StaticClassInfo(), &TACM_PGM::StaticClassInfo(), &TACMUpgrade_PGM::StaticClassInfo(),
        &TBXN32_PGM::StaticClassInfo(), &TACM_EventList::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The two-door controllers with their doors.
  for (const netmsg::TClassInfo* info :
       {&TKRN6_BXN33::StaticClassInfo(), &TDoor_KRN6_BXN33::StaticClassInfo(), &TACMDoorList::StaticClassInfo(),
        &TKRN6_BXN33_GeneralOption1::StaticClassInfo(), &TKRN6_BXN33_SpecialOptions::StaticClassInfo(),
        &TKRN6_BXN33_EnergySavingOptions::StaticClassInfo(), &TKRN6_BXN34::StaticClassInfo(),
        &TDoor_KRN6_BXN34::StaticClassInfo(), &TBXN34DoorList::StaticClassInfo(),
        &TObjectReader::StaticClassInfo(), &TObjectReaderList::StaticClassInfo(),
        &TBXN34_PGM::StaticClassInfo(), &TBXN34_EventList::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The OLA833 line: the OLA833, the OLA833R reader keypads, the J924, the J931 and the J833LX.
  for (const netmsg::TClassInfo* info :
       {&TLCD_Message::StaticClassInfo(), &TLCD_MessageList::StaticClassInfo(), &TOLA833_Messages::StaticClassInfo(),
        &TOLA833_EventList::StaticClassInfo(), &TBaseOLA833::StaticClassInfo(), &TOLA833::StaticClassInfo(),
        &TOLA833_V1_08::StaticClassInfo(), &TJ833_V1_60::StaticClassInfo(), &TJ833_V2_10::StaticClassInfo(),
        &TJ833_V2_30::StaticClassInfo(), &TJ833Pus_V1_00::StaticClassInfo(), &TOLA833R::StaticClassInfo(),
        &TOLA833R_V1_08::StaticClassInfo(), &TJ833R_V1_60::StaticClassInfo(), &TJ924_Messages::StaticClassInfo(),
        &TBaseJ924::StaticClassInfo(), &TJ924::StaticClassInfo(), &TJ931::StaticClassInfo(),
        &TJ931_V1_60::StaticClassInfo(), &TJ833LX::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The touch keypads (the WQ/RT keypad factory makes TGZ41 by its name) and the PGM expanders.
  ModuleFactories().CreateTouchScreenModule = &TTouchScreenModule::CreateTouchScreenModule;
  // A slot separate from the touch keypads' one above, although the classes of both kinds share
  // the loop that follows: registration goes by class and does not depend on which slot creates
  // it.
  ModuleFactories().CreatePGMExpander = &TPGMExpander::CreatePGMExpander;
  for (const netmsg::TClassInfo* info :
       {&TTouchScreenModule::StaticClassInfo(), &TGZ3::StaticClassInfo(), &TGZ58::StaticClassInfo(),
        &TGZ41::StaticClassInfo(), &TPGMExpander::StaticClassInfo(), &TOBL4_PGM3_PXD56::StaticClassInfo(),
        &TOBL4_PGM3_PXD57::StaticClassInfo(), &TOBL4_PGM3_PXD57_V5_1::StaticClassInfo(),
        &TOBLPGM3_EventList::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The wireless receivers and transceivers; the WQ/RT panels' holder fills the factory slot
  // of their own receivers.
  ModuleFactories().CreateReceiver = &TWirelessReceiver::CreateReceiver;
  // Both receiver creators are called CreateReceiver, so only the class name in front tells them
  // apart. Take care when editing these two lines: with matching signatures, swapped creators
  // would still compile.
  ModuleFactories().CreateSPReceiver = &TRTWirelessReceiver::CreateReceiver;
  // Covers the classes of both receiver slots in one list, together with the inputs, remote
  // control list, output and event list that go with them.
  for (const netmsg::TClassInfo* info :
       {&TWirelessInput::StaticClassInfo(), &TWirelessInputList::StaticClassInfo(),
        &TWirelessRemoteControlList::StaticClassInfo(), &TWQTQX4_PGM::StaticClassInfo(),
        &TWirelessReceiver::StaticClassInfo(), &TZQNRCV4::StaticClassInfo(), &TWQRCV4::StaticClassInfo(),
        &TTQX4_EventList::StaticClassInfo(), &TWQTQX4::StaticClassInfo(), &TWQTQX4_120::StaticClassInfo(),
        &TWQTQX4_200::StaticClassInfo(), &TWQTQX4_500::StaticClassInfo(), &TRTWirelessReceiver::StaticClassInfo(),
        &TRT_TQX4::StaticClassInfo()})
    netmsg::RegisterClass(*info);
}

}  // namespace panel
