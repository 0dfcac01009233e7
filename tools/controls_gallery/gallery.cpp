/*
 * Renders widgets and painting routines in chosen states and collects the images in one vector, in
 * a fixed order set by RenderGallery. A widget shot follows one path: a new host, the control as
 * its child, a set-up callback that puts it into its state, then Grab, after which the host is
 * destroyed with the control. Cell and button painters skip the host and draw straight into a
 * QImage, while the hint window is grabbed by itself. Hot and pressed states come from events sent
 * directly to the control, but focus needs a shown, active window, so Focus runs the event loop.
 */
#include "tools/controls_gallery/gallery.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <functional>
#include <memory>

#include "controls/edits/hint_window.h"
#include "controls/vt/vt_button.h"
#include "controls/vt/vt_check_box.h"
#include "controls/vt/vt_drawing.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_label.h"

namespace gallery {

QFont GalleryFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  // The size is in pixels, not points, so the text does not grow or shrink with the screen's DPI.
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// The caller owns the host and, through Qt's parent rule, every control created on it. The host
// must therefore outlive any use of the raw control pointers.
std::unique_ptr<QWidget> NewHost() {
  auto host = std::make_unique<QWidget>();
  // Without this the Window colour set below is not filled in for the host as a child or a grabbed
  // widget would need it.
  host->setAutoFillBackground(true);
  QPalette p = host->palette();
  p.setColor(QPalette::Window, kGalleryBackground);
  host->setPalette(p);
  host->setFont(GalleryFont());
  return host;
}

// Call this last, once the control has its final size, because the host is sized from it. A
// control of 160 x 40 gives a host of 168 x 48 and a Control rectangle at (4, 4). The host need
// not be shown, since QWidget::grab also renders hidden widgets.
TGalleryShot Grab(const QString& name, QWidget* host, QWidget* control) {
  host->resize(control->width() + 2 * kMargin, control->height() + 2 * kMargin);
  control->move(kMargin, kMargin);
  return {name, host->grab().toImage().convertToFormat(QImage::Format_ARGB32), control->geometry()};
}

// Must run before Grab, while the state is being set up. The call blocks until the window system
// activates the host or the wait runs out.
void Focus(QWidget* host, QWidget* control) {
  host->move(QCursor::pos() + QPoint(200, 200));  // away from the pointer: focused, not hot
  host->show();
  host->activateWindow();
  // Waits about two seconds at most, 400 rounds of 5 ms plus event handling. On a timeout the code
  // simply goes on, and the shot may then lack its focused look.
  for (int i = 0; i < 400 && !host->isActiveWindow(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  // Keyboard focus reaches a widget only in the active window, hence the wait above. The Tab
  // reason lets controls react as they do to keyboard navigation, for example a line edit
  // selecting its text.
  control->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
}

namespace {

using namespace controls;

// Puts a control into its hot state without moving the real pointer. sendEvent delivers at once,
// so the event can live on the stack and the state is set when this returns.
void SendEnter(QWidget* w) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QEnterEvent enter(local, local, w->mapToGlobal(local));
  QApplication::sendEvent(w, &enter);
}

// No release follows, so the control is still held down when it is grabbed. Callers send the enter
// event first, as a real pointer would enter before pressing.
void SendPress(QWidget* w) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// A 16 x 16 glyph: a disc on a green background (the background is the glyph's mask).
QImage Glyph(const QColor& disc, int images = 1) {
  // Several images lie side by side in one strip, so two of them make 32 x 16.
  QImage glyph(16 * images, 16, QImage::Format_ARGB32);
  glyph.fill(QColor(0, 255, 0));
  QPainter p(&glyph);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < images; ++i) {
    // The first image takes the given colour and later ones are grey, which shows in the shot
    // which of them the button picked.
    p.setBrush(i == 0 ? disc : QColor(150, 150, 150));
    p.drawEllipse(QRect(i * 16 + 2, 2, 12, 12));
  }
  return glyph;
}

// The corners and the outer edge stay transparent, so the panel's own background or the host can
// be seen round the picture.
QImage PanelPicture() {
  QImage picture(24, 24, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setPen(QColor(28, 81, 128));
  p.setBrush(QColor(120, 170, 220));
  p.drawRoundedRect(QRect(1, 1, 21, 21), 4, 4);
  return picture;
}

// Every shot gets its own host and button, so no state carries over from one to the next.
void ButtonShots(std::vector<TGalleryShot>& shots) {
  const auto button = [&](const QString& name, const std::function<void(QWidget*, TvtButton*)>& setUp) {
    auto host = NewHost();
    auto* b = new TvtButton(host.get());
    b->SetCaption(QStringLiteral("&Save"));
    // The set-up runs before Grab, so a size changed there, as in button_wide, also sizes the
    // image.
    setUp(host.get(), b);
    shots.push_back(Grab(name, host.get(), b));
  };
  button(QStringLiteral("button_normal"), [](QWidget*, TvtButton*) {});
  button(QStringLiteral("button_hot"), [](QWidget*, TvtButton* b) { SendEnter(b); });
  button(QStringLiteral("button_pressed"), [](QWidget*, TvtButton* b) {
    SendEnter(b);
    SendPress(b);
  });
  button(QStringLiteral("button_disabled"), [](QWidget*, TvtButton* b) { b->setEnabled(false); });
  button(QStringLiteral("button_focused"), [](QWidget* host, TvtButton* b) { Focus(host, b); });
  button(QStringLiteral("button_autosize"), [](QWidget*, TvtButton* b) { b->SetAutoSize(true); });
  button(QStringLiteral("button_wide"), [](QWidget*, TvtButton* b) { b->resize(160, 40); });
  const std::pair<const char*, TButtonLayout> layouts[] = {{"left", TButtonLayout::blGlyphLeft},
                                                           {"right", TButtonLayout::blGlyphRight},
                                                           {"top", TButtonLayout::blGlyphTop},
                                                           {"bottom", TButtonLayout::blGlyphBottom}};
  for (const auto& [name, layout] : layouts) {
    // The init-capture copies the layout under its own name, because C++17 does not let a lambda
    // capture a structured binding directly.
    button(QStringLiteral("button_glyph_") + QLatin1String(name), [layout = layout](QWidget*, TvtButton* b) {
      b->SetGlyph(Glyph(QColor(200, 40, 40)));
      b->SetLayout(layout);
      // With the glyph above or below the caption the two share the height, so these buttons are
      // made 48 pixels high.
      if (layout == TButtonLayout::blGlyphTop || layout == TButtonLayout::blGlyphBottom) b->resize(80, 48);
    });
  }
  button(QStringLiteral("button_glyph_two_images_enabled"),
         [](QWidget*, TvtButton* b) { b->SetGlyph(Glyph(QColor(200, 40, 40), 2)); });
  button(QStringLiteral("button_glyph_two_images_disabled"), [](QWidget*, TvtButton* b) {
    b->SetGlyph(Glyph(QColor(200, 40, 40), 2));
    b->setEnabled(false);
  });
}

// Works for any box class with the setters used here; a setter missing from one of them stops the
// build. The prefix keeps the names apart, as in checkbox_frame and radio_frame.
template <class Box>
void CheckShots(std::vector<TGalleryShot>& shots, const QString& prefix) {
  const auto box = [&](const QString& name, const std::function<void(QWidget*, Box*)>& setUp) {
    auto host = NewHost();
    auto* b = new Box(host.get());
    b->SetTextCaption(QStringLiteral("&Armed"));
    setUp(host.get(), b);
    shots.push_back(Grab(prefix + name, host.get(), b));
  };
  box(QStringLiteral("_cell1_checked"), [](QWidget*, Box* b) { b->SetChecked(true); });
  box(QStringLiteral("_cell2_unchecked"), [](QWidget*, Box*) {});
  box(QStringLiteral("_cell3_disabled_checked"), [](QWidget*, Box* b) {
    b->SetChecked(true);
    b->setEnabled(false);
  });
  box(QStringLiteral("_cell4_grayed"), [](QWidget*, Box* b) { b->SetState(TCheckBoxState::cbGrayed); });
  box(QStringLiteral("_highlighted"), [](QWidget*, Box* b) {
    b->SetChecked(true);
    b->SetHighlighted(true);
  });
  box(QStringLiteral("_highlight_selected"), [](QWidget*, Box* b) {
    b->SetChecked(true);
    b->SetHighlightSelected(true);
  });
  box(QStringLiteral("_frame"), [](QWidget*, Box* b) {
    b->SetChecked(true);
    b->SetFrameVisible(true);
    b->SetFrameColor(QColor(28, 81, 128));
  });
  box(QStringLiteral("_right"), [](QWidget*, Box* b) { b->SetHorzAlignment(TAlignment::taRightJustify); });
  box(QStringLiteral("_focused"), [](QWidget* host, Box* b) {
    // The focus rectangle is switched on before the box is focused, so both are in place for the
    // grab.
    b->SetCheckFocusRect(true);
    Focus(host, b);
  });
}

// The cell painters: rows of enabled/checked combinations, the last with a frame.
TGalleryShot CellPainterShot(const QString& name, bool radio) {
  QImage image(120, 5 * 20, QImage::Format_ARGB32);
  image.fill(kGalleryBackground);
  QPainter p(&image);
  const struct {
    bool enabled, checked, frame;
  } rows[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, false}, {true, true, true}};
  for (int i = 0; i < 5; ++i) {
    // A new setup for each row, so nothing set for one row reaches the next.
    TCheckCellPaint setup;
    setup.Width = 120;
    setup.Height = 20;
    setup.Text = QStringLiteral("Cell %1").arg(i + 1);
    setup.Font = GalleryFont();
    setup.Enabled = rows[i].enabled;
    setup.Checked = rows[i].checked;
    setup.FrameVisible = rows[i].frame;
    setup.FrameColor = QColor(28, 81, 128);
    // Each row is 20 pixels high, so the framed fifth row (i = 4) starts at y = 80 and ends at the
    // image's lower edge.
    const QRect dest(0, i * 20, 120, 20);
    if (radio)
      DrawRadioButtonCell(setup, dest, p);
    else
      DrawCheckBoxCell(setup, dest, p);
  }
  // Painting ends before the image goes into the result, because QImage makes a deep copy while a
  // painter is active on it.
  p.end();
  return {name, image, image.rect()};
}

// Draws the spin and combo buttons in 24-pixel cells on a 144 x 48 image, the upper row released
// and the lower row pressed.
TGalleryShot ButtonRoutinesShot(const QString& name, bool themes) {
  // The theme setting outlasts this call, so it is saved here and put back at the end; otherwise
  // the shots that follow would be drawn with the value chosen here.
  const bool saved = UseThemes();
  SetUseThemes(themes);
  QImage image(4 * 24 + 2 * 24, 2 * 24, QImage::Format_ARGB32);
  image.fill(kGalleryBackground);
  QPainter p(&image);
  for (int pressed = 0; pressed < 2; ++pressed) {
    for (int direction = 1; direction <= 4; ++direction) {
      // Directions count from 1, so they fill columns 0 to 3 at x = 2, 26, 50 and 74; the two
      // combo buttons follow at 98 and 122.
      QRect r((direction - 1) * 24 + 2, pressed * 24 + 2, 20, 20);
      DrawSpinButton(0, p, r, QColor(255, 255, 255), pressed == 1, false, direction);
    }
    QRect r(4 * 24 + 2, pressed * 24 + 2, 20, 20);
    DrawComboButton(p, r, 0, QColor(255, 255, 255), 0, pressed == 1, false);
    QRect custom(5 * 24 + 2, pressed * 24 + 2, 20, 20);
    DrawComboButton(p, custom, 0, QColor(255, 255, 220), 0, pressed == 1, true);
  }
  p.end();
  SetUseThemes(saved);
  return {name, image, image.rect()};
}

void PanelAndLabelShots(std::vector<TGalleryShot>& shots) {
  {
    auto host = NewHost();
    auto* panel = new TvtImagePanel(host.get());
    panel->resize(140, 30);
    panel->SetColor(QColor(255, 255, 230));
    panel->SetPicture(PanelPicture());
    panel->SetCaption(QStringLiteral("Picture panel"));
    shots.push_back(Grab(QStringLiteral("image_panel"), host.get(), panel));
  }
  {
    auto host = NewHost();
    auto* panel = new TvtImagePanel(host.get());
    panel->resize(140, 50);
    panel->SetDrawStyle(TvtDrawStyle::vtTile);
    panel->SetTransparent(true);
    panel->SetPicture(PanelPicture());
    shots.push_back(Grab(QStringLiteral("image_panel_tiled_transparent"), host.get(), panel));
  }
  // Uses a blue for the normal text and darker shades of it for hover and down, so the three label
  // shots can be told apart.
  const auto label = [&](const QString& name, const std::function<void(TvtLabel*)>& setUp) {
    auto host = NewHost();
    auto* l = new TvtLabel(host.get());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(30, 90, 200));
    l->setPalette(p);
    l->SetFontColor(QColor(30, 90, 200));
    l->SetFontHoverColor(ColorAdjustLuma(QColor(30, 90, 200), -15));
    l->SetFontDownColor(ColorAdjustLuma(QColor(30, 90, 200), -50));
    l->setText(QStringLiteral("Hover label"));
    // Sized after the text is set, because Grab takes the label's current size for the image.
    l->adjustSize();
    setUp(l);
    shots.push_back(Grab(name, host.get(), l));
  };
  label(QStringLiteral("label_normal"), [](TvtLabel*) {});
  label(QStringLiteral("label_hot"), [](TvtLabel* l) { SendEnter(l); });
  label(QStringLiteral("label_down"), [](TvtLabel* l) {
    SendEnter(l);
    SendPress(l);
  });
}

TGalleryShot HintShot() {
  THalvionHintWindow window;
  window.setFont(GalleryFont());
  const QString text = QStringLiteral("Arms every area of the panel");
  // The font is set before this call, so it is already in place when the text is measured. The
  // result is then moved to a fixed spot on the screen.
  QRect r = window.CalcHintRect(300, text);
  r.moveTopLeft(QPoint(20, 20));
  window.ActivateHint(r, text);
  QCoreApplication::processEvents();
  // The window has no host, so there is no margin and the Control rectangle covers the whole
  // image.
  TGalleryShot shot{QStringLiteral("hint_window"), window.grab().toImage().convertToFormat(QImage::Format_ARGB32),
                    window.rect()};
  window.hide();
  return shot;
}

}  // namespace

