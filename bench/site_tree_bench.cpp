// The site manager's tree at the size of a large station: 100,000 accounts opened with
// GetAccount (AutoCreate) through a store handler that fills each as the data module does,
// FindAccount by number and by name for every account, SetSelectedAccount for 1,000 of them
// and 1,000 deletions. Beside them, in the same run and in alternating rounds: a bare
// QTreeView over a QStandardItemModel filled with the same 100,000 rows and painted once
// (offscreen), and std::unordered_map look-ups of the same keys. Medians of 5 rounds.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "comm/manager/communication_manager.h"
#include "foundation/ansi_text.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/main_thread.h"
#include "sites/manager/site_manager.h"

namespace {

constexpr int kAccounts = 100000;
constexpr int kSelections = 1000;
constexpr int kDeletions = 1000;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string NameOf(int No) { return "Account # " + std::to_string(No); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct TTreeRound {
  double Build, Records, FindNo, FindName, Select, Delete;  // ms; the finds per look-up in ns
};

TTreeRound RunTree(platform::MainLoop& loop) {
  receiver::TLoopMainThread main(loop);
  comm::TCommunicationManager manager;
  sites::TSiteManagerParams params;
  params.MainThread = &main;
  params.CommunicationManager = &manager;
  params.LibraryPath = "./";
  params.Times = {-36'000'000'000, -36'000'000'000};
  sites::TSiteManager sm(params);
  sm.DataModuleEvents.OnNewGroup = [](receiver::ISiteManager*, receiver::TAccountGroup&, bool& r) { r = true; };
  sm.DataModuleEvents.OnGetAccount = [](receiver::ISiteManager*, int32_t No, comm::TAccount* A, bool& r) {
    A->ItemNo = No;
    A->Name = NameOf(No);
    A->AccountNumber = std::to_string(No);
    r = false;  // as the data module: the account goes to the new accounts
  };
  sm.OnDeleteAccount = [](sites::TSiteManager*, comm::TAccount*, bool& r) { r = true; };
  TTreeRound out{};

  // What of the build is the account records themselves (each with its panel description).
  auto t = Clock::now();
  {
    std::vector<std::unique_ptr<comm::TAccount>> records;
    records.reserve(kAccounts);
    t = Clock::now();
    for (int i = 1; i <= kAccounts; ++i) records.push_back(std::make_unique<comm::TAccount>());
    out.Records = MsSince(t);
  }

  t = Clock::now();
  for (int i = 1; i <= kAccounts; ++i) sm.GetAccount(i, true);
  out.Build = MsSince(t);
  size_t hits = 0;
  t = Clock::now();
  for (int i = 1; i <= kAccounts; ++i) hits += sm.FindAccount(i) != nullptr;
  out.FindNo = MsSince(t) * 1e6 / kAccounts;
  std::vector<std::string> names;
  names.reserve(kAccounts);
  for (int i = 1; i <= kAccounts; ++i) names.push_back(NameOf(i));
  t = Clock::now();
  for (const std::string& name : names) hits += sm.FindAccount(name) != nullptr;
  out.FindName = MsSince(t) * 1e6 / kAccounts;

  t = Clock::now();
  for (int i = 0; i < kSelections; ++i) sm.SetSelectedAccount(sm.FindAccount(1 + i * (kAccounts / kSelections)));
  out.Select = MsSince(t);

  t = Clock::now();
  for (int i = 0; i < kDeletions; ++i) sm.DeleteAccount(sm.FindAccount(50 + i * (kAccounts / kDeletions)));
  out.Delete = MsSince(t);
  if (hits != 2 * static_cast<size_t>(kAccounts)) std::printf("  (missed look-ups: %zu)\n", 2 * kAccounts - hits);
  return out;
}

struct TCeilingRound {
  double Fill, Paint, MapNo, MapName;  // ms; the map per look-up in ns
};

TCeilingRound RunCeiling() {
  TCeilingRound out{};
  auto t = Clock::now();
  QStandardItemModel model(0, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Name")});
  QStandardItem* group = new QStandardItem(QStringLiteral("New"));
  model.appendRow(group);
  for (int i = 1; i <= kAccounts; ++i)
    group->appendRow({new QStandardItem(QString::number(i)), new QStandardItem(QString::fromStdString(NameOf(i)))});
  QTreeView view;
  view.resize(800, 600);
  view.setModel(&model);
  view.expandAll();
  out.Fill = MsSince(t);
  view.show();
  QCoreApplication::processEvents();
  QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  t = Clock::now();
  view.viewport()->render(&image);
  out.Paint = MsSince(t);

  // The same keys in plain hash maps (upper-cased names, as the tree compares them).
  std::vector<std::unique_ptr<int>> objects;
  std::unordered_map<int32_t, int*> byNo;
  std::unordered_multimap<std::string, int*> byName;
  for (int i = 1; i <= kAccounts; ++i) {
    objects.push_back(std::make_unique<int>(i));
    byNo.emplace(i, objects.back().get());
    byName.emplace(foundation::Utf8UpperCase(NameOf(i)), objects.back().get());
  }
  std::vector<std::string> names;
  for (int i = 1; i <= kAccounts; ++i) names.push_back(NameOf(i));
  size_t hits = 0;
  t = Clock::now();
  for (int i = 1; i <= kAccounts; ++i) hits += byNo.find(i) != byNo.end();
  out.MapNo = MsSince(t) * 1e6 / kAccounts;
  t = Clock::now();
  for (const std::string& name : names) hits += byName.find(foundation::Utf8UpperCase(name)) != byName.end();
  out.MapName = MsSince(t) * 1e6 / kAccounts;
  if (hits != 2 * static_cast<size_t>(kAccounts)) std::printf("  (missed map look-ups)\n");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  comm::RegisterSiteClasses();
  platform::MainLoop loop;
  std::vector<double> build, records, findNo, findName, select, del, fill, paint, mapNo, mapName;
  for (int round = 0; round < kRounds; ++round) {
    // Alternating which goes first, so neither always meets a warm or a cold cache.
    TTreeRound tree{};
    TCeilingRound ceiling{};
    if (round % 2 == 0) {
      tree = RunTree(loop);
      ceiling = RunCeiling();
    } else {
      ceiling = RunCeiling();
      tree = RunTree(loop);
    }
    build.push_back(tree.Build);
    records.push_back(tree.Records);
    findNo.push_back(tree.FindNo);
    findName.push_back(tree.FindName);
    select.push_back(tree.Select);
    del.push_back(tree.Delete);
    fill.push_back(ceiling.Fill);
    paint.push_back(ceiling.Paint);
    mapNo.push_back(ceiling.MapNo);
    mapName.push_back(ceiling.MapName);
  }
  std::printf("site tree, %d accounts, medians of %d alternating rounds\n", kAccounts, kRounds);
  std::printf("  GetAccount (AutoCreate) x %d   %9.1f ms   (bare QTreeView fill: %.1f ms, paint once: %.1f ms)\n",
              kAccounts, Median(build), Median(fill), Median(paint));
  std::printf("    of which the account records alone (new TAccount x %d): %.1f ms\n", kAccounts, Median(records));
  std::printf("  FindAccount by number         %9.1f ns   (unordered_map: %.1f ns, ratio %.2f)\n", Median(findNo),
              Median(mapNo), Median(findNo) / Median(mapNo));
  std::printf("  FindAccount by name           %9.1f ns   (unordered_map: %.1f ns, ratio %.2f)\n", Median(findName),
              Median(mapName), Median(findName) / Median(mapName));
  std::printf("  SetSelectedAccount x %d      %9.1f ms\n", kSelections, Median(select));
  std::printf("  DeleteAccount x %d           %9.1f ms\n", kDeletions, Median(del));
  return 0;
}
