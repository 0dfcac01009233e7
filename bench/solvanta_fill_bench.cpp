// The Solvanta panel (product 173) on a record store holding every record (4,000 users, 384
// zones, 64 doors, 254 schedules, 256 user groups and the rest, every item used: a fresh
// panel's fill and a write of every list with every item changed create each group they read
// and write): FillThePanel, and a write of every
// programming list with every item changed (each list a caller's copy from the panel's
// programming-list fill, handed to the panel's set operation), in ms and in groups per second.
//
// Each figure beside the same groups done bare on a data stream manager in the same run, in
// alternating rounds (medians): the fill beside one GetRecord (dtFile) of every group of the
// store; the write beside one SetRecord (dtFile), with the bytes the write left, of every
// group of each record whose file image the write changed, on a store loaded from the same
// bytes as the panel's write starts from (so that the bare writes change what the panel's
// write changes; also shown on a store holding those bytes already). Target: within twice the
// bare figures. Also the write's time by list.
//
// solvanta_fill_bench [rounds] (5 by default, at least 3); solvanta_fill_bench fill (write)
// runs FillThePanel (the edits and the write of every list) alone for a few seconds, for a
// profiler; solvanta_fill_bench fill (write) N runs it N times after the set-up, in
// SteadyFills (SteadyWrites) alone, for an instruction count of steady passes
// (valgrind --tool=callgrind --toggle-collect='*SteadyWrites*'); solvanta_fill_bench bare-fill
// N does the same for the bare read after one pass outside them (SteadyBareReads), and
// bare-write N for N bare writes, each on a store loaded anew outside them (SteadyBareWrites).
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/panel_model_classes.h"
#include "pass_timing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace panel;
using panel::solvanta_testing::LoadStore;
using panel::solvanta_testing::RoundTripLists;
using panel::solvanta_testing::StoreBytes;
using panel::solvanta_testing::TRoundTripList;

namespace {

struct Group {
  uint32_t type, record, group;
  TDynArray file;
};

// Every group of a store with its file image.
std::vector<Group> Groups(TRecordTypeGroupList& Store) {
  std::vector<Group> groups;
  for (int t = 0; t < Store.Count(); ++t) {
    TRecordTypeList* type = Store.Items(t);
    for (int r = 0; r < type->Count(); ++r) {
      TDataStreamList* record = type->Items(r);
      for (int g = 0; g < record->Count(); ++g) {
        TDataStream* group = record->Items(g);
        const TEepromData& eeprom = *group->EepromData();
        const TDSMemoryStream& file = eeprom.FileData();
        const uint8_t* bytes = file.Memory();
        groups.push_back({static_cast<uint32_t>(type->RecordType), static_cast<uint32_t>(record->RecordNo),
                          static_cast<uint32_t>(group->GroupID),
                          bytes ? TDynArray(bytes, bytes + file.Size()) : TDynArray{}});
      }
    }
  }
  return groups;
}

TPanelPtr<TSolvanta> FreshPanel() { return CreatePanelObject<TSolvanta>(); }

// A bare manager holding the store Bytes.
std::unique_ptr<TDataStreamManager> BareStore(const std::string& Bytes, uint32_t ProductId) {
  auto bare = std::make_unique<TDataStreamManager>(nullptr);
  bare->ProductId = ProductId;
  foundation::TMemoryStream stream;
  stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  stream.SetPosition(0);
  bare->RTGList().LoadFromStream(stream);
  return bare;
}

// The panel's lists as callers' copies, every item of every list changed (Variant chooses
// the values).
std::vector<TRoundTripList> EditedLists(TSolvanta& Panel, int Variant) {
  std::vector<TRoundTripList> lists = RoundTripLists();
  for (TRoundTripList& list : lists) {
    list.Written = list.Fill(Panel);
    if (!list.Written) std::abort();
    for (int i = 0; list.ChangeItem(*list.Written, i, Variant); ++i) {
    }
  }
  return lists;
}

double Ms(double ns) { return ns / 1e6; }

// Passes write passes of every list (the edits alternating between two sets of values).
[[gnu::noinline]] void SteadyWrites(TSolvanta& Panel, std::vector<TRoundTripList>& Lists, int Passes) {
  for (int pass = 0; pass < Passes; ++pass)
    for (TRoundTripList& list : Lists) {
      for (int i = 0; list.ChangeItem(*list.Written, i, pass % 2); ++i) {
      }
      list.Write(Panel, *list.Written);
    }
}

[[gnu::noinline]] void SteadyFills(TSolvanta& Panel, int Fills) {
  for (int fill = 0; fill < Fills; ++fill) Panel.FillThePanel();
}

// The bare sides alone, Passes times: one GetRecord of every group, one SetRecord of every
// written group.
[[gnu::noinline]] void SteadyBareReads(TDataStreamManager& Bare, const std::vector<Group>& All, int Passes) {
  TDynArray da;
  for (int pass = 0; pass < Passes; ++pass)
    for (const Group& g : All)
      Bare.GetRecord(g.type, g.record, g.group, da, static_cast<uint32_t>(g.file.size()), 0, TDataType::dtFile);
}

[[gnu::noinline]] void SteadyBareWrites(TDataStreamManager& Bare, const std::vector<Group>& Written, int Passes) {
  for (int pass = 0; pass < Passes; ++pass)
    for (const Group& g : Written) Bare.SetRecord(g.type, g.record, g.group, g.file, TDataType::dtFile);
}

}  // namespace

