// The gallery's shots of the spin edits and the IP address edit.
#include <QApplication>
#include <QCursor>
#include <QThread>
#include <functional>
#include <memory>

#include "controls/edits/ip_edit.h"
#include "controls/edits/spin_edit.h"
#include "tools/controls_gallery/gallery.h"

namespace gallery {

namespace {

using namespace controls;

// Edit cannot be deduced from a lambda passed as a std::function, so each call names the class.
// The set-up callback runs before Grab, which then takes the edit's final size.
template <class Edit>
void Shot(std::vector<TGalleryShot>& shots, const QString& name, const std::function<void(QWidget*, Edit*)>& setUp) {
  auto host = NewHost();
  auto* edit = new Edit(host.get());
  setUp(host.get(), edit);
  shots.push_back(Grab(name, host.get(), edit));
}

}  // namespace

// The sizes set here change the width and keep the height each edit chose for itself.
void EditShots(std::vector<TGalleryShot>& shots) {
  Shot<TKvRzSpinEdit>(shots, QStringLiteral("spin_edit_special_char"), [](QWidget*, TKvRzSpinEdit* e) {
    e->resize(70, e->height());
    e->SetAddSpecialChar('+');
    e->SetValue(25);
  });
  Shot<TKvRzSpinEdit>(shots, QStringLiteral("spin_edit_zero_replaced"), [](QWidget*, TKvRzSpinEdit* e) {
    e->resize(70, e->height());
    e->SetReplaceZeroBy('-');
    // Zero is the value the replacement character stands in for, so any other value would leave it
    // out of the shot.
    e->SetValue(0);
  });
  Shot<TKvRzSpinEdit>(shots, QStringLiteral("spin_edit_focused"), [](QWidget* host, TKvRzSpinEdit* e) {
    e->resize(70, e->height());
    e->SetAddSpecialChar('+');
    e->SetValue(25);
    // Focus comes last, when the size and value are already set.
    Focus(host, e);
  });
  Shot<TKvRzSpinEdit>(shots, QStringLiteral("spin_edit_flat_horizontal"), [](QWidget*, TKvRzSpinEdit* e) {
    e->resize(90, e->height());
    e->Buttons()->SetFlat(true);
    e->SetOrientation(Qt::Horizontal);
    e->SetDirection(TKvSpinDirection::sdLeftRight);
    // Fractions are allowed and two decimals chosen before the value arrives, because 12.5 would
    // not suit an edit still limited to integers.
    e->SetIntegersOnly(false);
    e->SetDecimals(2);
    e->SetValue(12.5L);
  });
  Shot<TKvRzSpinEdit>(shots, QStringLiteral("spin_edit_disabled"), [](QWidget*, TKvRzSpinEdit* e) {
    e->resize(70, e->height());
    e->SetValue(7);
    e->setEnabled(false);
  });
  Shot<TRzTimeSpinEdit>(shots, QStringLiteral("time_spin_edit_24h"), [](QWidget*, TRzTimeSpinEdit* e) {
    e->resize(80, e->height());
    // Times are given as a fraction of a day: 23:59 is minute 1439 of 1440, about 0.9993.
    e->SetValue((23 * 60 + 59) / 1440.0);
  });
  Shot<TRzTimeSpinEdit>(shots, QStringLiteral("time_spin_edit_12h_seconds"), [](QWidget*, TRzTimeSpinEdit* e) {
    e->resize(110, e->height());
    e->SetTimeDisplay(TRzTimeDisplay::td12Hour);
    e->SetShowSeconds(true);
    // The same scale counted in seconds: 21:05:30 is 75930 of 86400, about 0.8788, which a 12-hour
    // display shows as 9:05:30 PM.
    e->SetValue((21 * 3600 + 5 * 60 + 30) / 86400.0);
  });
  Shot<TRzTimeSpinEdit>(shots, QStringLiteral("time_spin_edit_focused"), [](QWidget* host, TRzTimeSpinEdit* e) {
    e->resize(80, e->height());
    // Focus must come before the cursor is placed, since gaining focus by Tab can change the
    // cursor and selection. In a text such as 23:59, position 4 lies between the two minute
    // digits, so the step applies to the minutes.
    Focus(host, e);
    e->setCursorPosition(4);
    e->SpinUp(1);  // the minutes step and stay selected
  });
  Shot<TumIPEdit>(shots, QStringLiteral("ip_edit"), [](QWidget*, TumIPEdit* e) {
    e->SetText(QStringLiteral("192.168.1.10"));
  });
  Shot<TumIPEdit>(shots, QStringLiteral("ip_edit_focused"), [](QWidget* host, TumIPEdit* e) {
    e->SetText(QStringLiteral("10.0.0.7"));
    Focus(host, e);
  });
  Shot<TumIPEdit>(shots, QStringLiteral("ip_edit_disabled"), [](QWidget*, TumIPEdit* e) {
    e->SetText(QStringLiteral("172.16.0.1"));
    // This is the edit's own SetEnabled, not the setEnabled of QWidget that the spin edits above
    // are given.
    e->SetEnabled(false);
  });
  Shot<TumIPEdit>(shots, QStringLiteral("ip_edit_flat_border"), [](QWidget*, TumIPEdit* e) {
    e->SetText(QStringLiteral("127.0.0.1"));
    e->SetCtl3D(false);
  });
}

}  // namespace gallery
