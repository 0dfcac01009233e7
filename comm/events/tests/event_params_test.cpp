// The parameter getters find the first parameter of a type and answer only for their own
// class; copies of parameters and of parameter lists keep classes and bytes.
#include "comm/events/event_params.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace comm::event_params_test {

// Returns a reference to the parameter the list now owns, so it must not be used after the list
// drops that parameter.
template <class T>
T& AddParam(TNXParamList& list, uint16_t type) {
  auto param = std::make_unique<T>();
  param->ParamType = type;
  T& ref = *param;
  list.Add(std::move(param));
  return ref;
}

// Replaces the content and rewinds; a test that wants to append has to move the position to the
// end itself.
void SetBytes(netmsg::TNXMemoryStream& stream, const std::string& bytes) {
  stream.Clear();
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

std::string BytesOf(const netmsg::TNXMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// Two numbers of type 1; type 3 starts with a text and has a number after it.
void FillSample(TNXParamList& list) {
  // The order matters to the tests: they rely on 7 coming before 9, on the text being at index 2,
  // and on the number 5 standing behind a text of the same type.
  AddParam<TNXParamNumber>(list, 1).Number = 7;
  AddParam<TNXParamNumber>(list, 1).Number = 9;
  auto& label = AddParam<TNXParamString>(list, 3);
  label.Text = "Tür 1";
  label.LanguageID = 12;
  AddParam<TNXParamNumber>(list, 3).Number = 5;
  AddParam<TNXParamSerialNo>(list, 12).SerialNo = "05A1B2C3";
  AddParam<TNXParamCardSerialNo>(list, 11).CardSerialNo = "00FF10AA";
  AddParam<TNXParamDateTime>(list, 90).DateTime = 45292.25;
  // The explicit length keeps the leading zero byte, at which a string built from the literal
  // alone would end.
  SetBytes(AddParam<TNXParamRawData>(list, 95).Data(), std::string("\x00\x01\xFE", 3));
  auto& counter = AddParam<TNXParamBlockCounter>(list, 96);
  counter.GID = 22;
  SetBytes(counter.Data(), "\x10\x20");
}

TEST(EventParams, GettersFindTheFirstParameterOfATypeAndAnswerOnlyForTheirClass) {
  TNXParamList list;
  FillSample(list);

  EXPECT_EQ(list.GetParamNumber(1), 7u);  // the first of two numbers
  // The search stops at the first parameter of the type even when its class does not fit, so the
  // number 5 further on is not found.
  EXPECT_EQ(list.GetParamNumber(3), 0u);  // the first of type 3 is a text
  EXPECT_EQ(list.GetParamNumber(12), 0u);
  EXPECT_EQ(list.GetParamNumber(200), 0u);
  // The static form takes the parameter itself and so reaches the second number, which a search by
  // type cannot; a null parameter gives 0.
  EXPECT_EQ(TNXParamList::GetParamNumber(list.GetItems(1)), 9u);
  EXPECT_EQ(TNXParamList::GetParamNumber(nullptr), 0u);

  // Starts at a value that no parameter holds, so that both a language written by the getter and
  // one cleared by it can be told apart from one left alone.
  uint16_t language = 99;
  EXPECT_EQ(list.GetParamString(3, language), "Tür 1");
  EXPECT_EQ(language, 12);
  language = 99;
  EXPECT_EQ(list.GetParamString(1, language), "");
  EXPECT_EQ(language, 0) << "the language is cleared when no text is found";

  EXPECT_EQ(list.GetParamSerialNo(12), "05A1B2C3");
  EXPECT_EQ(list.GetParamSerialNo(11), "");
  EXPECT_EQ(list.GetParamCardSerialNo(11), "00FF10AA");
  EXPECT_EQ(list.GetParamCardSerialNo(12), "");
  EXPECT_DOUBLE_EQ(list.GetParamDateTime(90), 45292.25);
  EXPECT_DOUBLE_EQ(list.GetParamDateTime(1), 0);
  EXPECT_EQ(list.GetParamTypeObject(3), list.GetItems(2));
  EXPECT_EQ(list.GetParamTypeObject(4), nullptr);

  // By type: appended at the target's position. A block counter is raw data too.
  netmsg::TNXMemoryStream target;
  SetBytes(target, "ab");
  // SetBytes left the position at 0; from there the copied bytes would overwrite "ab" instead of
  // following it.
  target.SetPosition(2);
  EXPECT_TRUE(list.GetParamRawData(95, &target));
  EXPECT_EQ(BytesOf(target), std::string("ab\x00\x01\xFE", 5));
  EXPECT_TRUE(list.GetParamRawData(96, &target));
  EXPECT_EQ(BytesOf(target), std::string("ab\x00\x01\xFE\x10\x20", 7));
  // Neither a parameter of another class nor a null target raises an error; both are answered with
  // false.
  EXPECT_FALSE(list.GetParamRawData(1, &target));
  EXPECT_FALSE(list.GetParamRawData(95, nullptr));
  // By parameter: the target is replaced.
  EXPECT_TRUE(TNXParamList::GetParamRawData(list.GetParamTypeObject(96), &target));
  EXPECT_EQ(BytesOf(target), "\x10\x20");
  EXPECT_FALSE(TNXParamList::GetParamRawData(list.GetItems(0), &target));
  EXPECT_FALSE(TNXParamList::GetParamRawData(nullptr, &target));
}

TEST(EventParams, AssignCopiesTheTypeFromAnyParameterAndOwnFieldsOnlyFromItsClass) {
  TNXParamNumber number;
  number.ParamType = 4;
  number.Number = 77;
  TNXParamString text;
  text.Text = "kept";
  // A number and a text share just the base class, so the type 4 comes across while the text
  // stays.
  text.Assign(number);
  EXPECT_EQ(text.ParamType, 4);
  EXPECT_EQ(text.Text, "kept");

  TNXParamBlockCounter counter;
  counter.ParamType = 96;
  counter.GID = 22;
  SetBytes(counter.Data(), "xyz");
  TNXParamRawData raw;
  // The reverse of the case above: the source's class derives from the target's, so the raw bytes
  // are copied and the GID has nowhere to go.
  raw.Assign(counter);  // a block counter is raw data: its bytes come along
  EXPECT_EQ(raw.ParamType, 96);
  EXPECT_EQ(BytesOf(raw.Data()), "xyz");
  TNXParamBlockCounter copy;
  copy.Assign(counter);
  EXPECT_EQ(copy.GID, 22);
  EXPECT_EQ(BytesOf(copy.Data()), "xyz");

  // A parameter list can be passed to Assign but is no parameter, so the number must refuse it
  // with an exception.
  TNXParamList notAParam;
  EXPECT_THROW(number.Assign(notAParam), foundation::Exception);
}

TEST(EventParams, ListAssignMakesCopiesOfEachParameterOfItsOwnClass) {
  TNXParamList source;
  FillSample(source);
  TNXParamList target;
  AddParam<TNXParamNumber>(target, 50).Number = 1;  // replaced by the copy
  target.Assign(source);
  ASSERT_EQ(target.Count(), source.Count());
  for (int k = 0; k < source.Count(); ++k) {
    // Different addresses with equal class names show that each copy is a new object of the
    // source's own class, not of the common base.
    EXPECT_NE(target.GetItems(k), source.GetItems(k));
    EXPECT_EQ(target.GetItems(k)->ClassName(), source.GetItems(k)->ClassName());
    EXPECT_EQ(target.GetItems(k)->ParamType, source.GetItems(k)->ParamType);
  }
  uint16_t language = 0;
  EXPECT_EQ(target.GetParamString(3, language), "Tür 1");
  netmsg::TNXMemoryStream bytes;
  EXPECT_TRUE(TNXParamList::GetParamRawData(target.GetParamTypeObject(96), &bytes));
  EXPECT_EQ(BytesOf(bytes), "\x10\x20");
  // The cast relies on the class names compared in the loop above; type 96 holds a block counter
  // in the sample.
  EXPECT_EQ(static_cast<TNXParamBlockCounter*>(target.GetParamTypeObject(96))->GID, 22);
}

}  // namespace comm::event_params_test
