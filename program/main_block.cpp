#include "program/main_block.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "comm/site_info/connection_params.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "monitoring/decoders/status_decoders.h"
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/mapped_modules.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/locating_service.h"
#include "panel/modules/extra/extension_modules.h"
#include "panel/modules/module_holders.h"
#include "panel/modules/module_main_thread.h"
#include "panel/module_info.h"
#include "platform/main_loop.h"
#include "program/database_slot.h"
#include "program/event_logger_slot.h"
#include "program/program_windows.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/driver_api.h"
#include "receiver/datamodule/file_lifetime_thread.h"
#include "receiver/datamodule/main_thread.h"
#ifdef HRVS_HAVE_CMS_REQUESTS
#include "receiver/cms/requests/cms_request_handlers.h"
#endif
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/panel_event_saving.h"
#include "comm/protocols/autodetect_protocol.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "sites/manager/family_site_managers.h"
#include "sites/manager/site_manager.h"

namespace program {

namespace {

constexpr const char* kAccountKeyFileVariable = "HVNET_ACCOUNT_KEY_FILE";
constexpr const char* kAccountKeyFileName = "HVNETAccount.key";
constexpr int kTextLoading = 1835;
constexpr int kTextPleaseWait = 466;
constexpr int kStepOpenAllTables = 16;

void Log(const std::string& line) { foundation::DebugOutput("HRVS7: " + line); }

// The installation's default password of its modules' web pages ("Data.cfg", section
// "MODULES", key "DefaultModulePassword"); the program has none of its own.
void LoadDefaultModulePassword() {
  foundation::TMemoryStream stream;
  if (!stream.LoadFromFile(foundation::ApplicationEnvironment.FolderDocuments + foundation::kDataFileName)) return;
  foundation::TMemIniStream ini(&stream);
  panel::SetDefaultModulePassword(ini.ReadString("MODULES", "DefaultModulePassword", ""));
}

}  // namespace

TProgramWindows& ProgramWindows() {
  static TProgramWindows windows;
  return windows;
}

int RunMainBlock(int argc, char** argv) {
  (void)argc;
  (void)argv;
  // Before any thread starts: SIGINT and SIGTERM reach only the main loop's signalfd.
  platform::MainLoop::BlockStopSignals();
  platform::MainLoop loop;
  if (!loop.WatchStopSignals()) {
    Log("cannot watch SIGINT and SIGTERM");
    return 1;
  }
  // The driver's and the network library's log lines go to standard error unless set.
  setenv("HN_DEBUG_LOG", "stderr", 0);

  // 1. The foundation's start: folders, "Data.cfg", the single running copy.
  foundation::InitApplicationEnvironment("");
  // Before any stream is read: the panel model's classes, re-created by name from streams.
  panel::RegisterPanelModelClasses();
  // The Ventrima family's panel and catalogue classes, made by name by the panel factory.
  panel::RegisterVentrimaPanelClasses();
  // The Solvanta panel classes, made by name by the panel factory.
  panel::RegisterSolvantaPanels();
  // Then the module holders: their factories and the wireless classes streams name.
  panel::RegisterModuleHolders();
  // The WQ/RT/Y family's classes that streams name (its bus-module records).
  panel::RegisterWQRTPanels();
  // Then the mapped modules: the keypad factory and the keypad classes.
  panel::RegisterMappedModules();
  // The extension modules' factory and classes.
  panel::RegisterExtensionModules();
  // The camera modules' factory, class and map table.
  panel::RegisterCameraModules();
  // The status model's classes and the decoders a site's link makes by class name.
  monitoring::RegisterStatusDecoders();
  // The site tree's stored connection parameters, re-created by name from stored lists.
  comm::RegisterSiteInfoClasses();
  LoadDefaultModulePassword();
  // One installation keeps its keys together: the driver's account key beside the
  // settings and their key, unless the environment names another file.
  if (std::getenv(kAccountKeyFileVariable) == nullptr) {
    const std::string keyFile = foundation::ApplicationEnvironment.FolderDocGUIDIni + kAccountKeyFileName;
    setenv(kAccountKeyFileVariable, keyFile.c_str(), 1);
  }

  TProgramWindows& windows = ProgramWindows();
  // 2, 3. The splash screen.
  if (windows.ShowSplashScreen) windows.ShowSplashScreen();
  if (windows.SetSplashText)
    windows.SetSplashText(foundation::TranslateConst(kTextLoading, "Loading") + "\r" +
                          foundation::TranslateConst(kTextPleaseWait, "Please Wait..."));

  // 5. The data module: the receiver's start.
  std::unique_ptr<receiver::TMainThread> mainThread =
      windows.CreateMainThread ? windows.CreateMainThread() : std::make_unique<receiver::TLoopMainThread>(loop);
  // The modules' main thread (LAN discovery, camera workers) is the same thread.
  std::unique_ptr<panel::IModuleMainThread> moduleMainThread =
      windows.CreateModuleMainThread ? windows.CreateModuleMainThread(*mainThread)
                                     : std::make_unique<panel::TLoopModuleMainThread>(loop);
  panel::TModuleMainThreadRegistration moduleMainThreadRegistration(*moduleMainThread);
  // The camera unit: the locating adapter and the locating service's address (its end frees
  // the adapter while the modules' main thread still runs).
  panel::InitCameraUnit();
  struct TCameraUnitEnd {
    ~TCameraUnitEnd() { panel::FinishCameraUnit(); }
  } cameraUnitEnd;
  auto dataModule = std::make_unique<receiver::TDMHalvionReceiver>(*mainThread, receiver::HVNETDriver());
  ConnectEventLogger(*dataModule);
  receiver::ConnectEmailManager(*dataModule);
  receiver::ConnectBackupManager(*dataModule);
  receiver::ConnectFileLifeTimeThread(*dataModule);
  ConnectDatabase(*dataModule);
#ifdef HRVS_HAVE_CMS_REQUESTS
  receiver::ConnectCMSRequests(*dataModule);
#endif
  receiver::ConnectPanelEventTables(*dataModule);
  receiver::ConnectSaveEventThread(*dataModule);
  // With windows a failed start goes on to the main window, which the operator sees, once the
  // tables are open (its login reads them); an earlier failure stops as without windows.
  if (dataModule->DataModuleCreate() != 0 &&
      (!windows.CreateMainWindow || dataModule->FailedStartStep() <= kStepOpenAllTables)) {
    // Without windows nobody would see a receiver that stores nothing: stop what started.
    Log("the receiver could not start; stopping");
    if (windows.CreateMainWindow)
      foundation::AppMessageBox(dataModule->FailedStartError(), "HRVS-7", foundation::TMsgDlgType::mtError,
                                {foundation::TMsgDlgBtn::mbOK});
    if (windows.FreeSplashScreen) windows.FreeSplashScreen();
    dataModule.reset();
    foundation::FreeApplicationEnvironment();
    return 1;
  }
  // The site manager, after the data module whose main thread takes its hand-overs; it
  // starts the communication manager.
  // The family site managers the program has: an account without a known panel model
  // gets the auto-detect one.
  sites::RegisterFamilySiteManager(sites::kFamilyRowAutoDetect, [](comm::TSite& Site, panel::THalvion_Panel&) {
    return std::make_unique<comm::TAutoDetectSiteManager>(&Site);
  });
  for (std::string_view row : {sites::kFamilyRowSolvanta, sites::kFamilyRowWQ1550, sites::kFamilyRowLP896})
    sites::RegisterFamilySiteManager(row, [](comm::TSite& Site, panel::THalvion_Panel& Panel) {
      return comm::CreateRecordBasedSiteManager(&Site, &Panel);
    });
  for (std::string_view row : {sites::kFamilyRowOLA, sites::kFamilyRowWQRT})
    sites::RegisterFamilySiteManager(row, [](comm::TSite& Site, panel::THalvion_Panel& Panel) {
      return comm::CreateQuillorSiteManager(&Site, &Panel);
    });
  sites::TSiteManagerParams siteManagerParams;
  siteManagerParams.MainThread = mainThread.get();
  auto siteManager = std::make_unique<sites::TSiteManager>(siteManagerParams);
  dataModule->SiteManager = siteManager.get();
  // 6, 7. The main events window; the splash screen goes.
  if (windows.CreateMainWindow) windows.CreateMainWindow(*dataModule);
  if (windows.FreeSplashScreen) windows.FreeSplashScreen();

  // 8. The main thread's loop, until SIGINT or SIGTERM.
  Log("running; SIGINT or SIGTERM stops");
  const int signal = windows.RunMessageLoop ? windows.RunMessageLoop() : loop.Run();
  Log("signal " + std::to_string(signal) + ", stopping");
  if (windows.FreeMainWindow) windows.FreeMainWindow();
  // The site manager goes before the data module's stop (its links and thread with it).
  dataModule->SiteManager = nullptr;
  siteManager.reset();
  dataModule->DataModuleDestroy();
  dataModule.reset();
  int status = 0;
  try {
    foundation::WriteNormalExitFlag(true);
  } catch (const std::exception& e) {
    Log(std::string("cannot write the normal-exit flag: ") + e.what());
    status = 1;
  }
  foundation::FreeApplicationEnvironment();
  Log("stopped");
  return status;
}

}  // namespace program
