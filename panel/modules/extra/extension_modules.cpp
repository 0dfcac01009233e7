/*
 * Makes the extra modules and their parts known to the rest of the panel. One function sets the
 * creation hook in the shared factory table, registers a class description for each listed type
 * with netmsg, builds the map table, and then has the zone expander, PIR and Rilo modules register
 * themselves. It needs to run before the code that relies on those registrations.
 */
#include "panel/modules/extra/extension_modules.h"

#include "panel/module_factory.h"
#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/extra/extra_modules.h"
#include "panel/modules/extra/listen_in.h"
#include "panel/modules/extra/printer_modules.h"
#include "panel/modules/extra/printer_options.h"
#include "panel/modules/pir_modules.h"
#include "panel/modules/rilo_modules.h"
#include "panel/modules/zone_expanders.h"

namespace panel {

void RegisterExtensionModules() {
  // Only the function's address is stored; no module is created here.
  ModuleFactories().CreateExtraModule = &TExtraModule::CreateExtraModule;
  // Registration is by explicit list, so a new class has to be added here to be registered by this
  // loop. Versioned variants such as TVirtualInputs_V1_00 and TVirtualInputs_V1_10 have entries of
  // their own beside the base class.
  for (const netmsg::TClassInfo* info :
       {&TKRN6DVACS::StaticClassInfo(), &TMDVB53::StaticClassInfo(), &TKRN6VB42::StaticClassInfo(),
        &TNOD3D::StaticClassInfo(), &TVB53_PGM::StaticClassInfo(), &TKRN6VB42_PGM::StaticClassInfo(),
        &TVB53_EventList::StaticClassInfo(), &TKRN6VB42_EventList::StaticClassInfo(),
        &TReportCodeObject::StaticClassInfo(), &TDVAC_ReportCodeList::StaticClassInfo(),
        &TDVAC_MapReportCode::StaticClassInfo(), &TDVAC_MapReportCodeList::StaticClassInfo(),
        &TCBUS_Entry::StaticClassInfo(), &TVirtualInputs::StaticClassInfo(),
        &TVirtualInputs_V1_00::StaticClassInfo(), &TVirtualInputs_V1_10::StaticClassInfo(),
        &TReportOptions1::StaticClassInfo(), &TReportOptions2::StaticClassInfo(),
        &TCBUS_EntryMessages::StaticClassInfo(), &TCBUSList::StaticClassInfo(),
        &TVirtualInputList::StaticClassInfo(), &TOBLPQN_ManualPrinting_EventList::StaticClassInfo(),
        &TOBLPQN_EventList::StaticClassInfo(), &TVentrimaPanel_OLAQD_EventList::StaticClassInfo(),
        &TVentrimaPanel_OLA889_48_EventList::StaticClassInfo(), &TOBLPQN_ManualPrinting::StaticClassInfo(),
        &TOBLPQN_PGM::StaticClassInfo(), &TOBLPQN::StaticClassInfo(), &TOBL4PQN4::StaticClassInfo(),
        &TOBL4PQN4_V1_00::StaticClassInfo(), &TOBL4PQN4_V1_10::StaticClassInfo(), &TOBL4PQN2::StaticClassInfo(),
        &TLQN3_GeneralOptions1::StaticClassInfo(), &TLQN3_GeneralOptions2::StaticClassInfo(),
        &TLQN3_ConnectionOptions1::StaticClassInfo(), &TLQN3_ConnectionOptions2::StaticClassInfo(),
        &TLQN3_SubstationPanicAudible::StaticClassInfo(), &TLQN3_AudioMessageOptions1::StaticClassInfo(),
        &TLQN3_AudioMessageOptions2::StaticClassInfo(), &TLQN3_Timers::StaticClassInfo(),
        &TLQN3_Substation::StaticClassInfo(), &TLQN3_Substation_v1_10::StaticClassInfo(),
        &TSubstationList::StaticClassInfo(), &TKRNLQN3::StaticClassInfo(), &TKRNLQN3_V1_10::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The table is built here, before any module reads it.
  ExtraModuleMapTable();
  // These families keep their own registration functions, so their classes do not appear in the
  // list above.
  RegisterZoneExpanders();
  RegisterPIRModules();
  RegisterRiloModules();
}

}  // namespace panel
