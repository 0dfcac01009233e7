/*
 * Tests the address edit as a user and as a program meet it: through its properties, through typed
 * keys and through painted pixels. A small host window holds the edit and a plain line edit that
 * serves as a place to move the focus to. The edit has two layers, the texts in its four octet
 * fields and the address its properties report. Typing changes the first at once and the second
 * when an octet is left, so the tests read both separately.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>
#include <stdexcept>

#include "controls/edits/ip_edit.h"
#include "controls/tests/test_support.h"

namespace controls {
namespace ip_edit_test {

using testing::ShowActive;
using testing::WaitUntil;

class IPHost {
 public:
  IPHost() : host_(testing::NewHost(QColor(230, 230, 230), QSize(200, 80))) {
    other = new QLineEdit(host_.get());
    other->move(10, 45);
    edit = new TumIPEdit(host_.get());
    edit->move(10, 10);
  }
  bool Show() { return ShowActive(host_.get()); }
  // Needs a shown, active window, because Qt gives the focus only there. The tab reason also makes
  // a line edit select its whole text, which the typing cases build on.
  bool Focus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    return WaitUntil([w] { return w->hasFocus(); });
  }
  // The keys go to whichever widget has the focus, as typed keys do.
  void Keys(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      // Looked up again for each key, since the key before may have moved the focus to another
      // octet.
      QWidget* target = QApplication::focusWidget();
      switch (*k) {
        case '.': QTest::keyClick(target, Qt::Key_Period, Qt::NoModifier); break;
        case ' ': QTest::keyClick(target, Qt::Key_Space); break;
        case '<': QTest::keyClick(target, Qt::Key_Left); break;
        case '>': QTest::keyClick(target, Qt::Key_Right); break;
        case 'B': QTest::keyClick(target, Qt::Key_Backspace); break;
        case 'T': QTest::keyClick(target, Qt::Key_Tab); break;
        case 'E': QTest::keyClick(target, Qt::Key_Return); break;
        case 'H': QTest::keyClick(target, Qt::Key_Home); break;
        case 'e': QTest::keyClick(target, Qt::Key_End); break;
        // Meant for digits alone: '5' - '0' is 5, which gives Qt::Key_5. A new letter code needs
        // its own case above.
        default: QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_0 + (*k - '0'))); break;
      }
    }
  }
  // Which octet has the focus (0: none).
  int Focused() const {
    for (int i = 1; i <= 4; ++i)
      if (edit->Octet(i)->hasFocus()) return i;
    return 0;
  }
  // Reads what the fields show, not what the properties say; during typing the two can differ.
  QString Octets() const {
    QStringList texts;
    for (int i = 1; i <= 4; ++i) texts << edit->Octet(i)->text();
    return texts.join(QLatin1Char('|'));
  }

  TumIPEdit* edit;
  QLineEdit* other;

 private:
  // The one owner here: the edit and the line edit are its Qt children and are deleted with it.
  std::unique_ptr<QWidget> host_;
};

TEST(IPEdit, PropertiesDescribeOneAddress) {
  IPHost h;
  TumIPEdit* e = h.edit;
  EXPECT_EQ(e->Text(), QString());
  EXPECT_EQ(h.Octets(), QLatin1String("0|0|0|0"));
  e->SetIPLong(static_cast<int32_t>(192u | 168u << 8 | 1u << 16 | 10u << 24));
  EXPECT_EQ(e->Text(), QLatin1String("192.168.1.10"));
  EXPECT_EQ(e->IP1(), 192);
  EXPECT_EQ(e->IP4(), 10);
  EXPECT_EQ(h.Octets(), QLatin1String("192|168|1|10"));
  e->SetIP3(9);
  EXPECT_EQ(e->Text(), QLatin1String("192.168.9.10"));
  EXPECT_EQ(e->IPLong(), static_cast<int32_t>(192u | 168u << 8 | 9u << 16 | 10u << 24));
  EXPECT_TRUE(e->SetText(QStringLiteral("10,0,0,7")));
  EXPECT_EQ(e->Text(), QLatin1String("10.0.0.7"));
  EXPECT_EQ(h.Octets(), QLatin1String("10|0|0|7"));
  EXPECT_TRUE(e->SetText(QStringLiteral("255.255.255.255")));
  // All 32 bits are set, which reads as -1 in a signed integer. It is a valid address, so -1 must
  // not be taken for an error.
  EXPECT_EQ(e->IPLong(), -1);
  EXPECT_EQ(h.Octets(), QLatin1String("255|255|255|255"));
}

// A text that is not an address used to become 255.255.255.255 (a refused part above 255)
// or to leave the new text beside the old octets (a part that is not a number).
TEST(IPEdit, RefusedTextsLeaveTheAddressAsItWas) {
  const char* refused[] = {"300.1.1.1", "1.2.x.4", "1.2.3.4.5", "", "-1.2.3.4"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    IPHost h;
    TumIPEdit* e = h.edit;
    ASSERT_TRUE(e->SetText(QStringLiteral("10.1.2.3")));
    const int32_t before = e->IPLong();
    int changes = 0;
    // Attached after the first SetText, so the count covers the refused text alone.
    e->OnChange = [&](QObject*) { ++changes; };
    EXPECT_FALSE(e->SetText(QLatin1String(text)));
    EXPECT_EQ(e->Text(), QLatin1String("10.1.2.3"));
    EXPECT_EQ(e->IPLong(), before);
    EXPECT_EQ(h.Octets(), QLatin1String("10|1|2|3"));
    EXPECT_EQ(changes, 0);
  }
}

TEST(IPEdit, TypingMovesThroughTheOctets) {
  // The keys use the letter codes of IPHost::Keys: "H<" is Home and then Left. Keys such as "e"
  // and "H" come first where the start text must survive, because they drop the selection that
  // focusing made; "B" without them deletes the whole "123". The focus moves on once no further
  // digit could fit: 26 would become at least 260, while 25 can still grow to 255.
  const struct {
    const char* name;
    int start;            // octet that gets the focus
    const char* startText;
    const char* keys;
    int focused;          // octet with the focus after the keys
    const char* octets;   // octet texts after the keys
  } cases[] = {
      {"25 then 6 refused", 1, "25", "e6", 1, "25|0|0|0"},
      {"25 then 5 taken, focus moves on", 1, "25", "e5", 2, "255|0|0|0"},
      {"2 then 6 moves on", 1, "", "26", 2, "26|0|0|0"},
      {"2 then 5 waits", 1, "", "25", 1, "25|0|0|0"},
      {"a full stop moves on", 2, "", "1.", 3, "0|1|0|0"},
      {"a space moves on", 2, "", "1 ", 3, "0|1|0|0"},
      {"Right at the end of the fourth goes to the first", 4, "7", "e>", 1, "0|0|0|7"},
      {"Left at the start of the first goes to the fourth", 1, "7", "H<", 4, "7|0|0|0"},
      {"Backspace at the start goes back", 3, "4", "HB", 2, "0|0|4|0"},
      {"Tab wraps to the first", 4, "", "T", 1, "0|0|0|0"},
      {"Enter moves on", 2, "", "E", 3, "0|0|0|0"},
      {"a full octet: a digit overwrites", 1, "123", "H2", 1, "223|0|0|0"},
      {"a full octet: a digit that goes above 255 is refused", 1, "123", "H9", 1, "123|0|0|0"},
      {"Backspace on the whole text", 1, "123", "B", 1, "0|0|0|0"},
      {"007 shows 7 on leaving", 1, "", "007.", 2, "7|0|0|0"},
      {"an empty octet shows 0 on leaving", 1, "", ".", 2, "0|0|0|0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPHost h;
    ASSERT_TRUE(h.Show());
    TumIPMaskEdit* octet = h.edit->Octet(c.start);
    octet->setText(QLatin1String(c.startText));
    ASSERT_TRUE(h.Focus(octet));
    h.Keys(c.keys);
    EXPECT_EQ(h.Focused(), c.focused);
    // Leaving the last octet tidies its text as well, so an emptied field reads 0 and "007" reads
    // 7 before the comparison.
    ASSERT_TRUE(h.Focus(h.other));
    EXPECT_EQ(h.Octets(), QLatin1String(c.octets));
  }
}

TEST(IPEdit, PropertiesFollowWhenAnOctetIsLeft) {
  IPHost h;
  TumIPEdit* e = h.edit;
  int changes = 0;
  e->OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, e);
    ++changes;
  };
  ASSERT_TRUE(h.Show());
  e->setFocus(Qt::TabFocusReason);  // the control passes the focus to the first octet
  ASSERT_TRUE(WaitUntil([&] { return h.Focused() == 1; }));
  h.Keys("19");
  // OnChange reports every keystroke, while the address waits until the octet is left; IP1 is
  // therefore still 0 after "19".
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(e->IP1(), 0);
  EXPECT_EQ(e->Text(), QString());
  h.Keys("2");  // 192: the focus moves on and the octet is left
  EXPECT_EQ(h.Focused(), 2);
  EXPECT_EQ(e->IP1(), 192);
  EXPECT_EQ(e->Text(), QLatin1String("192.0.0.0"));
  EXPECT_EQ(e->IPLong(), 192);
  // A paste above 255 moves on like a typed value, but is not taken: the octet keeps its
  // value. A paste that is not digits is refused.
  TumIPMaskEdit* second = e->Octet(2);
  // The selection makes the insert replace the "0" instead of adding to it.
  second->selectAll();
  second->insert(QStringLiteral("999"));
  EXPECT_EQ(h.Focused(), 3);
  EXPECT_EQ(second->text(), QLatin1String("0"));
  EXPECT_EQ(e->IP2(), 0);
  TumIPMaskEdit* third = e->Octet(3);
  third->selectAll();
  third->insert(QStringLiteral("1a"));
  EXPECT_EQ(third->text(), QLatin1String("0"));
  EXPECT_EQ(e->Text(), QLatin1String("192.0.0.0"));
}

TEST(IPEdit, HandlersThatThrowAreContained) {
  IPHost h;
  TumIPEdit* e = h.edit;
  int keys = 0;
  e->OnKeyDown = [&](QObject* sender, int&, Qt::KeyboardModifiers) {
    EXPECT_EQ(sender, e->Octet(1));
    ++keys;
    // An exception must not travel through Qt's event delivery, so the edit has to catch it. The
    // check below shows that the key still reaches the field.
    throw std::runtime_error("handler");
  };
  e->OnChange = [](QObject*) { throw std::runtime_error("handler"); };
  ASSERT_TRUE(h.Show());
  ASSERT_TRUE(h.Focus(e->Octet(1)));
  h.Keys("5");
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(e->Octet(1)->text(), QLatin1String("5"));
}

// The connection-settings window shows an account's last address in a disabled edit.
TEST(IPEdit, ADisabledEditOnlyShowsItsAddress) {
  IPHost h;
  TumIPEdit* e = h.edit;
  // A colour unlike the usual backgrounds, so a matching pixel can only come from this setting.
  const QColor disabled(200, 180, 160);
  e->SetColorDisabled(disabled);
  e->SetEnabled(false);
  // Disabling blocks the user, not the program: the address can still be set from code.
  ASSERT_TRUE(e->SetText(QStringLiteral("10.20.30.40")));
  ASSERT_TRUE(h.Show());
  EXPECT_EQ(h.Octets(), QLatin1String("10|20|30|40"));
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(e->Octet(i)->isEnabled());
  e->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(h.Focused(), 0);
  const QImage image = testing::Grab(e);
  // The first octet starts at (3, 3), so this pixel lies just outside it. The second sample is
  // taken one pixel inside the octet's corner, away from its digits.
  EXPECT_EQ(image.pixelColor(2, 2), disabled);  // the control's background
  const QRect octet = e->Octet(1)->geometry();
  EXPECT_EQ(image.pixelColor(octet.left() + 1, octet.top() + 1), disabled);
  // Enabled again, the background is Color.
  e->SetEnabled(true);
  EXPECT_EQ(testing::Grab(e).pixelColor(2, 2), e->Color());
}

TEST(IPEdit, SizesItselfFromItsFont) {
  IPHost h;
  TumIPEdit* e = h.edit;
  ASSERT_TRUE(h.Show());
  const QFontMetrics fm(e->font());
  const int w = fm.horizontalAdvance(QStringLiteral("666")) + 1;
  const int hh = fm.boundingRect(QStringLiteral("Sj!`,")).height() + 2;
  // With w 22 and hh 16 the edit is 108 by 22. The octets then start at x 3, 30, 57 and 84, that
  // is 27 apart, and are 17 high.
  EXPECT_EQ(e->size(), QSize(4 * w + 20, hh + 6));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(e->Octet(i)->geometry(), QRect((w + 5) * i - w - 2, 3, w, e->height() - 5));
  e->SetAutoSize(false);
  e->resize(150, 30);
  EXPECT_EQ(e->size(), QSize(150, 30));
  // With AutoSize off the given size stays, and the octets still follow the height: 30 - 5 is 25.
  EXPECT_EQ(e->Octet(1)->height(), 25);
}

}  // namespace ip_edit_test
}  // namespace controls
