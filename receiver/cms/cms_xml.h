// TCMSxml: the XML document of one central-station payload, over libxml2, and the two lists
// that read comma-separated values out of its attributes.
//
// The shape of a payload: a root element named after the request kind; "sections" are the
// root's child elements found by name (the first of that name); "keys" are attributes; all
// data is in attribute texts. Integers are signed decimal texts of 32-bit values (0x82002A0C
// is written -2113918452), Booleans "true" and "false". GetText writes the declaration
// version "1.0" with encoding UTF-8 and indents one element per line.
//
// Requests come from the central station's link, so SetText parses without network access,
// without entity substitution and without loading a DTD; a document with a DOCTYPE is
// refused before its internal subset is read, and libxml2's nesting limit stays on. The
// link's frames bound a payload to 1 MiB; SetText refuses a longer text.
//
// Failures raise exceptions: ECMSXmlParseError from SetText, foundation::EConvertError from
// the strict integer reads of the section form. The receiver's request handlers catch both
// and answer the request with a failure reply.
//
// Threads: libxml2 is set up once (InitCMSXml) before documents are used on several threads;
// one thread uses a document at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/integer_list.h"
#include "platform/clock.h"

struct _xmlDoc;
struct _xmlNode;

namespace receiver {

// A payload text that is not a well-formed document, has a DOCTYPE, nests too deep or is
// longer than kMaxCMSPayload.
class ECMSXmlParseError : public foundation::Exception {
 public:
  using foundation::Exception::Exception;
};

// The longest payload text SetText takes: what one frame of the CMS link can carry.
inline constexpr size_t kMaxCMSPayload = 1u << 20;

// Sets libxml2 up for use on several threads. Called by the program at start, before its
// threads; every TCMSxml calls it as well (only the first call does anything).
void InitCMSXml();

// An element of a document (the root or one of its children); null for none. Valid while
// its document lives and until the next SetText.
using TCMSElement = _xmlNode*;

class TCMSxml {
 public:
  // A new document whose root element is named HeaderName.
  explicit TCMSxml(const std::string& HeaderName);
  ~TCMSxml();
  TCMSxml(const TCMSxml&) = delete;
  TCMSxml& operator=(const TCMSxml&) = delete;

  // Section form -----------------------------------------------------------------------
  // The attribute's text, or Default when the section or the attribute is missing.
  std::string ReadString(const std::string& Section, const std::string& Key,
                         const std::string& Default) const;
  // ReadString with Default's decimal text as default, then the strict conversion (blanks,
  // a sign, decimal or "$"/"0x" hexadecimal digits, within 32 bits); any other text raises
  // foundation::EConvertError.
  int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const;
  // True exactly when the text is "true" (case matters: "True" is false).
  bool ReadBoolean(const std::string& Section, const std::string& Key, bool Default) const;
  // 0 and the text; E_FAIL (Value untouched) when the section or the attribute is missing.
  int32_t ReadStringEx(const std::string& Section, const std::string& Key, std::string& Value) const;
  // As ReadStringEx, then the strict conversion (raises foundation::EConvertError).
  int32_t ReadIntegerEx(const std::string& Section, const std::string& Key, int32_t& Value) const;
  // As ReadStringEx; the value is true exactly when the text is "true".
  int32_t ReadBooleanEx(const std::string& Section, const std::string& Key, bool& Value) const;
  bool AttributeExists(const std::string& Section, const std::string& Key) const;
  // Sets the attribute; a missing section is first appended as the root's last child.
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Key, int32_t Value);
  void WriteBoolean(const std::string& Section, const std::string& Key, bool Value);

  // Element form -----------------------------------------------------------------------
  // The attribute of Element; Default when Element is null or lacks it.
  static std::string ReadString(TCMSElement Element, const std::string& Key,
                                const std::string& Default);
  // The attribute's value when it is an optional "+" or "-" and decimal digits only (at
  // least one) and fits in 32 bits; else Default. Never raises.
  static int32_t ReadInteger(TCMSElement Element, const std::string& Key, int32_t Default);
  // "true" or "false" in any case, or a number (0 is false, any other true); else Default.
  static bool ReadBoolean(TCMSElement Element, const std::string& Key, bool Default);
  // Whether Element (not null) has the attribute.
  static bool AttributeExists(TCMSElement Element, const std::string& Key);
  // Set the attribute; nothing when Element is null.
  static void WriteString(TCMSElement Element, const std::string& Key, const std::string& Value);
  static void WriteInteger(TCMSElement Element, const std::string& Key, int32_t Value);
  static void WriteBoolean(TCMSElement Element, const std::string& Key, bool Value);

  // Elements ---------------------------------------------------------------------------
  TCMSElement DocumentElement() const;
  std::string RootName() const;
  // The root's child elements named Name, in document order.
  std::vector<TCMSElement> Elements(const std::string& Name) const;
  // A new child element Name appended to the root (one reply item).
  TCMSElement AddElement(const std::string& Name);

  // Text -------------------------------------------------------------------------------
  std::string GetText() const;
  // Replaces the document by the parsed text; the root is then the text's own root,
  // whatever HeaderName was. Raises ECMSXmlParseError (the document stays as it was) for
  // a text that is not a well-formed document, has a DOCTYPE, nests deeper than libxml2's
  // limit or is longer than kMaxCMSPayload.
  void SetText(const std::string& Text);

 private:
  TCMSElement FindSection(const std::string& Section) const;

  _xmlDoc* FXMLDoc = nullptr;
};

// A date-time as the payloads write it: "yyyy-MM-dd, HH:mm" (2014-03-07, 16:05).
std::string CMSDateTimeToStr(platform::DateTime Value);

// Splits a list text as the payload lists are written: items are separated by commas and
// blanks (control characters count as blanks), and a double-quoted item may hold either
// (two quotes inside stand for one). Blanks around items are dropped; two commas in a row
// give an empty item, and so does a comma at the end.
std::vector<std::string> SplitCMSList(const std::string& Value);

// Integers of a list text ("3, 7,x,-2,12" gives 3, 7 and 12).
class TCMSIntegerList : public foundation::TIntegerList {
 public:
  // Clears the list and adds every item made only of the digits 0 to 9 whose value fits in
  // 32 bits; other items (empty, signed, not numeric, too large) are skipped. Returns 0.
  int32_t StrIntToList(const std::string& Value);
};

// Texts of a list text.
class TCMSStringList {
 public:
  // Clears the list and adds every item as text. Returns 0.
  int32_t StrToList(const std::string& Value);
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  const std::vector<std::string>& Items() const { return FItems; }

 private:
  std::vector<std::string> FItems;
};

}  // namespace receiver
