// The wireless keypads, repeaters and sirens: the factory, the setters, the copies, the
// range-tested slots and flags, and the stored list against golden bytes.
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "netmsg/stream_errors.h"
#include "panel/modules/tests/holder_test_support.h"
#include "panel/modules/wq_modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace panel::wq_modules_test {

// Drives the wireless module holders on their own: single modules come from CreatePanelModule or
// the factory, and lists are filled through AddItem. Saved and LoadBytes are the two directions of
// the stream path, and Fixture supplies the stored bytes that both are compared with. The change
// mark stays up until it is cleared, so a test that sets values first calls SetChanged(false)
// before it checks that a later call leaves no mark. Stored lists are loaded from fixture bytes,
// not from what the same test has just saved.
constexpr const char* kZeroGuid = "{00000000-0000-0000-0000-000000000000}";
// A non-zero GUID: setting it as text is what puts a module in use, and each block differs, so a
// swapped or shortened block would show in the text read back.
constexpr const char* kKeypadGuid = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";

// Reads a stored file whole. The folder comes from HRVS_TEST_DATA, or is the working directory if
// that is unset. A file that can't be opened records a failure and gives an empty string, because
// ASSERT_TRUE can't be used in a function that returns a value; the calling test therefore runs
// on.
std::string Fixture(const std::string& Name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  // Binary mode keeps the bytes as stored; text mode would translate line ends on Windows and
  // spoil the byte comparisons.
  std::ifstream in(std::string(dir ? dir : ".") + "/module_holders_fuzz/" + Name, std::ios::binary);
  EXPECT_TRUE(in.good()) << Name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The write leaves the position at the end of the stream, so it has to go back to 0 before the
// load; otherwise the list would start reading after its own data.
void LoadBytes(TWQWirelessModuleList& List, const std::string& Bytes) {
  foundation::TMemoryStream ms;
  ms.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  ms.SetPosition(0);
  List.LoadFromStream(ms);
}

// Copies the view into a string of its own, since the stream that holds the bytes ends with this
// function.
std::string Saved(const TWQWirelessModuleList& List) {
  foundation::TMemoryStream ms;
  List.SaveToStream(ms);
  return std::string(ms.View());
}

// AddNewItem takes no class, so the list's class reference has to be set before each call; that is
// how one list gets mixed kinds. The pointer is borrowed from the list and not freed by the tests.
// It would be null if the list had made another class, and callers use it without a check.
template <class T>
T* AddItem(TWQWirelessModuleList& List) {
  List.SetClassRef(&T::StaticClassInfo());
  return dynamic_cast<T*>(List.AddNewItem());
}

// Product 26 is the case where the panel decides: 42276 and 44628 give the plain repeater with 32
// zones, 8 keypads and 16 PGMs, 45412 gives the WQ1550 one with 64, 4 and 8, and 173 gives none.
// Keypads (25, 54) and the siren (73) are made even for panel 0, where the table asks for it. A
// known product under family 0xA4 still gives null.
TEST(WQModules, FactoryPicksByProductAndPanel) {
  struct Case {
    uint8_t Family, Product;
    uint32_t PanelID;
    const char* ClassName;
    // Zero for kinds that are not repeaters and for rows that expect no module.
    uint32_t Zones, Keypads, PGMs;
  };
  const Case cases[] = {
      {0xA5, 25, 0, "TWQWirelessKeypad", 0, 0, 0},
      {0xA5, 54, 42276, "TWQWirelessKeypad", 0, 0, 0},
      {0xA5, 26, 42276, "TWQWirelessRepeater", 32, 8, 16},
      {0xA5, 26, 44628, "TWQWirelessRepeater", 32, 8, 16},
      {0xA5, 26, 45412, "TWQ1550WirelessRepeater", 64, 4, 8},
      {0xA5, 26, 173, nullptr, 0, 0, 0},
      {0xA5, 73, 0, "TWQWirelessSiren", 0, 0, 0},
      {0xA5, 27, 42276, nullptr, 0, 0, 0},
      {0xA4, 25, 42276, nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Product) + " on " + std::to_string(c.PanelID));
    TModulePtr module = TWQModule::CreateWQModule(c.Family, c.Product, c.PanelID, 0, 0);
    // A row without a class name ends here, before the module is dereferenced below.
    if (!c.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), c.ClassName);
    holder_test_support::ExpectRepeaterCounts(*module, c.Zones, c.Keypads, c.PGMs);
  }
}

