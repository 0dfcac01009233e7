/*
 * Builds, parses, reads and changes the XML payload documents with libxml2, and splits the comma
 * lists carried in their attributes. A TCMSxml owns one tree, FXMLDoc, from construction to
 * destruction, and the element pointers it returns point into that tree, so they die with it or
 * when SetText replaces it. The section form finds the first child of the root by name and then
 * reads or writes its attributes; the element form works on a node the caller already holds. The
 * two differ on bad values: section integers throw EConvertError, while element integers fall back
 * to the default.
 */
#include "receiver/cms/cms_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <mutex>
#include <new>
#include <optional>

#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"

namespace receiver {

namespace {

// The result points into the string's own buffer, so it is good only while that string lives and
// is unchanged.
const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// Parsing options for payloads from the link: no network, no entity substitution, no DTD
// loading or default attributes, the default nesting limit (no XML_PARSE_HUGE), and no
// messages on standard error.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Called by the parser when it meets a DOCTYPE, before the internal subset: stops there.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  // SetText stores the address of its local flag in _private. The flag lets it tell this stop from
  // an ordinary syntax error.
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  *static_cast<bool*>(ctxt->_private) = true;
  xmlStopParser(ctxt);
}

// The attribute Key of Element without a namespace; null when there is none.
xmlAttrPtr AttributeOf(TCMSElement Element, const std::string& Key) {
  if (Element == nullptr) return nullptr;
  xmlAttrPtr attribute = xmlHasNsProp(Element, X(Key), nullptr);
  // xmlHasNsProp can also return a default declared in a DTD, cast to an attribute; the type test
  // lets only real attributes through.
  return attribute != nullptr && attribute->type == XML_ATTRIBUTE_NODE ? attribute : nullptr;
}

// Returns false and leaves Value alone when the element is null or lacks the key. An attribute
// that is present but empty counts as found and gives an empty string, so callers don't use their
// default for it.
bool ReadAttribute(TCMSElement Element, const std::string& Key, std::string& Value) {
  if (AttributeOf(Element, Key) == nullptr) return false;
  // libxml2 returns an allocated copy here, which has to be released with xmlFree.
  xmlChar* text = xmlGetNoNsProp(Element, X(Key));
  if (text == nullptr) return false;
  Value = reinterpret_cast<const char*>(text);
  xmlFree(text);
  return true;
}

int32_t StrictInteger(const std::string& Text) {
  const std::optional<int32_t> value = foundation::TryStrToInt(Text);
  if (!value) throw foundation::EConvertError("'" + Text + "' is not a valid integer value");
  return *value;
}

// Only Text is folded, and only for A to Z, so Word must be given in lower case.
bool EqualsIgnoringCase(const std::string& Text, const char* Word) {
  size_t i = 0;
  for (; i < Text.size() && Word[i] != '\0'; ++i) {
    char c = Text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != Word[i]) return false;
  }
  // Both must end together; otherwise "tru" or "truex" would match "true".
  return i == Text.size() && Word[i] == '\0';
}

}  // namespace

void InitCMSXml() {
  static std::once_flag once;
  // Both the constructor and SetText come through here, so parser setup runs once even when
  // threads create their first documents together.
  std::call_once(once, [] { xmlInitParser(); });
}

// ---------------------------------------------------------------------------------------
// The document

TCMSxml::TCMSxml(const std::string& HeaderName) {
  InitCMSXml();
  FXMLDoc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (FXMLDoc == nullptr) throw std::bad_alloc();
  xmlNodePtr root = xmlNewDocNode(FXMLDoc, nullptr, X(HeaderName), nullptr);
  if (root == nullptr) {
    // The destructor does not run when a constructor throws, so the document is freed by hand.
    xmlFreeDoc(FXMLDoc);
    throw std::bad_alloc();
  }
  xmlDocSetRootElement(FXMLDoc, root);
}

TCMSxml::~TCMSxml() { xmlFreeDoc(FXMLDoc); }

TCMSElement TCMSxml::DocumentElement() const { return xmlDocGetRootElement(FXMLDoc); }

std::string TCMSxml::RootName() const {
  const TCMSElement root = DocumentElement();
  return root != nullptr ? reinterpret_cast<const char*>(root->name) : "";
}

std::vector<TCMSElement> TCMSxml::Elements(const std::string& Name) const {
  std::vector<TCMSElement> found;
  const TCMSElement root = DocumentElement();
  if (root == nullptr) return found;
  for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
    if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, X(Name))) found.push_back(node);
  return found;
}

// Appends a new element even when one of that name exists, which is how repeated items are built;
// FindSection keeps returning the first.
TCMSElement TCMSxml::AddElement(const std::string& Name) {
  const TCMSElement root = DocumentElement();
  xmlNodePtr node = xmlNewChild(root, nullptr, X(Name), nullptr);
  if (node == nullptr) throw std::bad_alloc();
  return node;
}

