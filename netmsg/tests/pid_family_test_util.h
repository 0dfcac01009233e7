// Shared code of the protocol-family tests: filling every published property (nested
// objects too), the round trip of one class through its stream, Assign and Clone, and
// record encoders for golden property blocks.
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/tests/fill_properties.h"
#include "netmsg/tests/stream_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace netmsg::testing {

inline std::unique_ptr<TNXCustomMessage> CreateByName(const std::string& name) {
  const TClassInfo* info = FindClass(name);
  if (!info || !info->InheritsFrom(TNXCustomMessage::StaticClassInfo())) return nullptr;
  return std::unique_ptr<TNXCustomMessage>(static_cast<TNXCustomMessage*>(info->CreateInstance().release()));
}

inline std::unique_ptr<TNXCustomMessage> FromBytes(const Bytes& bytes) {
  TNXMemoryStream stream;
  stream.Assign(bytes);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_EQ(StreamToMessage(msg, &stream), S_OK);
  return msg;
}

// Fills a message of the class (plus what `extra` adds outside the properties), and checks
// that its stream rebuilds a message of the same class that writes the same bytes, and
// that a clone writes them too once `beforeCompare` has run on it.
inline void CheckRoundTrip(const std::string& className, int seed,
                           const std::function<void(TNXCustomMessage&)>& extra = {},
                           const std::function<void(TNXCustomMessage& clone,
                                                    const TNXCustomMessage& source)>& beforeCompare = {}) {
  SCOPED_TRACE(className);
  auto msg = CreateByName(className);
  ASSERT_TRUE(msg) << "not registered";
  ASSERT_EQ(msg->ClassName(), className);
  // A fresh message reads back from its own stream.
  const Bytes fresh = ToStream(*msg);
  auto freshBack = FromBytes(fresh);
  ASSERT_TRUE(freshBack);
  EXPECT_EQ(ToStream(*freshBack), fresh);

  FillAll(*msg, seed);
  if (msg->Is<TNXStreamMessage>()) static_cast<TNXStreamMessage&>(*msg).SetData({1, 2, 3});
  if (extra) extra(*msg);
  const Bytes first = ToStream(*msg);
  auto back = FromBytes(first);
  ASSERT_TRUE(back);
  ASSERT_EQ(&back->ClassInfo(), &msg->ClassInfo());
  EXPECT_EQ(ToStream(*back), first);

  auto clone = back->Clone();
  ASSERT_TRUE(clone);
  // The two delays are left alone by every Assign.
  clone->DelayBetweenReadAndWrite = back->DelayBetweenReadAndWrite;
  clone->AddModuleDelayBeforeWrite = back->AddModuleDelayBeforeWrite;
  if (beforeCompare) beforeCompare(*clone, *back);
  EXPECT_EQ(ToStream(*clone), first);
}

// Property records of a golden property block.
inline Bytes Int(int32_t v) {
  if (v >= -128 && v <= 127) return B({0x02, v & 0xFF});
  if (v >= -32768 && v <= 32767) return B({0x03, v & 0xFF, (v >> 8) & 0xFF});
  return B({0x04, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF});
}
inline Bytes Rec(std::string_view name, const Bytes& value) { return B({Name(name), value}); }
inline Bytes RecInt(std::string_view name, int32_t v) { return Rec(name, Int(v)); }
inline Bytes RecBool(std::string_view name, bool v) { return Rec(name, B({v ? 0x09 : 0x08})); }
inline Bytes RecIdent(std::string_view name, std::string_view ident) {
  return Rec(name, B({0x07, static_cast<int>(ident.size()), ident}));
}
inline Bytes RecEmptySet(std::string_view name) { return Rec(name, B({0x0B, 0x00})); }
// The stream of an empty collection property.
inline Bytes EmptyCollection(std::string_view name) { return Rec(name, B({0x0E, 0x00})); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace netmsg::testing
