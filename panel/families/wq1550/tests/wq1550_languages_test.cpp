// The WQ1550 panel's languages: the language records, the label codec against bytes put
// together by hand from the label layouts (GB2312 pairs, code-page bytes through a charset
// map from a "DefData" fixture, plain low bytes), and the default labels from a default-label
// file written here.
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/items/panel_users.h"
#include "panel/items/zones.h"

#include <gtest/gtest.h>

#include <string>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_languages_test {

using wq1550_testing::DefDataFolders;
using wq1550_testing::StoredGroup;
using wq1550_testing::TempFolder;

TDynArray Padded(TDynArray Bytes, size_t Length = 16) {
  Bytes.resize(Length, 0x20);
  return Bytes;
}

TDynArray Encoded(const TWQ1550Panel& Panel, const std::u16string& Label, size_t Length = 16) {
  TDynArray bytes(Length, 0xEE);
  EXPECT_TRUE(Panel.EncodeLabel(Label, bytes));
  return bytes;
}

TPanelPtr<TWQ1550Panel> PanelOf(uint32_t ProductID) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  panel->SetProductID(ProductID);
  return panel;
}

TEST(WQ1550Languages, SetLanguageIDSetsCharsetCodePageAndWritesOnce) {
  auto panel = PanelOf(45412);
  panel->SetLanguageID(14);
  EXPECT_EQ(panel->LCDCharSet(), 177);
  EXPECT_EQ(panel->LanguageCodePage(), 1255);
  EXPECT_EQ(panel->LanguageID(), 14);
  EXPECT_EQ(panel->LanguageNameLabel(), "");
  EXPECT_EQ(StoredGroup(*panel, 0x12100, 1, 0x12100, 1), (TDynArray{14}));
  // The same language again writes nothing.
  panel->DSMan()->SetRecord(0x12100, 1, 0x12100, TDynArray{0}, TDataType::dtFile);
  panel->SetLanguageID(14);
  EXPECT_EQ(StoredGroup(*panel, 0x12100, 1, 0x12100, 1), (TDynArray{0}));
  // Ids above 28 are stored and written, charset and code page stay.
  panel->SetLanguageID(40);
  EXPECT_EQ(panel->LCDCharSet(), 177);
  EXPECT_EQ(panel->LanguageCodePage(), 1255);
  EXPECT_EQ(StoredGroup(*panel, 0x12100, 1, 0x12100, 1), (TDynArray{40}));
  EXPECT_EQ(GetLanguageName(40), "English");
  EXPECT_EQ(GetLanguageName(26), "FrenchCanadian");
}

TEST(WQ1550Languages, FillLanguageInfo) {
  auto panel = PanelOf(45412);
  panel->FillLanguageInfo();
  EXPECT_EQ(panel->LanguageID(), 0);
  EXPECT_EQ(panel->AudioID(), 0);
  EXPECT_EQ(panel->RFType(), TWQ1550RFType::rftUnknown);
  EXPECT_EQ(StoredGroup(*panel, 0x12100, 1, 0x12101, 1), (TDynArray{0}));
  EXPECT_EQ(StoredGroup(*panel, 0x12200, 1, 0x12200, 1), (TDynArray{0}));
  // Stored values come back through the setters.
  panel->DSMan()->SetRecord(0x12100, 1, 0x12100, TDynArray{5}, TDataType::dtFile);
  panel->DSMan()->SetRecord(0x12100, 1, 0x12101, TDynArray{3}, TDataType::dtFile);
  panel->DSMan()->SetRecord(0x12200, 1, 0x12200, TDynArray{2}, TDataType::dtFile);
  panel->FillLanguageInfo();
  EXPECT_EQ(panel->LanguageID(), 5);
  EXPECT_EQ(panel->LCDCharSet(), 238);
  EXPECT_EQ(panel->LanguageCodePage(), 1250);
  EXPECT_EQ(panel->AudioID(), 3);
  EXPECT_EQ(panel->RFType(), TWQ1550RFType::rft868MHz);
}

