/*
 * Exercises halvion objects, the lists that hold them and their streaming. A change travels from
 * the item through the hook its list installed to the list's handler, and from the list to the
 * owner given at its construction. NewItem supplies the items and RecordingOwner stands at the end
 * of that path to log what arrives. The stream tests compare exact bytes, so the order and
 * defaults of the streamed properties are fixed by them.
 */
#include "netmsg/object_model/halvion_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/errors.h"
#include "foundation/streams.h"

namespace foundation {
namespace halvion_object_test {

// An owner that records what it is told, as a panel would.
class RecordingOwner : public IHvxIntfBase {
 public:
  int32_t _AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, so the owner can live on the stack; it is declared before the
  // lists that point to it and so outlives them.
  int32_t _Release() override { return --refs; }
  // Logs repeated values too, so the tests can count notifications and not just see the last one.
  void SetChanged(bool Value) override { told.push_back(Value); }
  int32_t refs = 0;
  std::vector<bool> told;
};

// The items are TCustomHalvionObject, which is what the static_casts of GetItem results in the
// tests rely on.
std::unique_ptr<netmsg::TPersistent> NewItem() { return std::make_unique<TCustomHalvionObject>(); }

TEST(HalvionObject, NewObjectDefaults) {
  THalvionObject object;
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(object.strGuid().size(), 38u);
  EXPECT_EQ(object.strGuid().front(), '{');
  EXPECT_EQ(object.No, 0u);
  EXPECT_EQ(object.ItemIndex, 0u);
  EXPECT_FALSE(object.Changed());
  EXPECT_TRUE(object.UserHasAccess);
  THalvionObject other;
  EXPECT_NE(object.Guid(), other.Guid());
  std::string before = object.strGuid();
  EXPECT_THROW(object.SetStrGuid("not a guid"), EConvertError);
  // The rejected text stays in place despite the exception, so text and Guid do not match until a
  // valid text is set.
  EXPECT_EQ(object.strGuid(), "not a guid");
  object.SetStrGuid(other.strGuid());
  EXPECT_EQ(object.Guid(), other.Guid());
}

TEST(HalvionObjectList, NumbersHooksAndFindsItems) {
  THalvionObjectList list;
  for (int k = 0; k < 3; ++k) list.Add(NewItem());
  for (int k = 0; k < 3; ++k) {
    // No counts from 1 while ItemIndex counts from 0.
    EXPECT_EQ(list.GetItem(k)->No, static_cast<uint32_t>(k + 1));
    EXPECT_EQ(list.GetItem(k)->ItemIndex, static_cast<uint32_t>(k));
    EXPECT_EQ(list.GetItem(k)->Owner(), static_cast<IHvxIntfBase*>(&list));
  }
  // Each of the three items holds one reference on the list as its owner.
  EXPECT_EQ(list.RefCount(), 3);
  EXPECT_EQ(list.GetItemsWithNo(2), list.GetItem(1));
  EXPECT_EQ(list.GetItemsWithNo(7), nullptr);
  THalvionObject* third = list.GetItem(2);
  // RemoveObject returns the index the item had, or -1 for an object that is not in the list.
  EXPECT_EQ(list.RemoveObject(list.GetItem(0)), 0);
  EXPECT_EQ(list.GetItemsWithNo(3), third);  // found by the scan, numbers are kept
  // The third item moved from index 2 to index 1 but still has No 3, so a number cannot be turned
  // into an index by subtracting 1.
  EXPECT_EQ(list.GetObjetIndexFromGUID(third->Guid()), 1);
  THalvionObject stranger;
  EXPECT_EQ(list.RemoveObject(&stranger), -1);
}

TEST(HalvionObjectList, ChangesPropagateToEveryOwner) {
  RecordingOwner panel;
  THalvionObjectList list(&panel);
  list.Add(NewItem());
  auto* item = list.GetItem(0);
  std::vector<std::string> fired;
  item->SetOnChanged(item->OnChanged());  // still the list's hook
  item->OnChangedEventNotifier = [&](netmsg::TPersistent*) { fired.push_back("item notifier"); };
  list.OnObjectChangedInList = [&](netmsg::TPersistent* sender) {
    EXPECT_EQ(sender, item);
    fired.push_back("list handler");
  };
  item->SetChanged(true);
  EXPECT_TRUE(item->Changed());
  EXPECT_TRUE(list.Changed());
  EXPECT_EQ(panel.told, (std::vector<bool>{true}));  // the list's flag was already true
  // The list's handler runs before the item's own notifier.
  EXPECT_EQ(fired, (std::vector<std::string>{"list handler", "item notifier"}));

  fired.clear();
  panel.told.clear();
  item->SetChanged(false);  // tells the owner, never fires the notifier
  EXPECT_EQ(fired, (std::vector<std::string>{"list handler"}));
  // The panel hears true although the item went to false: the list reports that something
  // happened, not the item's new value.
  EXPECT_EQ(panel.told, (std::vector<bool>{true}));

  // The handler expects the first item as sender, which the second item added next would break.
  list.OnObjectChangedInList = nullptr;
  list.Add(NewItem());
  panel.told.clear();
  list.ResetChanged();
  EXPECT_FALSE(list.Changed());
  EXPECT_FALSE(list.GetItem(0)->Changed());
  EXPECT_FALSE(list.GetItem(1)->Changed());
  // Clearing two items sends two notifications, both true; the empty list below sends none.
  EXPECT_EQ(panel.told, (std::vector<bool>{true, true}));  // once per item
  THalvionObjectList empty(&panel);
  panel.told.clear();
  empty.ResetChanged();
  EXPECT_TRUE(panel.told.empty());
}

TEST(CustomHalvionObject, UsedAndActive) {
  THalvionObjectList list;
  list.Add(NewItem());
  auto* item = static_cast<TCustomHalvionObject*>(list.GetItem(0));
  int added = 0, deleted = 0;
  list.OnAddObject = [&](THalvionObject*) { ++added; };
  list.OnDeletedObject = [&](THalvionObject*) { ++deleted; };
  item->SetUsed(true);
  EXPECT_EQ(added, 1);
  EXPECT_TRUE(item->Changed());
  // Turning an item used also turns it active, whereas turning it inactive further down leaves it
  // used.
  EXPECT_TRUE(item->Active());
  item->SetUsed(true);
  // Setting the value it already has fires no second OnAddObject.
  EXPECT_EQ(added, 1);
  item->SetActive(false);
  EXPECT_TRUE(item->Used());
  item->SetUsed(false);
  EXPECT_EQ(deleted, 1);
  // Clears the flag so that the next checks see only the effect of SetLabelObject: the same text
  // leaves it false, a new text sets it.
  item->SetChanged(false);
  item->SetLabelObject(item->LabelObject());
  EXPECT_FALSE(item->Changed());
  item->SetLabelObject(AnsiString(std::string(300, 'x')));
  EXPECT_TRUE(item->Changed());
  // A label holds at most 255 characters; the remaining 45 of the 300 are cut off.
  EXPECT_EQ(item->LabelObject().size(), 255u);
}

TEST(HalvionObject, AssignCopiesFieldsWithoutHandlers) {
  TCustomHalvionObject source;
  source.No = 9;
  source.SetLabelObject(AnsiString("Zone 1"));
  source.SetUsed(true);
  source.RecordIndex = 4;
  TCustomHalvionObject target;
  std::string oldText = target.strGuid();
  int added = 0;
  target.OnAdd = [&](THalvionObject*) { ++added; };
  target.Assign(source);
  EXPECT_EQ(target.Guid(), source.Guid());
  // Assign copies the Guid but leaves the target's text form, so the two differ afterwards.
  EXPECT_EQ(target.strGuid(), oldText);
  EXPECT_EQ(target.No, 9u);
  EXPECT_EQ(target.LabelObject(), AnsiString("Zone 1"));
  EXPECT_EQ(target.RecordIndex, 4u);
  // The target's own OnAdd fires once, as Assign turns the unused target used.
  EXPECT_EQ(added, 1);
  EXPECT_FALSE(target.IsDifferent(&source));
  // Comparing with null counts as not different.
  EXPECT_FALSE(target.IsDifferent(nullptr));
  THalvionObjectList list;
  EXPECT_THROW(target.Assign(list), EAssignError);
}

TEST(HalvionObjectList, AssignGivesFreshNumberedDefaults) {
  THalvionObjectList source;
  source.CreateItems(&TCustomHalvionObject::StaticClassInfo(), 2);
  static_cast<TCustomHalvionObject*>(source.GetItem(1))->SetLabelObject(AnsiString("x"));
  source.RemoveObject(source.GetItem(0));
  // This item gets No 3 although it is the second in the list, because removing an item does not
  // free its number.
  source.Add(NewItem());
  THalvionObjectList target;
  target.Assign(source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.GetItem(0)->No, 1u);
  EXPECT_EQ(target.GetItem(1)->No, 2u);
  // The source's first item carries the label "x"; the target gets new items of the same class and
  // number, not copies of the contents.
  EXPECT_TRUE(static_cast<TCustomHalvionObject*>(target.GetItem(0))->LabelObject().empty());
  EXPECT_FALSE(target.Changed());
  EXPECT_FALSE(target.GetItem(0)->Changed());
  EXPECT_EQ(target.ClassRef(), &TCustomHalvionObject::StaticClassInfo());
  EXPECT_TRUE(target.IsDifferent(&source));  // source numbers are 2 and 3
  EXPECT_FALSE(target.IsDifferent(nullptr));
}

TEST(ObjectStream, PropertiesInDeclarationOrder) {
  TCustomHalvionObject object;
  object.SetLabelObject(AnsiString("Door"));
  object.SetUsed(true);
  object.RecordIndex = 200;
  TMemoryStream stream;
  netmsg::TPSWriter writer(stream);
  object.Write_Data(writer);
  std::string expected;
  // Writes a length byte and the characters, the form of a property name; a string value has the
  // kind byte 0x06 in front.
  auto str = [&](const std::string& s) { expected += static_cast<char>(s.size()) + s; };
  expected += '\x06';
  str("TCustomHalvionObject");
  // 0x01 opens the property list and the final 0x00 closes it. Between them a Boolean is a single
  // byte, 0x09 for true and 0x08 for false.
  expected += '\x01';
  str("Active");
  expected += '\x09';
  str("Used");
  expected += '\x09';
  str("Changed");
  expected += '\x09';
  str("LabelObject");
  expected += '\x06';
  str("Door");
  str("ReadOnly");
  expected += '\x08';
  str("Visible");
  expected += '\x09';
  str("RecordIndex");
  // 200 does not fit a signed byte, so it takes the two-byte form: kind 0x03, then 0x00C8 with the
  // low byte first.
  expected += std::string("\x03\xC8\x00", 3);
  expected += '\x00';
  EXPECT_EQ(stream.Bytes(), expected);

  // Reading runs the setters in stream order: Active comes first and makes the item used
  // directly, so the later Used finds nothing to change and OnAdd stays quiet.
  TCustomHalvionObject copy;
  int added = 0;
  copy.OnAdd = [&](THalvionObject*) { ++added; };
  // Writer and reader share the stream's position, which is at the end after writing.
  stream.SetPosition(0);
  netmsg::TPSReader reader(stream);
  copy.Read_Data(reader);
  EXPECT_EQ(added, 0);
  EXPECT_TRUE(copy.Used());
  EXPECT_TRUE(copy.Changed());
  EXPECT_EQ(copy.LabelObject(), AnsiString("Door"));
  EXPECT_EQ(copy.RecordIndex, 200u);
}

TEST(ObjectStream, AnotherClassNameConsumesOnlyTheName) {
  TMemoryStream stream;
  netmsg::TPSWriter writer(stream);
  THalvionObject root;
  root.Write_Data(writer);
  // Kind byte, length byte and 14 characters: 16 bytes.
  int64_t afterName = 1 + 1 + static_cast<int64_t>(std::string("THalvionObject").size());
  stream.SetPosition(0);
  TCustomHalvionObject other;
  netmsg::TPSReader reader(stream);
  // A name that does not match raises no error; the properties stay unread behind it.
  other.Read_Data(reader);
  EXPECT_EQ(stream.Position(), afterName);
  EXPECT_FALSE(other.Changed());
}

}  // namespace halvion_object_test
}  // namespace foundation