TEST(WQModules, FillAndUpdateOnlyRaiseTheirEvents) {
  auto siren = CreatePanelModule<TWQWirelessSiren>();
  // With internal mapping switched on, FillModule still raises only OnFillModule; the zero count
  // for OnModuleFilled below depends on this being tested in that state.
  siren->UseInternalMapping = true;
  int filled = 0, updated = 0, moduleFilled = 0;
  siren->OnFillModule = [&](TPanelModule*) { ++filled; };
  siren->OnUpdateModule = [&](TPanelModule*) { ++updated; };
  siren->OnModuleFilled = [&](TPanelModule*) { ++moduleFilled; };
  siren->FillModule();
  siren->UpdateModule();
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(moduleFilled, 0);
}

TEST(WQModules, CountsAndTheGuidTextFollowTheirRules) {
  auto keypad = CreatePanelModule<TWQWirelessKeypad>();
  // Hold-Q slots count from 1, so the four slots hold 11, 12, 13 and 14.
  for (int n = 1; n <= 4; ++n) keypad->SetHoldQZones(n, static_cast<uint8_t>(10 + n));
  keypad->SetChanged(false);
  // Asking for 6 slots leaves the count at 4 and the stored values as they were.
  keypad->SetNbrHoldQ(6);
  EXPECT_EQ(keypad->NbrHoldQ(), 4u);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(keypad->GetHoldQZones(n), 10 + n);

  auto repeater = CreatePanelModule<TWQWirelessRepeater>();
  // Supervision starts switched on for repeaters and sirens, so a module without it has to be told
  // so.
  EXPECT_TRUE(repeater->RepeaterSupervision());
  EXPECT_TRUE(CreatePanelModule<TWQWirelessSiren>()->SirenSupervision());
  repeater->SetWirelessZoneMessage(3, 9);
  repeater->SetChanged(false);
  // 32 is the count the repeater already has, so the flag set at index 3 survives.
  repeater->SetNbrZones(32);
  EXPECT_EQ(repeater->GetWirelessZoneMessage(3), 9);
  // A different count drops the flags: index 3 held 9 and now reads 0 like the other 63. The count
  // setter leaves no change mark in either case.
  repeater->SetNbrZones(64);
  EXPECT_EQ(repeater->NbrZones(), 64u);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(repeater->GetWirelessZoneMessage(k), 0);
  EXPECT_FALSE(repeater->Changed());

  auto siren = CreatePanelModule<TWQWirelessSiren>();
  EXPECT_EQ(siren->ModuleStrGUID(), kZeroGuid);
  // The text setter also drives Used: a real GUID switches it on, and the empty text below puts
  // back the zero GUID and switches it off.
  siren->SetModuleStrGUID(kKeypadGuid);
  EXPECT_TRUE(siren->Used());
  EXPECT_TRUE(siren->IsModuleUsed());
  siren->SetModuleStrGUID("");
  EXPECT_EQ(siren->ModuleStrGUID(), kZeroGuid);
  EXPECT_FALSE(siren->Used());
  EXPECT_FALSE(siren->IsModuleUsed());
  // Text that can't be converted throws before anything is stored, so the GUID text from the call
  // before remains.
  EXPECT_THROW(siren->SetModuleStrGUID("not a guid"), foundation::EConvertError);
  EXPECT_EQ(siren->ModuleStrGUID(), kZeroGuid);

  // The GUID setter keeps the text in step, without a change mark and without Used.
  auto other = CreatePanelModule<TWQWirelessSiren>();
  // Only D1 is set and the braces zero the rest, so the expected text shows where D1 goes: the
  // first block, in eight upper-case hex digits. Used stays false while IsModuleUsed turns true,
  // so the two answers can differ after this setter.
  platform::Guid guid{};
  guid.D1 = 0xABCDEF01;
  other->SetModuleGUID(guid);
  EXPECT_EQ(other->ModuleStrGUID(), "{ABCDEF01-0000-0000-0000-000000000000}");
  EXPECT_FALSE(other->Changed());
  EXPECT_FALSE(other->Used());
  EXPECT_TRUE(other->IsModuleUsed());

  // The offline flag carries no change mark.
  other->SetIsOfflineModule(true);
  EXPECT_FALSE(other->Changed());
}