TEST(WQ1550Languages, ChineseLabelsAreGB2312Pairs) {
  auto panel = PanelOf(45413);
  panel->SetLanguageID(19);
  EXPECT_EQ(panel->LanguageCodePage(), 936);
  // "中文": D6D0 CEC4, then spaces.
  EXPECT_EQ(Encoded(*panel, u"\u4E2D\u6587"), Padded({0xD6, 0xD0, 0xCE, 0xC4}));
  // Nine characters are cut at the group's 16 bytes: 一二三四五六七八 (九 left out).
  const TDynArray eight = {0xD2, 0xBB, 0xB6, 0xFE, 0xC8, 0xFD, 0xCB, 0xC4,
                           0xCE, 0xE5, 0xC1, 0xF9, 0xC6, 0xDF, 0xB0, 0xCB};
  EXPECT_EQ(Encoded(*panel, u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D"), eight);
  std::u16string label = u"old";
  EXPECT_TRUE(panel->DecodeLabel(Padded({0xD6, 0xD0, 0xCE, 0xC4}), label, false));
  EXPECT_EQ(label, u"\u4E2D\u6587");
}

TEST(WQ1550Languages, ProductsChooseTheEightBitConversion) {
  TempFolder folder;
  // A charset map for the 45397: the code-page byte 'A' (65) shows as LCD code 0xC1, every
  // other byte as itself.
  std::string kpd = "[1252 Latin]\r\n";
  for (int b = 0; b < 256; ++b) kpd += std::to_string(b) + "=" + std::to_string(b == 65 ? 0xC1 : b) + "\r\n";
  folder.Write("DefData/DefaultsWQ1550.kpd", kpd);
  DefDataFolders folders(folder.Path());

  auto mapped = PanelOf(45397);
  EXPECT_EQ(Encoded(*mapped, u"AB"), Padded({0xC1, 0x42}));
  std::u16string label;
  std::string lcd;
  EXPECT_TRUE(mapped->DecodeLabel(Padded({0xC1, 0x42}), label, true, &lcd));
  EXPECT_EQ(label, u"AB");
  EXPECT_EQ(lcd, "\xC1" "B");

  // 45412: the code page only (é is 0xE9 in 1252), no map.
  auto codePage = PanelOf(45412);
  EXPECT_EQ(Encoded(*codePage, u"AB\u00E9"), Padded({0x41, 0x42, 0xE9}));
  EXPECT_TRUE(codePage->DecodeLabel(Padded({0x41, 0x42, 0xE9}), label, true));
  EXPECT_EQ(label, u"AB\u00E9");

  // 45413 outside the Chinese language: the low byte of each character (U+0151 gives 0x51).
  auto plain = PanelOf(45413);
  EXPECT_EQ(Encoded(*plain, u"A\u0151"), Padded({0x41, 0x51}));
  EXPECT_EQ(Encoded(*plain, u"Site", 32), Padded({'S', 'i', 't', 'e'}, 32));
  // Reading back there takes no label: cleared when asked, else kept; the LCD text is given.
  label = u"kept";
  EXPECT_FALSE(plain->DecodeLabel(Padded({0x41, 0x00, 0xFF, 0x42}), label, false, &lcd));
  EXPECT_EQ(label, u"kept");
  EXPECT_EQ(lcd, "A  B");
  EXPECT_FALSE(plain->DecodeLabel(Padded({0x41}), label, true));
  EXPECT_EQ(label, u"");
}

// The hexadecimal form of a counted UTF-16 text, as the default-label file holds it.
std::string CountedHex(const std::u16string& Text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string bytes;
  const uint32_t count = static_cast<uint32_t>(Text.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
  for (char16_t c : Text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

class WQ1550DefaultLabels : public ::testing::Test {
 protected:
  void WriteFile(int CodePage) {
    folder.Write("DefData/WQ1550DefaultLabel.lbl",
                 "[English]\r\nLanguage ID=0\r\nZone=" + CountedHex(u"Zone") + "\r\n"
                 "[Spanish]\r\nLanguage ID=2\r\nCode Page=" + std::to_string(CodePage) + "\r\n"
                 "Zone=" + CountedHex(u"Zona") + "\r\nUser=" + CountedHex(u"Usuario") + "\r\n"
                 "System Master=" + CountedHex(u"Maestro") + "\r\nSiren=00000000\r\n");
  }
  TempFolder folder;
  DefDataFolders folders{folder.Path()};
};

TEST_F(WQ1550DefaultLabels, SpanishSectionLabelsZonesAndUsersInTheFileImage) {
  WriteFile(1252);
  auto panel = PanelOf(45412);
  panel->SetLanguageID(2);
  int updated = 0;
  panel->OnUpdateDefaultLabels = [&updated](THalvion_Panel*) { ++updated; };
  panel->LoadDefaultLabels(true);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(panel->LanguageName(), "Spanish");
  EXPECT_EQ(panel->GetZoneList()->GetItem(4)->ZoneLabel(), u"Zona 05");
  EXPECT_EQ(StoredGroup(*panel, 1, 5, 1, 16), Padded({'Z', 'o', 'n', 'a', ' ', '0', '5'}));
  EXPECT_EQ(StoredGroup(*panel, 1, 5, 1, 16, TDataType::dtDevice), TDynArray(16, 0));
  EXPECT_EQ(panel->GetUserList()->GetItem(0)->UserLabel(), u"Maestro");
  EXPECT_EQ(panel->GetUserList()->GetItem(1)->UserLabel(), u"Usuario 02");
  EXPECT_EQ(StoredGroup(*panel, 7, 2, 1, 16), Padded({'U', 's', 'u', 'a', 'r', 'i', 'o', ' ', '0', '2'}));
  // The installer and the maintenance user are left alone; an empty text counts as absent.
  EXPECT_NE(panel->GetUserList()->GetItem(16)->UserLabel(), u"Usuario 17");
  EXPECT_EQ(StoredGroup(*panel, 13, 1, 1, 16), TDynArray(16, 0));
}

TEST_F(WQ1550DefaultLabels, BothImagesUnlessFileOnly) {
  WriteFile(1252);
  auto panel = PanelOf(45412);
  panel->SetLanguageID(2);
  panel->LoadDefaultLabels(false);
  EXPECT_EQ(StoredGroup(*panel, 1, 64, 1, 16, TDataType::dtDevice), Padded({'Z', 'o', 'n', 'a', ' ', '6', '4'}));
}

TEST_F(WQ1550DefaultLabels, AnotherCodePageWritesNothing) {
  WriteFile(1250);
  auto panel = PanelOf(45412);
  panel->SetLanguageID(2);
  int updated = 0;
  panel->OnUpdateDefaultLabels = [&updated](THalvion_Panel*) { ++updated; };
  panel->LoadDefaultLabels(true);
  EXPECT_EQ(updated, 0);
  EXPECT_EQ(panel->GetZoneList()->GetItem(4)->ZoneLabel(), u"");
  EXPECT_EQ(StoredGroup(*panel, 1, 5, 1, 16), TDynArray(16, 0));
}

TEST(WQ1550Languages, NoDefaultLabelFileChangesNothing) {
  TempFolder folder;
  DefDataFolders folders(folder.Path());
  auto panel = PanelOf(45412);
  int updated = 0;
  panel->OnUpdateDefaultLabels = [&updated](THalvion_Panel*) { ++updated; };
  panel->LoadDefaultLabels(false);
  EXPECT_EQ(updated, 0);
  EXPECT_EQ(panel->LanguageName(), "English");
}

}  // namespace wq1550_languages_test
}  // namespace panel