int main(int argc, char** argv) {
  const bool fillOnly = argc > 1 && std::string(argv[1]) == "fill";
  const bool writeOnly = argc > 1 && std::string(argv[1]) == "write";
  const bool bareFillOnly = argc > 2 && std::string(argv[1]) == "bare-fill";
  const bool bareWriteOnly = argc > 2 && std::string(argv[1]) == "bare-write";
  const int rounds = argc > 1 && !fillOnly && !writeOnly && !bareFillOnly && !bareWriteOnly ? std::max(3, std::atoi(argv[1])) : 5;
  RegisterPanelModelClasses();
  RegisterVentrimaPanelClasses();
  RegisterSolvantaPanels();

  // The full store: a fresh panel's fill creates every group it reads, and a write of every
  // list with every item changed (every user, door, schedule ... used) every group they write.
  TPanelPtr<TSolvanta> panel = FreshPanel();
  panel->FillThePanel();
  {
    std::vector<TRoundTripList> lists = EditedLists(*panel, 1);
    for (TRoundTripList& list : lists) list.Write(*panel, *list.Written);
  }
  panel->FillThePanel();
  const std::string full = StoreBytes(*panel);
  const std::vector<Group> all = Groups(panel->DSMan()->RTGList());
  const int steadyPasses = (writeOnly || fillOnly) && argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
  if (writeOnly && steadyPasses > 0) {
    std::vector<TRoundTripList> lists = EditedLists(*panel, 0);
    SteadyWrites(*panel, lists, steadyPasses);
    return 0;
  }
  if (fillOnly && steadyPasses > 0) {
    SteadyFills(*panel, steadyPasses);
    return 0;
  }
  if (writeOnly) {
    std::vector<TRoundTripList> lists = EditedLists(*panel, 0);
    const double start = bench::NowNs();
    int passes = 0;
    while (bench::NowNs() - start < 3e9) {
      for (TRoundTripList& list : lists) {
        for (int i = 0; list.ChangeItem(*list.Written, i, passes % 2); ++i) {
        }
        list.Write(*panel, *list.Written);
      }
      ++passes;
    }
    std::printf("edits and write: %d passes, %.2f ms each\n", passes, Ms((bench::NowNs() - start) / passes));
    return 0;
  }
  if (fillOnly) {
    const double start = bench::NowNs();
    int fills = 0;
    while (bench::NowNs() - start < 3e9) {
      panel->FillThePanel();
      ++fills;
    }
    std::printf("FillThePanel: %d fills, %.2f ms each\n", fills, Ms((bench::NowNs() - start) / fills));
    return 0;
  }

  // The groups a write of every list changes, with the bytes it leaves.
  std::vector<Group> written;
  size_t changedRecords = 0;
  {
    TPanelPtr<TSolvanta> probe = FreshPanel();
    LoadStore(*probe, full);
    probe->FillThePanel();
    std::vector<TRoundTripList> lists = EditedLists(*probe, 0);
    for (TRoundTripList& list : lists) list.Write(*probe, *list.Written);
    // Every group of each record the write changed: the set operations write an item's
    // record whole.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, const TDynArray*> before;
    for (const Group& g : all) before[{g.type, g.record, g.group}] = &g.file;
    std::vector<Group> after = Groups(probe->DSMan()->RTGList());
    std::set<std::pair<uint32_t, uint32_t>> changed;
    for (const Group& g : after) {
      auto it = before.find({g.type, g.record, g.group});
      if (it == before.end() || *it->second != g.file) changed.insert({g.type, g.record});
    }
    changedRecords = changed.size();
    for (Group& g : after)
      if (changed.count({g.type, g.record})) written.push_back(std::move(g));
  }

  // The bare manager: the same store.
  const uint32_t productId = panel->DSMan()->ProductId;
  std::unique_ptr<TDataStreamManager> bareStore = BareStore(full, productId);
  TDataStreamManager& bare = *bareStore;
  if (bareFillOnly || bareWriteOnly) {
    const int passes = std::max(1, std::atoi(argv[2]));
    TDynArray da;
    if (bareFillOnly) {
      // One untimed pass first, as the panel's steady passes follow its set-up.
      for (const Group& g : all)
        bare.GetRecord(g.type, g.record, g.group, da, static_cast<uint32_t>(g.file.size()), 0, TDataType::dtFile);
      SteadyBareReads(bare, all, passes);
    } else {
      for (int pass = 0; pass < passes; ++pass) SteadyBareWrites(*BareStore(full, productId), written, 1);
    }
    return 0;
  }

  std::vector<double> fill, bareRead, write, bareWrite, bareHeld;
  std::map<std::string, double> perList;  // ns over every write pass
  int writePasses = 0;
  for (int round = 0; round < rounds; ++round) {
    auto fillPass = [&] { panel->FillThePanel(); };
    fill.push_back(bench::PassNs(fillPass));
    auto readPass = [&] {
      TDynArray da;
      for (const Group& g : all) bare.GetRecord(g.type, g.record, g.group, da, static_cast<uint32_t>(g.file.size()), 0,
                                                TDataType::dtFile);
    };
    bareRead.push_back(bench::PassNs(readPass));

    // One write pass: the store and the panel as before the last write, the copies edited
    // (not timed), then the write of every list.
    double writeNs = 0;
    int writes = 0;
    const double start = bench::NowNs();
    do {
      TPanelPtr<TSolvanta> target = FreshPanel();
      LoadStore(*target, full);
      target->FillThePanel();
      std::vector<TRoundTripList> lists = EditedLists(*target, 0);
      for (TRoundTripList& list : lists) {
        const double t0 = bench::NowNs();
        list.Write(*target, *list.Written);
        const double ns = bench::NowNs() - t0;
        writeNs += ns;
        perList[list.Name] += ns;
      }
      ++writes;
      ++writePasses;
    } while (bench::NowNs() - start < 5e8 || writes < 2);
    write.push_back(writeNs / writes);
    // The bare write as the panel's: each pass on a store loaded from the same bytes (not timed).
    double bareNs = 0;
    int bareWrites = 0;
    const double bareStart = bench::NowNs();
    do {
      std::unique_ptr<TDataStreamManager> fresh = BareStore(full, productId);
      const double t0 = bench::NowNs();
      for (const Group& g : written) fresh->SetRecord(g.type, g.record, g.group, g.file, TDataType::dtFile);
      bareNs += bench::NowNs() - t0;
      ++bareWrites;
    } while (bench::NowNs() - bareStart < 5e8 || bareWrites < 2);
    bareWrite.push_back(bareNs / bareWrites);
    auto heldPass = [&] {
      for (const Group& g : written) bare.SetRecord(g.type, g.record, g.group, g.file, TDataType::dtFile);
    };
    bareHeld.push_back(bench::PassNs(heldPass));
  }

  const double f = bench::Median(fill), fb = bench::Median(bareRead);
  const double w = bench::Median(write), wb = bench::Median(bareWrite);
  std::printf("Solvanta store: %zu groups, %zu bytes; %d rounds (medians)\n", all.size(), full.size(), rounds);
  std::printf("FillThePanel:         %9.2f ms  %12.0f groups/s   bare GetRecord of every group %8.2f ms  %12.0f groups/s  "
              "(%.2f times)\n",
              Ms(f), all.size() / (f / 1e9), Ms(fb), all.size() / (fb / 1e9), f / fb);
  std::printf("write of every list:  %9.2f ms  %12.0f groups/s   bare SetRecord of the %zu groups of the %zu records "
              "it changed  %8.2f ms  %12.0f groups/s  (%.2f times)\n",
              Ms(w), written.size() / (w / 1e9), written.size(), changedRecords, Ms(wb), written.size() / (wb / 1e9),
              w / wb);
  std::printf("                      the same bare SetRecords on a store holding those bytes already %8.2f ms  (%.2f times)\n",
              Ms(bench::Median(bareHeld)), w / bench::Median(bareHeld));
  std::vector<std::pair<double, std::string>> slowest;
  for (const auto& [name, ns] : perList) slowest.emplace_back(ns / writePasses, name);
  std::sort(slowest.rbegin(), slowest.rend());
  std::printf("the write by list (mean ms):");
  for (size_t i = 0; i < slowest.size() && i < 8; ++i)
    std::printf(" %s %.2f%s", slowest[i].second.c_str(), Ms(slowest[i].first), i + 1 < 8 ? "," : "");
  std::printf("\n");
  return 0;
}