// The number is the place in the whole list, counted from 1 and not per kind. After two sirens and
// a repeater the keypad gets 4, and the second repeater gets 5, not 2.
TEST(WQModules, ListNumbersNewWirelessModulesByPlace) {
  TWQWirelessModuleList list;
  AddItem<TWQWirelessSiren>(list);
  AddItem<TWQWirelessSiren>(list);
  AddItem<TWQWirelessRepeater>(list);
  EXPECT_EQ(AddItem<TWQWirelessKeypad>(list)->WQModuleID(), 4u);
  EXPECT_EQ(AddItem<TWQWirelessRepeater>(list)->WQModuleID(), 5u);
}

TEST(WQModules, AssignCopiesTheKindsSettingsOnly) {
  auto source = CreatePanelModule<TWQWirelessKeypad>();
  source->SetKeypadLabel(u"Hall");
  source->SetSupervision(true);
  source->SetWirelessSignalStrength(9);
  const uint8_t zones[] = {3, 0, 7, 9};
  for (int n = 1; n <= 4; ++n) source->SetHoldQZones(n, zones[n - 1]);
  // The module number and the GUID are given values here so that their absence in the target means
  // something: Assign leaves the target's own identity alone, and Used stays off with it.
  source->SetWQModuleID(6);
  source->SetModuleStrGUID(kKeypadGuid);
  auto target = CreatePanelModule<TWQWirelessKeypad>();
  target->Assign(*source);
  EXPECT_EQ(target->KeypadLabel(), u"Hall");
  EXPECT_TRUE(target->Supervision());
  EXPECT_EQ(target->WirelessSignalStrength(), 9u);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(target->GetHoldQZones(n), zones[n - 1]);
  EXPECT_EQ(target->WQModuleID(), 0u);
  EXPECT_EQ(target->ModuleStrGUID(), kZeroGuid);
  EXPECT_FALSE(target->Used());

  // A repeater takes the counts and flags of a WQ1550 repeater.
  auto big = CreatePanelModule<TWQ1550WirelessRepeater>();
  // Index 63 is the last zone flag of a 64-zone repeater and lies beyond the 32 zones a plain one
  // starts with. Reading 4 there after the copy therefore needs the count to come across along
  // with the flags.
  big->SetWirelessZoneMessage(63, 4);
  big->SetWirelessKeypadMessage(3, 2);
  auto small = CreatePanelModule<TWQWirelessRepeater>();
  small->Assign(*big);
  EXPECT_EQ(small->NbrZones(), 64u);
  EXPECT_EQ(small->NbrKeypad(), 4u);
  EXPECT_EQ(small->NbrPGM(), 8u);
  EXPECT_EQ(small->GetWirelessZoneMessage(63), 4);
  EXPECT_EQ(small->GetWirelessKeypadMessage(3), 2);
}

