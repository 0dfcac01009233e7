// The accounts window (offscreen) at 1,000, 10,000 and 100,000 accounts, one in ten sharing
// its account number with the account before it: time and peak memory of the build with
// grouping on (the group list refilled, the tree filled and sorted on column 1), a sort on
// column 1 and on column 0, AddVstAccount of one more account, and painting one screen of
// rows. Ceilings in the same run: every row's cell texts formatted in a plain loop, and the
// group list's AddAccount of every account alone.
//   bench/accounts_window_bench [accounts...]   (default 1000 10000 100000)
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/accounts/accounts_form.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/records/receiver_accounts.h"

namespace {

using Clock = std::chrono::steady_clock;

// A line of /proc/self/status ("VmRSS", "VmHWM") in MiB.
double ProcStatusMiB(const char* Key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kib = 0;
  const size_t length = std::strlen(Key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, Key, length) == 0 && line[length] == ':') kib = std::atof(line + length + 1);
  std::fclose(f);
  return kib / 1024.0;
}

struct TFigure {
  double Ms = 0;
  double PeakMiB = 0;
};

// The step's time, and the peak resident memory it added over what was in use before it.
template <class Step>
TFigure Measure(Step step) {
  malloc_trim(0);
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  const double before = ProcStatusMiB("VmRSS");
  const auto start = Clock::now();
  step();
  TFigure figure;
  figure.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figure.PeakMiB = ProcStatusMiB("VmHWM") - before;
  return figure;
}

// Account i; one in ten (i % 10 == 1) has the number of the account before it.
std::unique_ptr<receiver::THVXReceiverAccount> BenchAccount(int i) {
  auto a = std::make_unique<receiver::THVXReceiverAccount>();
  a->SetAccountID(i + 1);
  a->ItemID = i + 1;
  const int n = i % 10 == 1 ? i - 1 : i;
  const std::string number = {char(0x10 + (n >> 16)), char(n >> 8), char(n), char(0)};
  foundation::TMemoryStream no(number);
  a->SetAccountNo(&no);
  const std::string mac = {char(0x00), char(0x1B), char(i >> 24), char(i >> 16), char(i >> 8), char(i)};
  foundation::TMemoryStream macStream(mac);
  a->SetAccountMACAddress(&macStream);
  std::string module("MDX854G");
  module.resize(16, '\0');
  foundation::TMemoryStream moduleInfo(module);
  a->SetAccountModuleInfo(&moduleInfo);
  std::string panel("HX-64");
  panel.resize(16, '\0');
  foundation::TMemoryStream panelInfo(panel);
  a->SetAccountPanelInfo(&panelInfo);
  a->SetAccountRegistrationType(tartIP);
  a->AccountStatus = static_cast<receiver::TAccountStatus>(i % 3);
  a->AccountProfile = static_cast<uint8_t>(i % 5);
  a->AccountRegistrationDate = 46000.0 + i / 1440.0;
  a->AccountLastPollingTime = 46000.5 + i / 1440.0;
  return a;
}

void Row(const char* What, const TFigure& F) { std::printf("  %-44s %10.1f ms %8.1f MiB peak\n", What, F.Ms, F.PeakMiB); }

void Run(int count) {
  platform::MainLoop loop;
  receiver::TLoopMainThread main(loop);
  receiver::TDMHalvionReceiver dm(main, quiet_driver::QuietDriver());
  if (dm.DataModuleCreate() != 0) return;
  dm.SetCurrentOperatorID(0);
  receiver::THVXReceiverAccountList& accounts = *dm.HVXReceiverAccountList();
  for (int i = 0; i < count; ++i) accounts.Add(BenchAccount(i));
  std::printf("accounts_window_bench: %d accounts, %d groups of two\n", count, (count + 8) / 10);

  std::unique_ptr<forms::TfrmAccounts> window;
  const TFigure build = Measure([&] { window = std::make_unique<forms::TfrmAccounts>(dm); });
  controls::TVirtualStringTree* tree = window->VstAccounts;
  const TFigure sort1 = Measure([&] { tree->SortTree(forms::acAccountNo, controls::TSortDirection::sdDescending); });
  const TFigure sort0 = Measure([&] { window->StatusHeaderClicked(); });
  accounts.Add(BenchAccount(count));
  receiver::THVXReceiverAccount* extra = accounts.GetItem(accounts.Count() - 1);
  const TFigure add = Measure([&] { window->AddVstAccount(extra); });
  window->resize(1280, 800);
  window->show();
  QCoreApplication::processEvents();
  QImage screen(tree->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  const TFigure paint = Measure([&] { tree->viewport()->render(&screen); });

  // Ceilings.
  size_t characters = 0;
  const TFigure texts = Measure([&] {
    for (int i = 0; i < accounts.Count(); ++i)
      for (int c = 0; c < forms::acColumnCount; ++c)
        characters += forms::AccountCellText(*accounts.GetItem(i), c).size();
  });
  receiver::THVXReceiverAccountGroupList groups;
  const TFigure grouping = Measure([&] {
    for (int i = 0; i < accounts.Count(); ++i) groups.AddAccount(accounts.GetItem(i));
  });
  groups.Clear();

  Row("build with grouping on (fill and sort)", build);
  Row("sort on column 1 (Account #)", sort1);
  Row("sort on column 0 (status)", sort0);
  Row("AddVstAccount of one more account", add);
  Row("paint one screen of rows", paint);
  Row("ceiling: every row's cell texts, plain loop", texts);
  Row("ceiling: group list AddAccount alone", grouping);
  if (characters == 0) std::printf("  (no text)\n");
  window.reset();
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
  if (counts.empty()) counts = {1000, 10000, 100000};
  for (int count : counts) Run(count);
  return 0;
}
