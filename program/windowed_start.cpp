/*
 * Decides whether the program can show windows and, if so, runs the main block inside a Qt
 * application. The window side is handed over as a table of callbacks, filled before the main
 * block is called, which create the splash screen and main window, run the event loop and free the
 * windows again. The callbacks share one state object local to the run. A stop signal, the
 * desktop's session end and the main window's own termination all meet in that object's ending
 * flag, so an end asked for during the start also takes effect.
 */
#include "program/windowed_start.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/backup/backup_commands.h"
#include "forms/main/events_form.h"
#include "forms/main/qt_main_thread.h"
#include "forms/main/splash_form.h"
#include "forms/site_tools/site_tool_windows.h"
#include "foundation/helpers.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "platform/main_loop.h"
#include "program/main_block.h"
#include "program/program_windows.h"
#include "program/qt_module_main_thread.h"
#include "program/site_manager_windows.h"

namespace program {

namespace {

// A variable set to an empty string counts as not set.
bool EnvironmentSet(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr && *value != '\0';
}

// What the windows' start keeps while the main block runs.
struct TWindowedProgram {
  std::unique_ptr<forms::TFrmSplashScreen> Splash;
  std::unique_ptr<forms::TfrmEvents> MainWindow;
  std::vector<std::string> Args;
  // Number of the first stop signal read; stays 0 when the program ends in another way.
  int StopSignal = 0;
  // Needed beside quit(), which has no effect on an event loop that has not started yet.
  bool Ending = false;

  // The program ends: the main block's loop returns (or is not entered).
  void End() {
    Ending = true;
    QCoreApplication::quit();
  }
  // SIGINT, SIGTERM, the desktop's session end: close without a login.
  void EndSession() {
    // During the start there may be no main window yet; then only the flag and quit() apply.
    if (MainWindow) MainWindow->EndSession();
    End();
  }
};

}  // namespace

// QT_QPA_PLATFORM outranks the display variables: "offscreen", also with options after it, gives
// no windows, while "xcb" gives windows even without DISPLAY. If it is empty, the display
// variables decide.
bool WindowsWanted() {
  if (EnvironmentSet("QT_QPA_PLATFORM")) {
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    if (platform.rfind("offscreen", 0) == 0) return false;
    return true;
  }
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

int RunWithWindows(int argc, char** argv) {
  // Before Qt starts its threads: the stop signals reach only the signalfd below.
  platform::MainLoop::BlockStopSignals();
  // QApplication keeps a reference to this count, so it has to live as long as the application
  // object.
  static int qtArgc;
  qtArgc = argc;
  QApplication application(qtArgc, argv);
  QApplication::setApplicationName("HRVS-7");
  // The program lives on in the tray when its window is hidden.
  QApplication::setQuitOnLastWindowClosed(false);
  foundation::InstallAppMessageHook();
  // The site manager's message windows.
  TSiteManagerWindows siteManagerWindows;
  sites::RegisterWaitWindows(&siteManagerWindows);
  // Destroyed before siteManagerWindows, being declared after it, so the registered pointer is
  // cleared while its object still exists.
  struct TUnregisterWaitWindows {
    ~TUnregisterWaitWindows() { sites::RegisterWaitWindows(nullptr); }
  } unregisterWaitWindows;
  // The panel tool windows the site manager opens (data-stream viewer, performance test).
  forms::site_tools::RegisterSiteToolWindows();
  struct TUnregisterToolWindows {
    ~TUnregisterToolWindows() { forms::site_tools::UnregisterSiteToolWindows(); }
  } unregisterToolWindows;

  TWindowedProgram program;
  for (int i = 1; i < argc; ++i) program.Args.emplace_back(argv[i]);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  const int signalFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  std::unique_ptr<QSocketNotifier> signalNotifier;
  if (signalFd >= 0) {
    signalNotifier = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
    QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&program, signalFd] {
      signalfd_siginfo info{};
      // The descriptor does not block, so a wake-up without a complete record is simply ignored.
      if (read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return;
      // With SIGTERM (15) read first and SIGINT (2) after it, the value stays 15.
      if (program.StopSignal == 0) program.StopSignal = static_cast<int>(info.ssi_signo);
      program.EndSession();
    });
  } else {
    foundation::DebugOutput("HRVS7: cannot watch SIGINT and SIGTERM");
  }
  QObject::connect(&application, &QGuiApplication::commitDataRequest, [&program](QSessionManager&) {
    program.EndSession();
  });

  TProgramWindows& windows = ProgramWindows();
  windows.ShowSplashScreen = [&program] {
    program.Splash = std::make_unique<forms::TFrmSplashScreen>();
    program.Splash->show();
    // The event loop is not running yet, so this lets the splash screen paint. It can also deliver
    // a stop signal, setting Ending before the main window exists.
    QCoreApplication::processEvents();
  };
  windows.SetSplashText = [&program](const std::string& Text) {
    if (program.Splash) program.Splash->SetSplashText(Text);
  };
  windows.CreateMainThread = [] { return std::make_unique<forms::TQtMainThread>(); };
  windows.CreateModuleMainThread = [](receiver::TMainThread& Tasks) -> std::unique_ptr<panel::IModuleMainThread> {
    return std::make_unique<TQtModuleMainThread>(Tasks);
  };
  windows.CreateMainWindow = [&program](receiver::TDMHalvionReceiver& DM) {
    program.MainWindow = std::make_unique<forms::TfrmEvents>(DM, program.Args);
    program.MainWindow->OnTerminate = [&program] { program.End(); };
    forms::ConnectBackupCommands(*program.MainWindow, DM);
    // The splash screen goes before the login.
    program.Splash.reset();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // A stop during the start must not open a login.
    if (!program.Ending) program.MainWindow->StartUpLogin();
  };
  windows.FreeSplashScreen = [&program] {
    // Harmless when creating the main window has already dropped the splash screen.
    program.Splash.reset();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  };
  windows.RunMessageLoop = [&program] {
    // Entering the loop after an earlier quit() would leave the program running.
    if (!program.Ending) QApplication::exec();
    return program.StopSignal;
  };
  windows.FreeMainWindow = [&program] {
    // The tool windows go while the site manager they report to is still there.
    forms::site_tools::CloseSiteToolWindows();
    program.MainWindow.reset();
  };

  const int status = RunMainBlock(argc, argv);
  // The callbacks refer to the local program object, so they are dropped before it goes out of
  // scope.
  windows = TProgramWindows{};
  // The notifier goes before its descriptor is closed, so Qt never watches a closed one.
  signalNotifier.reset();
  if (signalFd >= 0) close(signalFd);
  return status;
}

}  // namespace program
