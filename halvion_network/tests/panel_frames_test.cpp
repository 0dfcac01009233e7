// The panel link's frames: one per datagram, exactly, and a stream reader that takes every
// message class where the central station's keeps its own family only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvion_network/cms_link.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid002a_messages.h"
#include "netmsg/service_messages.h"

namespace panel_frames_test {

using hn_test::Bytes;
using hn_test::Frame;
using namespace netmsg;

// Each case but the first breaks one condition of an otherwise good frame, and the decoder answers
// with a null message rather than a partial one.
TEST(PanelFrames, ADatagramGivesAMessageOnlyWhenItIsExactlyOneFrame) {
  TNXPID0000_IdentifyMessage identify;
  const Bytes frame = Frame(identify);
  TNXDetectHalvionDevice big;
  // The payload alone is as large as the bound, so the header around it takes the frame over. The
  // frame is otherwise well formed, which leaves its size as the reason for refusal.
  big.SetData(Bytes(halvion_network::kMaxDatagramFrame, 0x11));
  Bytes withTail = frame;
  withTail.push_back(0);
  Bytes badSignature = frame;
  badSignature[7] = '1';
  Bytes longer = frame;
  // Byte 0 is part of the frame's length, so the header now announces more than the datagram
  // holds.
  longer[0] = static_cast<uint8_t>(longer[0] + 1);
  struct Case {
    const char* name;
    Bytes datagram;
    bool message;
  } const cases[] = {
      {"one frame", frame, true},
      {"a byte after it", withTail, false},
      {"a length beyond the datagram", longer, false},
      {"no signature", badSignature, false},
      {"the header alone", Bytes(frame.begin(), frame.begin() + 8), false},
      {"over a datagram's bound", Frame(big), false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = halvion_network::DecodeDatagramFrame(c.datagram.data(), c.datagram.size());
    EXPECT_EQ(message != nullptr, c.message);
    // The check above does not end the test on failure, so a null message must not be dereferenced
    // here.
    if (message) {
      EXPECT_EQ(message->ClassName(), "TNXPID0000_IdentifyMessage");
    }
  }
}

TEST(PanelFrames, ThePanelsReaderTakesEveryClassTheCentralStationsItsFamilyOnly) {
  TNXPID0000_IdentifyMessage identify;
  TNXPID002A_LogoutRequestMessage logout;
  Bytes line = Frame(identify);
  const Bytes second = Frame(logout);
  // Both frames go in as one run of bytes; the reader has to find the border between them itself.
  line.insert(line.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    halvion_network::CmsFrameReader::FilterFn filter;
    std::vector<std::string> classes;
  } const cases[] = {
      {"panel", &halvion_network::AnyMessage, {"TNXPID0000_IdentifyMessage", "TNXPID002A_LogoutRequestMessage"}},
      {"central station", &halvion_network::IsCmsMessage, {"TNXPID002A_LogoutRequestMessage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    halvion_network::CmsFrameReader reader(c.filter);
    std::vector<std::string> classes;
    // The callback owns each message it is given; just the class name outlives it.
    reader.Feed(line.data(), line.size(),
                [&](std::unique_ptr<TNXCustomMessage> m) { classes.push_back(m->ClassName()); });
    EXPECT_EQ(classes, c.classes);
    // A message the filter refuses is still consumed: the central station's reader skips the
    // identify frame and keeps no bytes of it, which is how it reaches the logout behind it.
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

}  // namespace panel_frames_test