// Slots and flags outside their arrays read 0 and a write there changes nothing; a list
// synchronises from a shorter one over the common part.
TEST(WQModules, SlotsAndFlagsOutsideTheirArraysReadZero) {
  // Fresh modules hold hold-Q slots 1 to 4, zone flags 0 to 31 and keypad flags 0 to 7; the cases
  // below sit just outside those ranges.
  auto keypad = CreatePanelModule<TWQWirelessKeypad>();
  auto repeater = CreatePanelModule<TWQWirelessRepeater>();
  // Pairs a write with the read of the same index. The closures refer to the two modules above and
  // Module is borrowed from them, so both must outlive the table.
  struct Case {
    const char* What;
    std::function<void()> Write;
    std::function<int()> Read;
    TPanelModule* Module;
  };
  const Case cases[] = {
      {"hold-Q slot 0", [&] { keypad->SetHoldQZones(0, 5); }, [&] { return keypad->GetHoldQZones(0); }, keypad.get()},
      {"hold-Q slot 5", [&] { keypad->SetHoldQZones(5, 5); }, [&] { return keypad->GetHoldQZones(5); }, keypad.get()},
      {"zone flag 32", [&] { repeater->SetWirelessZoneMessage(32, 5); },
       [&] { return repeater->GetWirelessZoneMessage(32); }, repeater.get()},
      {"keypad flag 8", [&] { repeater->SetWirelessKeypadMessage(8, 5); },
       [&] { return repeater->GetWirelessKeypadMessage(8); }, repeater.get()},
      {"PGM flag -1", [&] { repeater->SetWirelessPGMMessage(-1, 5); },
       [&] { return repeater->GetWirelessPGMMessage(-1); }, repeater.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The write comes first, so a 0 read back shows that the 5 was dropped and not kept somewhere.
    // Cases share a module, and a mark left by one would also fail those after it.
    c.Write();
    EXPECT_EQ(c.Read(), 0);
    EXPECT_FALSE(c.Module->Changed());
  }

  TWQWirelessModuleList shorter;
  AddItem<TWQWirelessSiren>(shorter)->SetSirenLabel(u"Yard");
  TWQWirelessModuleList list;
  AddItem<TWQWirelessSiren>(list);
  AddItem<TWQWirelessSiren>(list);
  // Item 0 takes the label from the shorter list; item 1 has no partner there and is kept, not
  // removed.
  list.SyncList(&shorter);
  EXPECT_EQ(dynamic_cast<TWQWirelessSiren*>(list.GetItem(0))->SirenLabel(), u"Yard");
  EXPECT_EQ(list.Count(), 2);
}

TEST(WQModules, SavedListMatchesTheGoldenAndLoadsBack) {
  TWQWirelessModuleList list;
  auto* keypad = AddItem<TWQWirelessKeypad>(list);
  const uint8_t zones[] = {3, 0, 7, 9};
  // Slot 2 gets 0 on purpose among set slots, so empty slots in the middle are part of the stored
  // form too.
  for (int n = 1; n <= 4; ++n) keypad->SetHoldQZones(n, zones[n - 1]);
  keypad->SetKeypadLabel(u"Hall");
  keypad->SetSupervision(true);
  keypad->SetWirelessSignalStrength(7);
  keypad->SetModuleStrGUID(kKeypadGuid);
  auto* repeater = AddItem<TWQWirelessRepeater>(list);
  repeater->SetRepeaterLabel(u"Garage");
  // The flags chosen include the last index of each kind: 31 of 32 zones, 7 of 8 keypads and 15 of
  // 16 PGMs.
  repeater->SetWirelessZoneMessage(0, 1);
  repeater->SetWirelessZoneMessage(31, 5);
  repeater->SetWirelessKeypadMessage(7, 2);
  repeater->SetWirelessPGMMessage(15, 3);
  auto* siren = AddItem<TWQWirelessSiren>(list);
  siren->SetSirenLabel(u"Yard");
  // Turns off a setting that starts on, so the value checked after loading can't be just the start
  // value.
  siren->SetSirenSupervision(false);
  siren->SetIsOfflineModule(true);

  const std::string golden = Fixture("wireless_list.bin");
  // Compares the writer with fixed bytes. A change to field order, names or widths fails here even
  // if the reader was changed to match.
  EXPECT_EQ(Saved(list), golden);

  TWQWirelessModuleList loaded;
  // Loads the golden bytes, not the list saved above, so the reader is tested apart from the
  // writer.
  LoadBytes(loaded, golden);
  ASSERT_EQ(loaded.Count(), 3);
  const auto* k = dynamic_cast<const TWQWirelessKeypad*>(loaded.GetItem(0));
  const auto* r = dynamic_cast<const TWQWirelessRepeater*>(loaded.GetItem(1));
  const auto* s = dynamic_cast<const TWQWirelessSiren*>(loaded.GetItem(2));
  // Stops if a cast gave null, because the checks below dereference all three.
  ASSERT_TRUE(k && r && s);
  EXPECT_EQ(k->ClassName(), "TWQWirelessKeypad");
  EXPECT_EQ(r->ClassName(), "TWQWirelessRepeater");
  EXPECT_EQ(k->KeypadLabel(), u"Hall");
  EXPECT_TRUE(k->Supervision());
  EXPECT_EQ(k->WirelessSignalStrength(), 7u);
  EXPECT_EQ(k->ModuleStrGUID(), kKeypadGuid);
  EXPECT_TRUE(k->Used());
  // Module numbers after a load follow the place again: 1, 2 and 3 for keypad, repeater and siren.
  EXPECT_EQ(k->WQModuleID(), 1u);
  EXPECT_EQ(r->RepeaterLabel(), u"Garage");
  EXPECT_EQ(r->WQModuleID(), 2u);
  EXPECT_EQ(r->NbrZones(), 32u);
  EXPECT_EQ(s->SirenLabel(), u"Yard");
  EXPECT_FALSE(s->SirenSupervision());
  EXPECT_TRUE(s->IsOfflineModule());
  EXPECT_EQ(s->WQModuleID(), 3u);
  // Saving what was loaded has to give the same bytes, so a load and save without edits leaves a
  // stored list unchanged.
  EXPECT_EQ(Saved(loaded), golden);

  TWQWirelessModuleList wq1550;
  LoadBytes(wq1550, Fixture("wq1550_repeater.bin"));
  ASSERT_EQ(wq1550.Count(), 1);
  // The load makes the more specific repeater class. It is still a TWQWirelessRepeater, which is
  // why the cast below works and reads its 64 zones.
  EXPECT_EQ(wq1550.GetItem(0)->ClassName(), "TWQ1550WirelessRepeater");
  EXPECT_EQ(dynamic_cast<TWQWirelessRepeater*>(wq1550.GetItem(0))->NbrZones(), 64u);
}

// A stored count makes no flags: only the flags set are held.
TEST(WQModules, StoredFlagCountsAllocateNothingAhead) {
  const std::string stored = Fixture("repeater_huge_counts.bin");
  TWQWirelessModuleList list;
  LoadBytes(list, stored);
  ASSERT_EQ(list.Count(), 1);
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(list.GetItem(0));
  ASSERT_NE(repeater, nullptr);
  // The three counts are kept as stored, up to the largest 32-bit value. Setting aside one flag
  // per counted zone would need over four thousand million entries.
  EXPECT_EQ(repeater->NbrZones(), 4294967295u);
  EXPECT_EQ(repeater->NbrKeypad(), 0x7FFFFFFFu);
  EXPECT_EQ(repeater->NbrPGM(), 100000u);
  // The last index within the zone count, 4294967295 - 1. It is too large for a 32-bit signed
  // integer, so the index has to be 64 bits wide; an unset flag reads 0.
  EXPECT_EQ(repeater->GetWirelessZoneMessage(4294967294LL), 0);
  // With 100000 PGMs, 99999 is the last index that takes a value and 100000 is the first one
  // outside.
  repeater->SetWirelessPGMMessage(99999, 6);
  EXPECT_EQ(repeater->GetWirelessPGMMessage(99999), 6);
  EXPECT_EQ(repeater->GetWirelessPGMMessage(100000), 0);
  // The save comes after the flag write above and still has to match the file byte for byte, with
  // the large counts going out as they came in.
  EXPECT_EQ(Saved(list), stored);
}

// Only wireless module classes are made: any other name ends the load with the reader's
// error naming it, and the items read before stay.
TEST(WQModules, StoredListNamingAnotherClassStopsWithTheReadersError) {
  struct Case {
    const char* File;
    const char* ClassName;
  };
  // The first name is that of a known module class outside the wireless kinds, the second has no
  // class at all; both have to end the same way.
  for (const Case& c : {Case{"wireless_list_foreign.bin", "TWQModule"},
                        Case{"wireless_list_unregistered.bin", "TNoSuchModule"}}) {
    SCOPED_TRACE(c.File);
    TWQWirelessModuleList list;
    try {
      LoadBytes(list, Fixture(c.File));
      // Reached only if the load did not throw, which is itself a failure.
      ADD_FAILURE() << "loaded";
    } catch (const netmsg::EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.ClassName), std::string::npos) << e.what();
    }
    // The throw does not roll the list back: the keypad read before the refused item is still
    // there, so a caller that catches the error holds a partly loaded list.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->ClassName(), "TWQWirelessKeypad");
  }

  TWQWirelessModuleList wrong;
  AddItem<TWQWirelessSiren>(wrong);
  // This load ends without an exception but with an empty list. The siren added before is gone, so
  // loading replaces the contents and does not append.
  LoadBytes(wrong, Fixture("wireless_list_wrong_list.bin"));
  EXPECT_EQ(wrong.Count(), 0);
}

}  // namespace panel::wq_modules_test
