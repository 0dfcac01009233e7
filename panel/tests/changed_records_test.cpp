// The changed-record lists: finding and creating entries (module entries never match a
// record type), the selection summary, deep copies and the refused assignments.
#include "panel/changed_records/changed_records.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace panel {
namespace changed_records_test {

// Builds small trees of pages, record types and record entries, then checks lookups, selection
// totals and copying on them. Module supplies the module entries: the caller picks number and
// selection, while serial number, product and bus address are fixed so that later checks can
// recognise them. The caller owns the result until it is moved into a page.
std::unique_ptr<TSModuleRecordType> Module(int32_t RecordType, bool Selected) {
  auto module = std::make_unique<TSModuleRecordType>();
  module->RecordType = RecordType;
  module->Selected = Selected;
  module->SerialNo = "A5001234";
  module->ProductID = 41845;
  module->BusAddress = 7;
  return module;
}

TEST(ChangedRecords, FreshRecordNoIsSelectedUnchangedAndEmpty) {
  TSRecordNo entry;
  EXPECT_TRUE(entry.Selected);
  EXPECT_FALSE(entry.Changed);
  EXPECT_EQ(entry.Operation, TSOperation::opNone);
  // Starting at -1 keeps a fresh entry from passing for record 0.
  EXPECT_EQ(entry.RecordNo, -1);
  EXPECT_EQ(entry.GroupIDList().Count(), 0);
}

TEST(ChangedRecords, ModuleEntryNeverMatchesARecordType) {
  TSRecordTypeList page;
  page.Add(Module(7, true));
  TSRecordType other;
  // Points at a real but unrelated object, so a failed lookup that wrote null or the module's
  // address would be noticed.
  TSRecordType* const sentinel = &other;
  TSRecordType* found = sentinel;
  EXPECT_FALSE(page.RecordTypeExists(7, found));
  EXPECT_EQ(found, sentinel);  // left as it was

  // The module at index 0 also has number 7 but does not count as a match, so a new entry is
  // appended at index 1.
  TSRecordType* made = page.GetRecordType(7);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(page.Count(), 2);
  EXPECT_EQ(page.IndexOf(made), 1);
  EXPECT_EQ(made->Operation, TSOperation::opNone);
  EXPECT_EQ(page.GetRecordType(7), made);  // found the second time
  EXPECT_EQ(page.Count(), 2);
  EXPECT_TRUE(page.RecordTypeExists(7, found));
  EXPECT_EQ(found, made);
  EXPECT_EQ(page.GetTotalModuleRecordType(), 1);
}

// Comparing pointers shows that the second call returns the stored entry itself; the count of 1
// shows that nothing was appended.
TEST(ChangedRecords, GetRecordNoFindsOrAppendsOnce) {
  TSRecordType type;
  TSRecordNo* first = type.GetRecordNo(12);
  EXPECT_EQ(first->RecordNo, 12);
  EXPECT_EQ(type.GetRecordNo(12), first);
  EXPECT_EQ(type.RecordNoList().Count(), 1);
  TSRecordNo* none = nullptr;
  EXPECT_FALSE(type.RecordNoExists(13, none));
  EXPECT_EQ(none, nullptr);
}

// One unselected record or module is enough for false. With nothing to object, as on an empty page
// or in a type without records, the answer is true.
TEST(ChangedRecords, AllItemSelected) {
  struct Case {
    const char* name;
    std::function<void(TSRecordTypeList&)> fill;
    bool expected;
  };
  const Case cases[] = {
      {"empty", [](TSRecordTypeList&) {}, true},
      {"type without records", [](TSRecordTypeList& l) { l.GetRecordType(3); }, true},
      {"selected records", [](TSRecordTypeList& l) { l.GetRecordType(3)->GetRecordNo(1); }, true},
      {"unselected record",
       [](TSRecordTypeList& l) {
         l.GetRecordType(3)->GetRecordNo(1);
         // GetRecordType(3) finds the type made one line up, so records 1 and 2 share it and only
         // record 2 is unselected.
         l.GetRecordType(3)->GetRecordNo(2)->Selected = false;
       },
       false},
      {"unselected module", [](TSRecordTypeList& l) { l.Add(Module(0, false)); }, false},
      {"selected module", [](TSRecordTypeList& l) { l.Add(Module(0, true)); }, true},
  };
  for (const Case& c : cases) {
    // A fresh page for each case keeps entries of one fill out of the next.
    TSRecordTypeList page;
    c.fill(page);
    EXPECT_EQ(page.AllItemSelected(), c.expected) << c.name;
  }
  TSRecordTypeList modules;
  modules.Add(Module(1, true));
  modules.Add(Module(2, false));
  modules.Add(Module(3, false));
  EXPECT_EQ(modules.GetTotalModuleRecordType(), 3);
  EXPECT_EQ(modules.GetTotalModuleRecordTypeSelected(), 1);
}

// Fields at several levels get values unlike their defaults, so a field that Assign skipped would
// fail its check. The copy is changed last, to show that the source does not follow.
TEST(ChangedRecords, AssignMakesIndependentDeepCopies) {
  TSRecordTypeListGroup group;
  TSRecordTypeList* page = group.Add();
  EXPECT_EQ(page->PageID, 0u);
  page->PageID = 64;
  TSRecordType* type = page->GetRecordType(7);
  type->Operation = TSOperation::opReadWrite;
  TSRecordNo* record = type->GetRecordNo(3);
  record->Changed = true;
  record->Operation = TSOperation::opWrite;
  record->GroupIDList().Add(4);
  page->Add(Module(251658242, false));

  TSRecordTypeListGroup copy;
  copy.Add()->PageID = 999;  // cleared by the copy
  copy.Assign(group);
  ASSERT_EQ(copy.Count(), 1);
  TSRecordTypeList* copiedPage = copy.GetItems(0);
  EXPECT_EQ(copiedPage->PageID, 64u);
  ASSERT_EQ(copiedPage->Count(), 2);
  TSRecordType* copiedType = nullptr;
  ASSERT_TRUE(copiedPage->RecordTypeExists(7, copiedType));
  // The source type is still alive, so a different address means a separate object.
  EXPECT_NE(copiedType, type);
  EXPECT_EQ(copiedType->Operation, TSOperation::opReadWrite);
  TSRecordNo* copiedRecord = nullptr;
  ASSERT_TRUE(copiedType->RecordNoExists(3, copiedRecord));
  EXPECT_TRUE(copiedRecord->Changed);
  EXPECT_EQ(copiedRecord->Operation, TSOperation::opWrite);
  ASSERT_EQ(copiedRecord->GroupIDList().Count(), 1);
  EXPECT_EQ(copiedRecord->GroupIDList()[0], 4);
  // The copy has to keep the derived class as well as the order: a plain TSRecordType at index 1
  // would have lost the serial number, product and bus address.
  auto* copiedModule = dynamic_cast<TSModuleRecordType*>(copiedPage->GetItems(1));
  ASSERT_NE(copiedModule, nullptr);
  EXPECT_EQ(copiedModule->SerialNo, "A5001234");
  EXPECT_EQ(copiedModule->ProductID, 41845u);
  EXPECT_EQ(copiedModule->BusAddress, 7);
  EXPECT_FALSE(copiedModule->Selected);

  // With a shared record or group list, the source would now be unselected or count two group IDs
  // instead of one.
  copiedRecord->Selected = false;
  copiedRecord->GroupIDList().Add(5);
  EXPECT_TRUE(record->Selected);
  EXPECT_EQ(record->GroupIDList().Count(), 1);
}

TEST(ChangedRecords, AssignFromAnotherKindRaises) {
  TSRecordNo record;
  TSRecordType type;
  TSRecordTypeList page;
  TSRecordNoList records;
  EXPECT_THROW(record.Assign(type), foundation::EAssignError);
  EXPECT_THROW(type.Assign(record), foundation::EAssignError);
  EXPECT_THROW(page.Assign(records), foundation::EAssignError);
  try {
    // Caught by hand because the message is checked too: it names the source class first, then the
    // target.
    records.Assign(page);
    FAIL() << "no error";
  } catch (const foundation::EAssignError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TSRecordTypeList to a TSRecordNoList");
  }
  // A module entry takes only the common part from a panel record type.
  type.RecordType = 9;
  type.Operation = TSOperation::opRead;
  auto module = Module(1, false);
  // The module starts with number 1 and ends with 9 and opRead from the source, while its serial
  // number, which a TSRecordType cannot supply, stays.
  module->Assign(type);
  EXPECT_EQ(module->RecordType, 9);
  EXPECT_EQ(module->Operation, TSOperation::opRead);
  EXPECT_EQ(module->SerialNo, "A5001234");
}

}  // namespace changed_records_test
}  // namespace panel
