// The payload document: its text form, the section and element reads and writes, the lists,
// and what SetText refuses of a text from the link.
#include "receiver/cms/cms_xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "receiver/cms/cms_names.h"

namespace cms_xml_test {

using namespace receiver;

// The Ex reads return this when the section or the attribute is absent. As a signed 32-bit number
// it is -2147467259, so the cast is needed to compare it with their int32_t results.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

// Compares whole texts, so the order of sections and attributes, the two-space indentation, the
// escaping and the closing line break are all fixed here. Sections come out in the order in which
// they were first written.
TEST(CMSxml, WritesDeclarationIndentationAndAttributeOnlyData) {
  TCMSxml doc(cms_root::kReceiverSettings);
  EXPECT_EQ(doc.GetText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ReceiverSettings/>\n");
  // This value is replaced by 12 further down, and the attribute keeps its place in front of
  // UseUDP.
  doc.WriteInteger("CMS", "ReceiverID", static_cast<int32_t>(0x82002A0Cu));
  doc.WriteBoolean("CMS", "UseUDP", true);
  doc.WriteBoolean("WAN", "Enable", false);
  doc.WriteString("General", "SiteName", "A & B <\"north\"> caf\xC3\xA9");
  doc.WriteString("BACKUP", "LastAccountBackup", CMSDateTimeToStr(platform::EncodeDateTime(2014, 3, 7, 16, 5)));
  // Written again: the same attribute of the same (first) section changes.
  doc.WriteInteger("CMS", "ReceiverID", 12);
  EXPECT_EQ(doc.GetText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<ReceiverSettings>\n"
            "  <CMS ReceiverID=\"12\" UseUDP=\"true\"/>\n"
            "  <WAN Enable=\"false\"/>\n"
            "  <General SiteName=\"A &amp; B &lt;&quot;north&quot;&gt; caf\xC3\xA9\"/>\n"
            "  <BACKUP LastAccountBackup=\"2014-03-07, 16:05\"/>\n"
            "</ReceiverSettings>\n");
  TCMSxml negative(cms_root::kReceiverOperator);
  // AddElement hands back the new element, and the static write fills it. 0x82002A0C has its top
  // bit set, so as int32_t it is 2181048844 - 4294967296 = -2113918452, and the text must carry
  // the minus sign.
  negative.WriteInteger(negative.AddElement(cms_element::kOperator), cms_key::kResultCode,
                        static_cast<int32_t>(0x82002A0Cu));
  EXPECT_NE(negative.GetText().find("ResultCode=\"-2113918452\""), std::string::npos);
}

TEST(CMSxml, SectionReadsTakeTheDefaultForWhatIsMissing) {
  TCMSxml doc("Root");
  // Two sections named S show that section reads stop at the first one, and E has no attributes,
  // so a present section lacking the key can be told from an absent section.
  doc.SetText("<Other><S a=\"x\" n=\"5\" b=\"true\"/><S a=\"second\"/><E/></Other>");
  EXPECT_EQ(doc.RootName(), "Other");  // the text's own root
  EXPECT_EQ(doc.ReadString("S", "a", "d"), "x");  // the first section of the name
  EXPECT_EQ(doc.ReadString("S", "missing", "d"), "d");
  EXPECT_EQ(doc.ReadString("Missing", "a", "d"), "d");
  EXPECT_EQ(doc.ReadInteger("Missing", "n", -3), -3);
  EXPECT_TRUE(doc.ReadBoolean("Missing", "b", true));
  EXPECT_TRUE(doc.AttributeExists("S", "n"));
  EXPECT_FALSE(doc.AttributeExists("E", "n"));
  EXPECT_FALSE(doc.AttributeExists("Missing", "n"));

  // Values that the document does not hold, so a read that succeeds must visibly replace them.
  std::string text = "untouched";
  int32_t number = 99;
  bool flag = false;
  EXPECT_EQ(doc.ReadStringEx("S", "a", text), 0);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(doc.ReadIntegerEx("S", "n", number), 0);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(doc.ReadBooleanEx("S", "b", flag), 0);
  EXPECT_TRUE(flag);
  // Set back before the failing reads: the checks below prove that a failed Ex read leaves its
  // output alone.
  text = "untouched";
  number = 99;
  // An attribute missing from a present section and a wholly missing section give the same result,
  // so a caller cannot tell the two apart by the code.
  EXPECT_EQ(doc.ReadStringEx("E", "a", text), kFail);
  EXPECT_EQ(doc.ReadIntegerEx("Missing", "n", number), kFail);
  EXPECT_EQ(doc.ReadBooleanEx("S", "missing", flag), kFail);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(number, 99);

  // A missing section is appended after the existing ones.
  doc.WriteString("New", "k", "v");
  EXPECT_NE(doc.GetText().find("  <E/>\n  <New k=\"v\"/>\n</Other>"), std::string::npos);
}

// A missing attribute yields the default, but one that is present and not a 32-bit integer raises
// EConvertError in both section forms. A handler that uses them on received text has to be ready
// for that.
TEST(CMSxml, StrictIntegerReadsRaiseOnText) {
  struct Case {
    const char* text;
    bool converts;
    int32_t value;
  };
  // Hexadecimal is taken with "$" or "0x" ("$1F" is 31), and a leading plus is allowed. 2147483648
  // is one more than int32_t holds and raises instead of wrapping. No converting case is 0, so the
  // default cannot pass for a result.
  const Case cases[] = {
      {"12", true, 12},        {"-2113918452", true, -2113918452}, {"$1F", true, 31},
      {"0x10", true, 16},      {"+4", true, 4},                   {"abc", false, 0},
      {"", false, 0},          {"1.5", false, 0},                 {"2147483648", false, 0},
      {"12abc", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCMSxml doc("Root");
    // Written as a string so that the attribute can hold text that WriteInteger would not produce.
    doc.WriteString("S", "k", c.text);
    int32_t number = 0;
    if (c.converts) {
      EXPECT_EQ(doc.ReadInteger("S", "k", 0), c.value);
      EXPECT_EQ(doc.ReadIntegerEx("S", "k", number), 0);
      EXPECT_EQ(number, c.value);
    } else {
      EXPECT_THROW(doc.ReadInteger("S", "k", 0), foundation::EConvertError);
      EXPECT_THROW(doc.ReadIntegerEx("S", "k", number), foundation::EConvertError);
    }
  }
}

// The two forms disagree on purpose of the table: the section form accepts only the exact text
// "true", while the element form ignores case and also takes a nonzero number, even "2.5", as
// true.
TEST(CMSxml, BooleanReadsOfBothForms) {
  struct Case {
    const char* text;
    bool section;  // section form, default false
    bool element;  // element form, default false
  };
  const Case cases[] = {
      {"true", true, true},   {"True", false, true}, {"FALSE", false, false},
      {"1", false, true},     {"0", false, false},   {"2.5", false, true},
      {"yes", false, false},  {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCMSxml doc("Root");
    doc.WriteString("S", "k", c.text);
    // The same attribute is read through both forms, so any difference in a row comes from the
    // form and not from the data.
    const TCMSElement element = doc.Elements("S")[0];
    EXPECT_EQ(doc.ReadBoolean("S", "k", false), c.section);
    EXPECT_EQ(TCMSxml::ReadBoolean(element, "k", false), c.element);
  }
  // With false as the default, "yes" looks the same whether it was parsed or not. A default of
  // true shows that the element form really falls back.
  TCMSxml doc("Root");
  doc.WriteString("S", "k", "yes");
  EXPECT_TRUE(TCMSxml::ReadBoolean(doc.Elements("S")[0], "k", true));  // not parsable: default
  EXPECT_TRUE(TCMSxml::ReadBoolean(doc.Elements("S")[0], "missing", true));
  EXPECT_TRUE(TCMSxml::ReadBoolean(nullptr, "k", true));
}

// Unlike the section form, the element form never raises in these cases: whatever is not a plain
// decimal int32_t gives the default. The hexadecimal texts that the section form converts are
// refused here.
TEST(CMSxml, ElementIntegerReadsFallBackInsteadOfWrapping) {
  struct Case {
    const char* text;
    int32_t value;  // default -1
  };
  // The limits are tried from both sides: 2147483647 and -2147483648 are read, and their
  // neighbours one step further out give -1. Leading zeros and a sign are fine, but a sign alone
  // or a leading space is not.
  const Case cases[] = {
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", -1},
      {"-2147483649", -1},
      {"4294967297", -1},  // would wrap to 1
      {"99999999999999999999999", -1},
      {"", -1},
      {"+", -1},
      {" 1", -1},
      {"1a", -1},
      {"0x10", -1},
      {"$10", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCMSxml doc("Root");
    const TCMSElement element = doc.AddElement("Item");
    TCMSxml::WriteString(element, "No", c.text);
    EXPECT_EQ(TCMSxml::ReadInteger(element, "No", -1), c.value);
  }
  EXPECT_EQ(TCMSxml::ReadInteger(nullptr, "No", -1), -1);
}

TEST(CMSxml, ElementsAreTheRootsChildrenOfOneName) {
  TCMSxml doc("Root");
  // The element of another name and the loose text between the tags must not show up in the list
  // or disturb its order.
  doc.SetText(
      "<ReceiverOperator><Operator ID=\"1\"/><Other ID=\"9\"/>text<Operator ID=\"2\" Fullname=\"x\"/>"
      "</ReceiverOperator>");
  const std::vector<TCMSElement> operators = doc.Elements(cms_element::kOperator);
  ASSERT_EQ(operators.size(), 2u);
  EXPECT_EQ(TCMSxml::ReadInteger(operators[1], cms_key::kID, -1), 2);
  EXPECT_EQ(TCMSxml::ReadString(operators[1], cms_key::kFullname, ""), "x");
  EXPECT_EQ(TCMSxml::ReadString(operators[0], cms_key::kFullname, "none"), "none");
  EXPECT_EQ(TCMSxml::ReadString(nullptr, cms_key::kFullname, "none"), "none");
  TCMSxml::WriteString(nullptr, cms_key::kFullname, "ignored");  // nothing happens
  // The element refers into the document, so a write through it is seen by the next read. The
  // boolean is stored as the word "true".
  TCMSxml::WriteBoolean(operators[0], cms_key::kEnable, true);
  EXPECT_EQ(TCMSxml::ReadString(operators[0], cms_key::kEnable, ""), "true");
}

TEST(CMSxml, TextsFromTheLinkThatSetTextRefuses) {
  // Entity a is ten letters and each entity from b to j names the one before it ten times, so
  // expanding j would give 10^10 characters from a text of well under a kilobyte.
  std::string bomb =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE ReceiverOperator [\n<!ENTITY a \"aaaaaaaaaa\">\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + static_cast<char>(c - 1) + ";";
    bomb += "\">\n";
  }
  bomb += "]>\n<ReceiverOperator><Operator Fullname=\"&j;\"/></ReceiverOperator>";
  std::string deep;
  // Both nested texts are well-formed, so depth is the only ground for refusing them. 300 levels
  // must already be too many, while the test of accepted texts goes 101 deep.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  for (int i = 0; i < 5000; ++i) deep += "</a>";
  std::string overLimit;
  for (int i = 0; i < 300; ++i) overLimit += "<a>";
  for (int i = 0; i < 300; ++i) overLimit += "</a>";
  // Well-formed too, but the markup around the value adds nine characters to kMaxCMSPayload, so
  // the length alone decides.
  std::string tooLong = "<R k=\"" + std::string(kMaxCMSPayload, 'x') + "\"/>";
  struct Case {
    const char* what;
    std::string text;
  };
  // Even a DOCTYPE that declares nothing is refused, so the rule does not depend on what the
  // declaration contains.
  const Case cases[] = {
      {"entity bomb", bomb},
      {"external entity",
       "<!DOCTYPE R [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><R k=\"&x;\"/>"},
      {"external DTD", "<!DOCTYPE R SYSTEM \"http://127.0.0.1:1/r.dtd\"><R/>"},
      {"empty DOCTYPE", "<!DOCTYPE R><R/>"},
      {"deep nesting", deep},
      {"nesting beyond the limit", overLimit},
      {"longer than a frame", tooLong},
      {"empty", ""},
      {"not closed", "<R><S>"},
      {"undeclared entity", "<R k=\"&x;\"/>"},
      {"two roots", "<R/><R/>"},
      {"plain text", "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCMSxml doc(cms_root::kReceiverOperator);
    // Gives the document some content whose loss would show if SetText cleared it before it knew
    // that the new text parses.
    doc.WriteString("Kept", "k", "v");
    const std::string before = doc.GetText();
    EXPECT_THROW(doc.SetText(c.text), ECMSXmlParseError);
    EXPECT_EQ(doc.GetText(), before);  // the document stays as it was
  }
}

TEST(CMSxml, TextsFromTheLinkThatSetTextTakes) {
  // S stands after the deep branch as a direct child of R, so finding it shows that parsing went
  // down 100 levels and came back to the right parent.
  std::string nested = "<R>";
  for (int i = 0; i < 100; ++i) nested += "<a>";
  for (int i = 0; i < 100; ++i) nested += "</a>";
  nested += "<S k=\"v\"/></R>";
  TCMSxml doc("Root");
  doc.SetText(nested);
  EXPECT_EQ(doc.ReadString("S", "k", ""), "v");
  // The declared encoding is not followed: the text is UTF-8.
  doc.SetText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><S k=\"caf\xC3\xA9\"/></R>");
  EXPECT_EQ(doc.ReadString("S", "k", ""), "caf\xC3\xA9");
  // Character references and the predefined entities are read; text written back parses to
  // the same values.
  doc.SetText("<R><S k=\"&#233;&amp;&lt;&#10;x\"/></R>");
  EXPECT_EQ(doc.ReadString("S", "k", ""), "\xC3\xA9&<\nx");
  // A parser turns a raw tab or line break in an attribute value into a space, so this value
  // survives only if both are written as character references.
  const std::string value = "tab\there \"quoted\" 'single' <&> line\nnext";
  doc.WriteString("S", "k", value);
  TCMSxml again("Root");
  again.SetText(doc.GetText());
  EXPECT_EQ(again.ReadString("S", "k", ""), value);
}

// Both lists split alike on commas and blanks, with double quotes keeping an item whole. The
// string list keeps every item, and the integer list drops whatever is not an unsigned decimal
// within int32_t.
TEST(CMSLists, IntegerAndStringItems) {
  struct Case {
    const char* text;
    std::vector<int32_t> numbers;
    std::vector<std::string> words;
  };
  // "1,,2," has an empty item in the middle and one after the last comma: the words keep both, the
  // numbers neither. A quoted "4 5" is one word and no number, and a doubled quote inside quotes
  // stands for one.
  const Case cases[] = {
      {"3, 7,x,-2,12", {3, 7, 12}, {"3", "7", "x", "-2", "12"}},
      {"", {}, {}},
      {"  1 2\t3 ", {1, 2, 3}, {"1", "2", "3"}},
      {"1,,2,", {1, 2}, {"1", "", "2", ""}},
      {"\"4 5\",\"6\",+7", {6}, {"4 5", "6", "+7"}},
      {"\"a\"\"b\" c", {}, {"a\"b", "c"}},
      {"2147483647,2147483648,4294967297", {2147483647}, {"2147483647", "2147483648", "4294967297"}},
      {"007", {7}, {"007"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCMSIntegerList numbers;
    // Already in the list before the call, so the comparison fails if StrIntToList appends instead
    // of replacing.
    numbers.Add(99);
    EXPECT_EQ(numbers.StrIntToList(c.text), 0);
    EXPECT_EQ(numbers.Values(), c.numbers);
    TCMSStringList words;
    words.StrToList("old");
    EXPECT_EQ(words.StrToList(c.text), 0);
    EXPECT_EQ(words.Items(), c.words);
  }
}

}  // namespace cms_xml_test
