/*
 * Splits a control line into verb and argument, and turns the arguments of PORT and EPRT into an
 * address and port. Both address parsers cut the text into fields, check each field as text and
 * only then convert it, so a result is either complete or nullopt. Nothing is kept between calls.
 */
#include "receiver/cms/video/ftp_command_line.h"

#include <cctype>
#include <vector>

namespace receiver {

namespace {

// A decimal number of 1..Digits digits, no sign, no space; nullopt otherwise.
std::optional<unsigned long> DecimalField(const std::string& Text, size_t Digits) {
  // The length cap also rules out overflow: callers allow at most five digits, so the value stays
  // below 100000.
  if (Text.empty() || Text.size() > Digits) return std::nullopt;
  unsigned long value = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

// Empty fields are kept, so n separators always give n + 1 fields. The callers' exact counts rely
// on this: "1,2,,4" is four fields, not three.
std::vector<std::string> SplitAt(const std::string& Text, char Separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Runs one step past the last character, so that the end of the text closes the final field.
  for (size_t i = 0; i <= Text.size(); ++i) {
    if (i == Text.size() || Text[i] == Separator) {
      fields.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

}  // namespace

std::string FTPUpperText(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

TFTPCommandLine SplitFTPCommandLine(std::string Line) {
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
  const size_t space = Line.find(' ');
  TFTPCommandLine command;
  // Without a space, find gives npos and substr takes the whole line: "quit" becomes the verb
  // "QUIT" with an empty argument.
  command.Verb = FTPUpperText(Line.substr(0, space));
  if (space != std::string::npos) command.Argument = Line.substr(space + 1);
  return command;
}

std::optional<TFTPDataAddress> ParseFTPPortArgument(const std::string& Argument) {
  const std::vector<std::string> fields = SplitAt(Argument, ',');
  if (fields.size() != 6) return std::nullopt;
  unsigned long v[6];
  for (size_t i = 0; i < 6; ++i) {
    const std::optional<unsigned long> value = DecimalField(fields[i], 3);
    if (!value || *value > 255) return std::nullopt;
    v[i] = *value;
  }
  // The high byte comes first: "19,137" is 19 * 256 + 137 = 5001. Two bytes cannot exceed 65535,
  // so only 0 needs refusing.
  const unsigned long port = v[4] * 256 + v[5];
  if (port == 0) return std::nullopt;
  TFTPDataAddress result;
  result.Address = boost::asio::ip::address_v4(boost::asio::ip::address_v4::bytes_type{
      static_cast<unsigned char>(v[0]), static_cast<unsigned char>(v[1]), static_cast<unsigned char>(v[2]),
      static_cast<unsigned char>(v[3])});
  result.Port = static_cast<uint16_t>(port);
  return result;
}

std::optional<TFTPDataAddress> ParseFTPExtendedPortArgument(const std::string& Argument,
                                                            TFTPExtendedPortError* Error) {
  auto fail = [Error](TFTPExtendedPortError Why) -> std::optional<TFTPDataAddress> {
    if (Error) *Error = Why;
    return std::nullopt;
  };
  if (Error) *Error = TFTPExtendedPortError::None;
  // Four delimiters and three fields of at least one character make 7. This also lets the first
  // and last characters be read without a check for empty text.
  if (Argument.size() < 7) return fail(TFTPExtendedPortError::Malformed);
  // The delimiter is printable and no digit, letter, "." or ":" that a field could hold.
  const char d = Argument[0];
  if (d < 33 || d > 126 || std::isalnum(static_cast<unsigned char>(d)) || d == '.' || d == ':')
    return fail(TFTPExtendedPortError::Malformed);
  if (Argument.back() != d) return fail(TFTPExtendedPortError::Malformed);
  // Without its outer delimiters, "|2|::1|5001|" leaves exactly the three fields "2", "::1" and
  // "5001".
  const std::vector<std::string> fields = SplitAt(Argument.substr(1, Argument.size() - 2), d);
  if (fields.size() != 3) return fail(TFTPExtendedPortError::Malformed);
  if (fields[0] != "1" && fields[0] != "2") return fail(TFTPExtendedPortError::Protocol);
  // Only the plain forms: no zone index ("%eth0"), nothing around the address.
  for (char c : fields[1])
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':')
      return fail(TFTPExtendedPortError::Malformed);
  boost::system::error_code ec;
  const boost::asio::ip::address address = boost::asio::ip::make_address(fields[1], ec);
  // The address family must match the protocol field: "1" with "::1" is refused although the
  // address itself parses.
  if (ec || address.is_v4() != (fields[0] == "1")) return fail(TFTPExtendedPortError::Malformed);
  const std::optional<unsigned long> port = DecimalField(fields[2], 5);
  // Checked before the narrowing to 16 bits, where 65536 would turn into 0.
  if (!port || *port == 0 || *port > 65535) return fail(TFTPExtendedPortError::Malformed);
  TFTPDataAddress result;
  result.Address = address;
  result.Port = static_cast<uint16_t>(*port);
  return result;
}

}  // namespace receiver
