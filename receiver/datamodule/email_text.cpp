#include "receiver/datamodule/email_text.h"

#include <ctime>

#include "platform/guid.h"

namespace receiver {

namespace {

constexpr size_t kEncodedWordMax = 75;  // RFC 2047: an encoded word is at most 75 characters
constexpr size_t kPlainHeaderMax = 900;  // leaves room for the field name below 998
constexpr const char* kWordStart = "=?UTF-8?Q?";
constexpr const char* kWordEnd = "?=";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Control characters (CR and LF among them) become blanks: a header text stays on its line.
std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsControl(static_cast<unsigned char>(c))) c = ' ';
  }
  return out;
}

bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || IsControl(u)) return false;
  }
  // "=?" would be read as the start of an encoded word.
  return text.find("=?") == std::string_view::npos && text.size() <= kPlainHeaderMax;
}

// One character of a "Q" encoded word in a phrase or unstructured text.
std::string QChar(unsigned char c) {
  static const char* const hex = "0123456789ABCDEF";
  if (c == ' ') return "_";
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*' ||
      c == '+' || c == '-' || c == '/')
    return std::string(1, static_cast<char>(c));
  return std::string{'=', hex[c >> 4], hex[c & 0x0F]};
}

// Length of the UTF-8 sequence that starts at `i` (a stray byte counts alone), so that a
// character is never split between two encoded words.
size_t SequenceLength(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  size_t have = 1;
  while (have < n && i + have < text.size() && (static_cast<unsigned char>(text[i + have]) & 0xC0) == 0x80) ++have;
  return have;
}

std::string EncodedWords(std::string_view text) {
  const size_t room = kEncodedWordMax - std::char_traits<char>::length(kWordStart) - std::char_traits<char>::length(kWordEnd);
  std::string out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += "\r\n ";
    out += kWordStart + word + kWordEnd;
    word.clear();
  };
  for (size_t i = 0; i < text.size();) {
    const size_t n = SequenceLength(text, i);
    std::string encoded;
    for (size_t k = 0; k < n; ++k) encoded += QChar(static_cast<unsigned char>(text[i + k]));
    if (word.size() + encoded.size() > room) flush();
    word += encoded;
    i += n;
  }
  flush();
  return out;
}

// A display name: a quoted string when it is plain ASCII, else encoded words.
std::string DisplayName(std::string_view name) {
  const std::string clean = WithoutControls(name);
  if (!IsPlainAscii(clean)) return EncodedWords(clean);
  std::string out = "\"";
  for (const char c : clean) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// "Sun, 13 Dec 2026 07:15:00 +0100": English names whatever the locale.
std::string MailDate() {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  return std::string(days[local.tm_wday]) + ", " + std::to_string(local.tm_mday) + " " + months[local.tm_mon] + " " +
         std::to_string(local.tm_year + 1900) + " " + TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" +
         TwoDigits(local.tm_sec) + " " + (offset < 0 ? "-" : "+") + TwoDigits(static_cast<int>(magnitude / 60)) +
         TwoDigits(static_cast<int>(magnitude % 60));
}

std::string MessageId(std::string_view fromAddress) {
  std::string id;
  for (const char c : platform::GuidToString(platform::CreateGuid())) {
    if (c != '{' && c != '}' && c != '-') id += c;
  }
  const size_t at = fromAddress.find('@');
  return "<" + id + (at == std::string_view::npos ? std::string("@localhost") : std::string(fromAddress.substr(at))) +
         ">";
}

// Every line break (CR LF, CR or LF) as CR LF; the text ends with one.
std::string CrLfLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

}  // namespace

bool IsSafeEmailAddress(std::string_view Address) {
  size_t ats = 0;
  for (const char c : Address) {
    const auto u = static_cast<unsigned char>(c);
    if (IsControl(u) || c == ' ' || c == '<' || c == '>') return false;
    if (c == '@') ++ats;
  }
  return ats == 1;
}

std::string EncodeHeaderText(std::string_view Text) {
  const std::string clean = WithoutControls(Text);
  return IsPlainAscii(clean) ? clean : EncodedWords(clean);
}

std::string ComposeEmailText(const TEmailText& Text) {
  const std::string from = DisplayName(Text.FromName) + " <" + Text.FromAddress + ">";
  std::string out;
  out += "From: " + from + "\r\n";
  out += "Sender: " + from + "\r\n";
  out += "To: <" + Text.Recipient + ">\r\n";
  out += "Subject: " + EncodeHeaderText(Text.Subject) + "\r\n";
  out += "Date: " + MailDate() + "\r\n";
  out += "Message-ID: " + MessageId(Text.FromAddress) + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: 8bit\r\n";
  out += "\r\n";
  out += CrLfLines(Text.Body);
  return out;
}

std::string FormatWithName(std::string Text, const std::string& Name) {
  const size_t at = Text.find("%s");
  if (at != std::string::npos) Text.replace(at, 2, Name);
  return Text;
}

}  // namespace receiver
