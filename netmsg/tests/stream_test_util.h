// Shared code of the stream tests: byte strings, streaming a message, finding byte runs.
#pragma once

#include "netmsg/custom_message.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace netmsg::testing {

using Bytes = std::vector<uint8_t>;

// Concatenates text chunks and byte values: B("Tag", 0x02, 0x00) and so on.
struct Chunk {
  Bytes bytes;
  Chunk(int b) : bytes{static_cast<uint8_t>(b)} {}  // NOLINT
  Chunk(const char* text) : bytes(text, text + std::char_traits<char>::length(text)) {}  // NOLINT
  Chunk(std::string_view text) : bytes(text.begin(), text.end()) {}  // NOLINT
  Chunk(const Bytes& b) : bytes(b) {}  // NOLINT
  Chunk(const std::string& text) : bytes(text.begin(), text.end()) {}  // NOLINT
};
inline Bytes B(std::initializer_list<Chunk> chunks) {
  Bytes out;
  for (const Chunk& p : chunks) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}
// A property name: length byte and the name.
inline Bytes Name(std::string_view name) {
  return B({static_cast<int>(name.size()), name});
}
// A short string value: vaString, length byte, text.
inline Bytes Str(std::string_view text) {
  return B({0x06, static_cast<int>(text.size()), text});
}

inline Bytes ToStream(TNXCustomMessage& msg) {
  TNXMemoryStream stream;
  MessageToStream(&msg, &stream);
  return stream.Bytes();
}

inline bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}
inline bool StartsWith(const Bytes& all, const Bytes& head) {
  return all.size() >= head.size() && std::equal(head.begin(), head.end(), all.begin());
}
inline bool EndsWith(const Bytes& all, const Bytes& tail) {
  return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - tail.size());
}

// The object part that follows the last property record of a message: everything after
// the vaNull that ends the base property list (found by searching from `marker`).
inline std::string Hex(const Bytes& b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t x : b) {
    s += kHex[x >> 4];
    s += kHex[x & 15];
    s += ' ';
  }
  return s;
}

}  // namespace netmsg::testing