TCMSElement TCMSxml::FindSection(const std::string& Section) const {
  const TCMSElement root = DocumentElement();
  if (root == nullptr) return nullptr;
  for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
    if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, X(Section))) return node;
  return nullptr;
}

std::string TCMSxml::GetText() const {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(FXMLDoc, &text, &size, "UTF-8", 1);
  if (text == nullptr) throw std::bad_alloc();
  std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
  xmlFree(text);
  return result;
}

// Parses into a separate document and swaps it in only after every check has passed, so a throw
// leaves the current document as it was.
void TCMSxml::SetText(const std::string& Text) {
  if (Text.size() > kMaxCMSPayload)
    throw ECMSXmlParseError("The payload is longer than " + std::to_string(kMaxCMSPayload) + " bytes");
  InitCMSXml();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw std::bad_alloc();
  bool doctype = false;
  ctxt->_private = &doctype;
  // Must be set before the read starts, since the handler fires during parsing.
  ctxt->sax->internalSubset = RefuseDoctype;
  // The text is UTF-8 whatever its declaration says.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, Text.data(), static_cast<int>(Text.size()), nullptr,
                                    "UTF-8", kParseOptions);
  std::string reason;
  if (doctype) {
    reason = "A document type declaration is not accepted";
  } else if (doc == nullptr) {
    // The error belongs to the parser context, so its message is copied into reason before the
    // context is freed below.
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    reason = error != nullptr && error->message != nullptr ? error->message : "Not a well-formed document";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  } else if (xmlDocGetRootElement(doc) == nullptr) {
    reason = "The document has no root element";
  }
  xmlFreeParserCtxt(ctxt);
  if (!reason.empty()) {
    if (doc != nullptr) xmlFreeDoc(doc);
    throw ECMSXmlParseError(reason);
  }
  // Element pointers taken from the old tree are invalid from here on.
  xmlFreeDoc(FXMLDoc);
  FXMLDoc = doc;
}

// ---------------------------------------------------------------------------------------
// Section form

std::string TCMSxml::ReadString(const std::string& Section, const std::string& Key,
                                const std::string& Default) const {
  std::string value;
  // A missing section yields a null element, which reads as a missing key, so both give Default.
  return ReadAttribute(FindSection(Section), Key, value) ? value : Default;
}

int32_t TCMSxml::ReadInteger(const std::string& Section, const std::string& Key,
                             int32_t Default) const {
  // Default passes through the same conversion as text. An attribute that is present but not an
  // integer throws instead of giving Default.
  return StrictInteger(ReadString(Section, Key, std::to_string(Default)));
}

bool TCMSxml::ReadBoolean(const std::string& Section, const std::string& Key, bool Default) const {
  // The match is exact: a present "TRUE" or "1" reads as false even when Default is true. The
  // element form is more lenient.
  return ReadString(Section, Key, Default ? cms_word::kTrue : cms_word::kFalse) == cms_word::kTrue;
}

int32_t TCMSxml::ReadStringEx(const std::string& Section, const std::string& Key,
                              std::string& Value) const {
  return ReadAttribute(FindSection(Section), Key, Value) ? foundation::S_OK : foundation::E_FAIL;
}

int32_t TCMSxml::ReadIntegerEx(const std::string& Section, const std::string& Key,
                               int32_t& Value) const {
  std::string text;
  if (ReadStringEx(Section, Key, text) < 0) return foundation::E_FAIL;
  // The conversion throws before the assignment, so Value keeps its old content on bad text.
  Value = StrictInteger(text);
  return foundation::S_OK;
}

int32_t TCMSxml::ReadBooleanEx(const std::string& Section, const std::string& Key,
                               bool& Value) const {
  std::string text;
  if (ReadStringEx(Section, Key, text) < 0) return foundation::E_FAIL;
  Value = text == cms_word::kTrue;
  return foundation::S_OK;
}

bool TCMSxml::AttributeExists(const std::string& Section, const std::string& Key) const {
  return AttributeOf(FindSection(Section), Key) != nullptr;
}

void TCMSxml::WriteString(const std::string& Section, const std::string& Key,
                          const std::string& Value) {
  TCMSElement section = FindSection(Section);
  // The first write to a section creates it; later writes find the same element.
  if (section == nullptr) section = AddElement(Section);
  WriteString(section, Key, Value);
}

