// The stored connection parameters of a panel description: golden bytes made here from the
// stored layout (the connect messages' own object parts come from the message library's
// writer), the older form without the mark, and the bounds of the readers.
#include <gtest/gtest.h>

#include "comm/site_info/site_info.h"

namespace connect_params_test {

using namespace comm;

// ---- Hand-made values of the persistent stream.

std::string U8(uint8_t b) { return std::string(1, static_cast<char>(b)); }
// Low byte first: 0x1234 gives the bytes 34 12. The two wider helpers build on this one, so the
// byte order is decided here alone.
std::string LE16(uint16_t v) { return U8(v & 0xFF) + U8(v >> 8); }
std::string LE32(uint32_t v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }
std::string LE64(uint64_t v) { return LE32(static_cast<uint32_t>(v)) + LE32(static_cast<uint32_t>(v >> 32)); }
// A short ASCII string value.
std::string Text(const std::string& s) { return "\x06" + U8(static_cast<uint8_t>(s.size())) + s; }
// A property name (length byte and bytes, no tag).
std::string Name(const std::string& s) { return U8(static_cast<uint8_t>(s.size())) + s; }
// An identifier has its own tag, unlike a string value: enumeration values such as nptLAN are
// stored by name, not by number.
std::string Ident(const std::string& s) { return "\x07" + Name(s); }
// Takes the narrowest of three signed widths, each with its own tag. 8 becomes 02 08, while 60000
// is beyond 32767 and becomes 04 60 EA 00 00. The golden comparison is byte for byte, so a wider
// form of the same number would fail it.
std::string Int(int32_t v) {
  if (v >= -128 && v <= 127) return "\x02" + U8(static_cast<uint8_t>(v));
  if (v >= -32768 && v <= 32767) return "\x03" + LE16(static_cast<uint16_t>(v));
  return "\x04" + LE32(static_cast<uint32_t>(v));
}
// The tag alone carries the value; no payload byte follows it.
std::string Bool(bool v) { return v ? "\x09" : "\x08"; }
// Both lists and the connection profile open with these four bytes. A stream of the older form
// therefore starts with them, where the newer form has the mark.
const std::string kSignature = "TPF0";
const std::string kListBegin = "\x01";
const std::string kEnd = std::string(1, '\0');

// The mark {DFDD18CF-5590-4D38-9117-1B0504783109} in the binary GUID layout.
const std::string kMark = "\xCF\x18\xDD\xDF\x90\x55\x38\x4D\x91\x17\x1B\x05\x04\x78\x31\x09";

// The retry and wait values are parameters so that the sets can differ; the incremental retry and
// the session timeout are the same in each set.
std::string NetworkSet(const std::string& label, const std::string& description, const std::string& type,
                       int32_t retry, int32_t count, int32_t waitPush) {
  std::string props = Name("ParamLabel") + Text(label);
  // An empty description is left out altogether, not stored as an empty string. The Custom set
  // takes this path.
  if (!description.empty()) props += Name("Description") + Text(description);
  props += Name("ParamType") + Ident(type) + Name("RetryTimeOut") + Int(retry) + Name("RetryCount") + Int(count) +
           Name("IncrementalRetry") + Bool(true) + Name("WaitPushTimeOut") + Int(waitPush) +
           Name("SessionTimeOut") + Int(60000);
  // The class name stands twice: first as the item's entry in the list, as MessageList puts it
  // before an object part, then at the head of the set's own part.
  return Text("TNetworkParams") + Text("TNetworkParams") + kListBegin + props + kEnd;
}

// The eight connect messages in their stored order, each with values of its own.
struct Messages {
  // The three serial ports differ (3, 4 and 7), so a value loaded into the wrong message shows up
  // in the checks.
  Messages() {
    serial.SerialPort = 3;
    serial.BaudRate = 57600;
    modem.PanelPhoneNumber = "5551234";
    modem.SerialPort = 4;
    socket.Address = "10.1.2.3";
    socket.Port = 10001;
    qp903.UserName = "installer";
    qp903.Password = "module-pw";
    dns.IPAddress = "panel.example";
    dns.IPPort = 10005;
    gprs.CallBackAddress = "10.9.8.7";
    gprs.CallBackPort = 15001;
    mdx.UserName = "mdx-user";
    memKey.SerialPort = 7;
  }
  // The pointers lead into this object, which must outlive the returned vector. The two serial
  // messages share a class, so only their order tells the direct link from the memory key.
  std::vector<netmsg::TNXCustomMessage*> InOrder() {
    return {&serial, &modem, &socket, &qp903, &dns, &gprs, &mdx, &memKey};
  }
  netmsg::TNXChannel_ConnectSerialMessage serial;
  netmsg::TNXChannel_ModemConnectMessage modem;
  netmsg::TNXChannel_ConnectSocketMessage socket;
  netmsg::TNXQP903_ConnectMessage qp903;
  netmsg::TNXQueryDNSMessage dns;
  netmsg::TNXChannel_ConnectGPRSSocketMessage gprs;
  netmsg::TNXMDX_ConnectMessage mdx;
  netmsg::TNXChannel_ConnectSerialMessage memKey;
};

// A message's object part as the message library writes it.
std::string ObjectPart(netmsg::TNXCustomMessage& message) {
  // The expected bytes follow whatever the library writes for a message, so these tests pin the
  // layout around the object parts rather than inside them.
  foundation::TMemoryStream stream;
  netmsg::TNXWriter writer(stream);
  message.Write_Data(writer);
  return stream.Bytes();
}

std::string MessageList(const std::vector<netmsg::TNXCustomMessage*>& items) {
  // The options are stored as a set: the tag 0B, the name of each member, then an empty name,
  // which is a single zero byte. The kEnd after it closes the property list, so two zero bytes in
  // a row are intended. The item count comes only after the repeated class name.
  std::string bytes = kSignature + Text("TConnectionParamList") + kListBegin + Name("SelectedConnectionType") +
                      Ident("ctIPSocket") + Name("ConnectionOptions") + "\x0B" + Name("co_AutoReadProgramming") +
                      Name("co_AutoReadMonitoring") + Name("") + kEnd + Text("TConnectionParamList") +
                      Int(static_cast<int32_t>(items.size()));
  // No length is stored with an item. A reader that doesn't know the class name cannot tell where
  // the next item starts.
  for (netmsg::TNXCustomMessage* item : items) bytes += Text(item->ClassName()) + ObjectPart(*item);
  return bytes;
}

// Index 1 counts from zero and selects the WAN set, the only one with values of its own (12, 7,
// 15); the other two share 8, 3, 10.
std::string NetworkList() {
  return kSignature + Text("TNetworkParamList") + kListBegin + Name("NetworkParamIndex") + Int(1) + kEnd +
         Text("TNetworkParamList") + Int(3) + NetworkSet("LAN", "Local Area Network", "nptLAN", 8, 3, 10) +
         NetworkSet("WAN", "Wide Area Network", "nptWAN", 12, 7, 15) +
         NetworkSet("Custom", "", "nptCustom", 8, 3, 10);
}

// Each card ends with a line break, the last one too, so two cards of nine characters take 22
// bytes.
const std::string kCards = "CARD-0001\r\nCARD-0002\r\n";

// Outside the two lists the fields are raw little-endian values without tags: four 16-bit ids
// after the mark, then a 32-bit language id, one byte for the character set and a 64-bit byte
// count before the card text.
std::string Golden(Messages& messages) {
  return kMark + LE16(0x1234) + LE16(0x0102) + LE16(0x0A0B) + LE16(0x0C0D) + MessageList(messages.InOrder()) +
         NetworkList() + LE32(20) + U8(204) + LE64(kCards.size()) + kCards;
}

TEST(ConnectParams, GoldenBytesLoadIntoAFreshDescriptionAndSaveBackByteForByte) {
  RegisterSiteInfoClasses();
  Messages messages;
  const std::string golden = Golden(messages);
  foundation::TMemoryStream in(golden);
  TPanelInfo info;
  info.LoadConnectParamsFromStream(in);

  // These two are the first and the last of the four stored ids; the two between them are covered
  // by the comparison of the saved bytes.
  EXPECT_EQ(info.CompatibilityInfo().PCCompatibilityID, 0x1234);
  EXPECT_EQ(info.CompatibilityInfo().PanelRadicalCompatibilityID, 0x0C0D);
  EXPECT_EQ(info.SelectedConnectionType, TConnectionType::ctIPSocket);
  EXPECT_EQ(info.ConnectionOptions, co_AutoReadProgramming | co_AutoReadMonitoring);
  EXPECT_EQ(info.ConnectSerialParams().SerialPort, 3);
  EXPECT_EQ(info.ConnectModemParams().PanelPhoneNumber, "5551234");
  EXPECT_EQ(info.ConnectSocketParams().Address, "10.1.2.3");
  EXPECT_EQ(info.ConnectQP903Params().Password, "module-pw");
  EXPECT_EQ(info.ConnectDNSParams().IPPort, 10005);
  EXPECT_EQ(info.ConnectGPRSParams().CallBackPort, 15001);
  EXPECT_EQ(info.ConnectMDXParams().UserName, "mdx-user");
  EXPECT_EQ(info.MemKeyConnectSerialParams().SerialPort, 7);
  EXPECT_EQ(info.NetworkParamList().NetworkParamIndex, 1);
  ASSERT_EQ(info.NetworkParamList().Count(), 3);
  // Seven retries occur only in the WAN set, so this also proves the order of the sets.
  EXPECT_EQ(info.NetworkParamList().Items(1)->RetryCount, 7);
  EXPECT_EQ(info.LanguageID(), 20);
  EXPECT_EQ(info.LCDCharSet, 204);
  // The line break after the last card must not produce an empty third entry.
  EXPECT_EQ(info.AccessCardList, (std::vector<std::string>{"CARD-0001", "CARD-0002"}));

  foundation::TMemoryStream out;
  info.SaveConnectParamsToStream(out);
  // Catches what the single checks leave out, such as integer widths, property order and the
  // omitted description.
  EXPECT_EQ(out.Bytes(), golden);
}

TEST(ConnectParams, TheOlderFormWithoutTheMarkLoadsItsMessagesAndKeepsTheIds) {
  RegisterSiteInfoClasses();
  Messages messages;
  foundation::TMemoryStream in(MessageList(messages.InOrder()));
  TPanelInfo info;
  // Values other than zero, so that ids kept by the load differ from those of a fresh description.
  info.CompatibilityInfo().PCCompatibilityID = 5;
  info.CompatibilityInfo().PanelCompatibilityID = 6;
  // This also sets the character set, which is where the 204 checked below comes from.
  info.SetLanguageID(15);
  info.AccessCardList = {"kept"};
  info.LoadConnectParamsFromStream(in);
  EXPECT_EQ(info.ConnectSocketParams().Port, 10001);
  EXPECT_EQ(info.ConnectModemParams().SerialPort, 4);
  EXPECT_EQ(info.MemKeyConnectSerialParams().SerialPort, 7);
  EXPECT_EQ(info.CompatibilityInfo().PCCompatibilityID, 5);
  EXPECT_EQ(info.CompatibilityInfo().PanelCompatibilityID, 6);
  // The stream ends after the list: the rest stays as it was.
  EXPECT_EQ(info.LanguageID(), 15);
  EXPECT_EQ(info.LCDCharSet, 204);
  EXPECT_EQ(info.NetworkParamList().NetworkParamIndex, -1);
  EXPECT_EQ(info.AccessCardList, std::vector<std::string>{"kept"});
}

// A stored id of zero and an empty card text count as nothing stored: loading them must not erase
// what the description already has.
TEST(ConnectParams, StoredZeroIdsAndNoCardsKeepWhatIsHeld) {
  RegisterSiteInfoClasses();
  TPanelInfo source;  // ids 0, no access cards
  foundation::TMemoryStream stream;
  source.SaveConnectParamsToStream(stream);
  // The card byte count is the last field, so without cards the stream ends in eight zero bytes.
  EXPECT_EQ(stream.Bytes().substr(stream.Bytes().size() - 8), LE64(0));
  // Loading starts at the stream's position, which saving has left at the end.
  stream.SetPosition(0);
  TPanelInfo info;
  info.CompatibilityInfo().PanelRadicalCompatibilityID = 9;
  info.AccessCardList = {"held"};
  info.LoadConnectParamsFromStream(stream);
  EXPECT_EQ(info.CompatibilityInfo().PanelRadicalCompatibilityID, 9);
  EXPECT_EQ(info.AccessCardList, std::vector<std::string>{"held"});
}

TEST(ConnectParams, SerialMessagesFillTheDirectLinkThenTheMemoryKey) {
  RegisterSiteInfoClasses();
  netmsg::TNXChannel_ConnectSerialMessage first, second, third;
  first.SerialPort = 1;
  second.SerialPort = 2;
  third.SerialPort = 3;
  // Without the mark this is read as the older form, so a bare message list is enough.
  foundation::TMemoryStream in(MessageList({&first, &second, &third}));
  TPanelInfo info;
  info.LoadConnectParamsFromStream(in);
  EXPECT_EQ(info.ConnectSerialParams().SerialPort, 1);
  EXPECT_EQ(info.MemKeyConnectSerialParams().SerialPort, 3);  // the third overwrites the second
}

TEST(ConnectParams, AnItemOfAnUnknownClassEndsTheListKeepingTheItemsBefore) {
  RegisterSiteInfoClasses();
  netmsg::TNXChannel_ConnectSocketMessage socket;
  socket.Port = 4242;
  netmsg::TNXChannel_ConnectSerialMessage serial;
  // The header has no properties here, and the count promises three items. The serial message
  // after the unknown one is valid, yet it is lost too, since the reader cannot find its start.
  std::string bytes = kSignature + Text("TConnectionParamList") + kListBegin + kEnd + Text("TConnectionParamList") +
                      Int(3) + Text(socket.ClassName()) + ObjectPart(socket) + Text("TNoSuchConnectMessage") +
                      ObjectPart(serial) + Text(serial.ClassName()) + ObjectPart(serial);
  foundation::TMemoryStream in(bytes);
  TConnectionParamList list;
  list.LoadFromStream(in, -5);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(static_cast<netmsg::TNXChannel_ConnectSocketMessage*>(list.Items(0))->Port, 4242);

  // A count far beyond the bytes reserves nothing and reads what is there.
  std::string huge = kSignature + Text("TConnectionParamList") + kListBegin + kEnd + Text("TConnectionParamList") +
                     Int(0x7FFFFFFF) + Text(socket.ClassName()) + ObjectPart(socket);
  foundation::TMemoryStream hugeIn(huge);
  // The list still holds the socket message from the first load. A count of one afterwards shows
  // that loading replaces the content; adding to it would give two.
  list.LoadFromStream(hugeIn, 0);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ConnectParams, AProfileTakesItsDataOnlyWhenAllOfItIsThere) {
  RegisterSiteInfoClasses();
  netmsg::TNXChannel_ConnectSocketMessage socket;
  socket.Address = "10.0.0.9";
  TConnectionProfile profile;
  profile.ConnectionType = TConnectionType::ctIPSocket;
  ASSERT_TRUE(profile.SetConnectionParams(&socket));
  foundation::TMemoryStream stored;
  profile.SaveToStream(stored);
  // Only the head is compared, because the connection data follows it. Its size is stored as a
  // property, which lets the reader notice missing bytes.
  const std::string expectedHead = kSignature + Text("TConnectionProfile") + kListBegin + Name("ConnectionType") +
                                   Ident("ctIPSocket") + Name("ConnectionDataSize") +
                                   Int(static_cast<int32_t>(profile.ConnectionData.Size())) + kEnd +
                                   Text("TConnectionProfile");
  EXPECT_EQ(stored.Bytes().substr(0, expectedHead.size()), expectedHead);

  TConnectionProfile back;
  back.LoadFromStream(stored);
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  ASSERT_TRUE(back.GetConnectionParams(message));
  EXPECT_EQ(static_cast<netmsg::TNXChannel_ConnectSocketMessage*>(message.get())->Address, "10.0.0.9");

  std::string cut = stored.Bytes();
  // One byte less than the stored size is enough: the load must leave the data empty instead of
  // keeping the shorter part.
  cut.pop_back();
  foundation::TMemoryStream cutIn(cut);
  TConnectionProfile partial;
  partial.LoadFromStream(cutIn);
  EXPECT_EQ(partial.ConnectionData.Size(), 0);
  // The return value decides here, since the message variable was already filled by the earlier
  // successful call.
  EXPECT_FALSE(partial.GetConnectionParams(message));
}

}  // namespace connect_params_test