// These are declared here because RenderGallery is their caller; each must keep the same signature
// and namespace as its definition, or the link fails.
void EditShots(std::vector<TGalleryShot>& shots);  // gallery_edits.cpp
void VtWindowShots(std::vector<TGalleryShot>& shots);  // gallery_vt_windows.cpp
void GridShots(std::vector<TGalleryShot>& shots);  // gallery_grid.cpp
void TreeShots(std::vector<TGalleryShot>& shots);  // gallery_tree.cpp
void EditorShots(std::vector<TGalleryShot>& shots);  // gallery_editors.cpp

// The order of calls is the order of the shots. Names serve as file names, so a new shot needs one
// that no other shot uses.
std::vector<TGalleryShot> RenderGallery() {
  std::vector<TGalleryShot> shots;
  ButtonShots(shots);
  CheckShots<TvtCheckBox>(shots, QStringLiteral("checkbox"));
  CheckShots<TvtRadioButton>(shots, QStringLiteral("radio"));
  shots.push_back(CellPainterShot(QStringLiteral("checkbox_cell_painter"), false));
  shots.push_back(CellPainterShot(QStringLiteral("radio_cell_painter"), true));
  shots.push_back(ButtonRoutinesShot(QStringLiteral("spin_combo_themes_on"), true));
  shots.push_back(ButtonRoutinesShot(QStringLiteral("spin_combo_themes_off"), false));
  PanelAndLabelShots(shots);
  shots.push_back(HintShot());
  EditShots(shots);
  VtWindowShots(shots);
  GridShots(shots);
  TreeShots(shots);
  EditorShots(shots);
  return shots;
}

}  // namespace gallery