void TCMSxml::WriteInteger(const std::string& Section, const std::string& Key, int32_t Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TCMSxml::WriteBoolean(const std::string& Section, const std::string& Key, bool Value) {
  WriteString(Section, Key, Value ? cms_word::kTrue : cms_word::kFalse);
}

// ---------------------------------------------------------------------------------------
// Element form

std::string TCMSxml::ReadString(TCMSElement Element, const std::string& Key,
                                const std::string& Default) {
  std::string value;
  return ReadAttribute(Element, Key, value) ? value : Default;
}

bool TCMSxml::AttributeExists(TCMSElement Element, const std::string& Key) {
  std::string value;
  return ReadAttribute(Element, Key, value);
}

int32_t TCMSxml::ReadInteger(TCMSElement Element, const std::string& Key, int32_t Default) {
  std::string text;
  if (!ReadAttribute(Element, Key, text)) return Default;
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  // Empty text or a lone sign has no digits.
  if (i == text.size()) return Default;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return Default;
    value = value * 10 + (text[i] - '0');
    // Checking after each digit keeps the int64_t from overflowing. The limit is one above
    // INT32_MAX so that "-2147483648" gets through; the unsigned 2147483648 is rejected after the
    // sign is applied.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return Default;  // does not fit
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return Default;
  return static_cast<int32_t>(value);
}

bool TCMSxml::ReadBoolean(TCMSElement Element, const std::string& Key, bool Default) {
  std::string text;
  if (!ReadAttribute(Element, Key, text)) return Default;
  if (EqualsIgnoringCase(text, cms_word::kTrue)) return true;
  if (EqualsIgnoringCase(text, cms_word::kFalse)) return false;
  // Other text may be a number: "1" gives true and "0" gives false.
  const std::optional<double> number = foundation::TryStrToFloat(text);
  return number ? *number != 0 : Default;
}

void TCMSxml::WriteString(TCMSElement Element, const std::string& Key, const std::string& Value) {
  if (Element == nullptr) return;
  // xmlSetProp replaces an existing value of the key. The text is stored raw and escaped when
  // GetText serializes it.
  if (xmlSetProp(Element, X(Key), X(Value)) == nullptr) throw std::bad_alloc();
}

void TCMSxml::WriteInteger(TCMSElement Element, const std::string& Key, int32_t Value) {
  WriteString(Element, Key, std::to_string(Value));
}

void TCMSxml::WriteBoolean(TCMSElement Element, const std::string& Key, bool Value) {
  WriteString(Element, Key, Value ? cms_word::kTrue : cms_word::kFalse);
}

// ---------------------------------------------------------------------------------------
// Dates and lists

std::string CMSDateTimeToStr(platform::DateTime Value) {
  return foundation::FormatDateTime(kCMSDateTimeFormat, Value);
}

// Items are separated by commas or blanks, and quotes protect both. For example, a, "b,""c""" d,
// gives four items: a, then b,"c", then d, then an empty one for the final comma. Two adjacent
// commas also enclose an empty item.
std::vector<std::string> SplitCMSList(const std::string& Value) {
  std::vector<std::string> items;
  const char* p = Value.c_str();  // a zero byte ends the list
  // Control characters count as blanks; zero does not, so skipping blanks cannot run past the end
  // of the string.
  auto blank = [](char c) { return c >= 1 && c <= ' '; };
  while (blank(*p)) ++p;
  while (*p != '\0') {
    std::string item;
    if (*p == '"') {
      ++p;
      // Without a closing quote the item runs to the end of the text.
      while (*p != '\0') {
        if (*p == '"') {
          if (p[1] != '"') {
            ++p;
            break;
          }
          // A doubled quote stands for one quote inside the item.
          p += 2;
          item += '"';
        } else {
          item += *p++;
        }
      }
    } else {
      // The unsigned comparison below keeps UTF-8 bytes above 127 in the item where char is
      // signed.
      const char* start = p;
      while (static_cast<unsigned char>(*p) > ' ' && *p != ',') ++p;
      item.assign(start, p);
    }
    items.push_back(std::move(item));
    while (blank(*p)) ++p;
    if (*p == ',') {
      // The loop ends at the zero byte, so the empty item after a final comma has to be added
      // here. It needs the comma to be the very last character; a blank after it adds nothing.
      if (p[1] == '\0') items.emplace_back();
      do {
        ++p;
      } while (blank(*p));
    }
  }
  return items;
}

// Replaces the list with the items made only of digits and drops the rest without an error: "3, x,
// -1, 7" leaves 3 and 7, as a sign is not a digit.
int32_t TCMSIntegerList::StrIntToList(const std::string& Value) {
  Clear();
  for (const std::string& item : SplitCMSList(Value)) {
    if (item.empty()) continue;
    int64_t number = 0;
    bool digits = true;
    for (char c : item) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      number = number * 10 + (c - '0');
      if (number > INT32_MAX) {
        digits = false;  // does not fit: skipped like any other item that is not a number
        break;
      }
    }
    if (digits) Add(static_cast<int32_t>(number));
  }
  return foundation::S_OK;
}

// Unlike the integer list, this keeps empty items, so positions match the text.
int32_t TCMSStringList::StrToList(const std::string& Value) {
  FItems = SplitCMSList(Value);
  return foundation::S_OK;
}

}  // namespace receiver
