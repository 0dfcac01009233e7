// Shots of the tool windows: a captioned floating window, the two search popups and a dock
// with two rows of bars.
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>
#include <memory>

#include "controls/vt/vt_dock.h"
#include "controls/vt/vt_float_window.h"
#include "controls/vt/vt_search_popup.h"
#include "tools/controls_gallery/gallery.h"

namespace gallery {

namespace {

using namespace controls;

// The caller owns the form. Controls created with it as parent are deleted with it, which is why
// the blocks below hold them as plain pointers.
std::unique_ptr<QWidget> NewForm(QSize size) {
  auto form = std::make_unique<QWidget>();
  form->setAutoFillBackground(true);
  QPalette p = form->palette();
  p.setColor(QPalette::Window, kGalleryBackground);
  form->setPalette(p);
  form->setFont(GalleryFont());
  form->resize(size);
  form->move(40, 40);
  return form;
}

// A whole window, grabbed: the control is the image.
TGalleryShot WholeShot(const QString& name, QWidget* window) {
  // Delivers the pending events first, so that the grab sees the window after its queued layout
  // and paint work.
  QCoreApplication::processEvents();
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // The control rectangle equals the image rectangle, which marks a shot without a margin.
  return {name, image, image.rect()};
}

QImage HeaderPicture(int width, int height, const QString& text) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(QColor(236, 236, 236));
  QPainter p(&picture);
  p.setPen(QColor(160, 160, 160));
  // Qt draws a one-pixel outline one pixel beyond the given width and height, hence the minus one:
  // a picture 140 wide gets its right edge at column 139, still inside.
  p.drawRect(0, 0, width - 1, height - 1);
  p.setPen(Qt::black);
  p.setFont(GalleryFont());
  p.drawText(QRect(4, 0, width - 8, height), Qt::AlignVCenter | Qt::AlignLeft, text);
  return picture;
}

}  // namespace

// Each block has its own form, so no shot sees the windows of another. The grab happens before the
// block ends and destroys the form; the stored image is independent of the window.
void VtWindowShots(std::vector<TGalleryShot>& shots) {
  {
    auto form = NewForm(QSize(300, 200));
    auto* tool = new TvtToolWindow(form.get());
    tool->setFont(GalleryFont());
    tool->SetCaption(QStringLiteral("Zone filters"));
    tool->SetFloatingPosition(QPoint(80, 80));
    tool->SetParent(form.get());
    tool->SetClientAreaWidth(140);
    tool->SetClientAreaHeight(70);
    form->show();
    tool->setVisible(true);
    shots.push_back(WholeShot(QStringLiteral("tool_window_floating"), tool));
  }
  {
    auto form = NewForm(QSize(300, 200));
    auto* popup = new TvtPopupWindow(form.get(), TvtPopupType::vtpText);
    popup->setFont(GalleryFont());
    popup->SetParent(form.get());
    form->show();
    // The popup is shown before its caption height, header and text are set; WholeShot then
    // processes events, so the grab includes those later changes.
    popup->Show(QPoint(60, 60), 140, 40);
    popup->SetCaptionHeight(20);
    // The picture has the size of the header it fills: 140 is the width passed to Show and 20 the
    // caption height. Change these numbers together.
    popup->SetHeaderBitmap(HeaderPicture(140, 20, QStringLiteral("Account")));
    popup->Edit()->setText(QStringLiteral("1024"));
    shots.push_back(WholeShot(QStringLiteral("popup_text"), popup));
  }
  {
    auto form = NewForm(QSize(300, 200));
    auto* popup = new TvtPopupWindow(form.get(), TvtPopupType::vtpDateTime);
    popup->setFont(GalleryFont());
    popup->SetParent(form.get());
    form->show();
    popup->Show(QPoint(60, 60), 160, 60);
    popup->SetCaptionHeight(20);
    popup->SetHeaderBitmap(HeaderPicture(160, 20, QStringLiteral("Received")));
    popup->DatePicker()->setDate(QDate(2024, 3, 5));  // the same picture every day
    shots.push_back(WholeShot(QStringLiteral("popup_datetime"), popup));
  }
  {
    auto form = NewForm(QSize(320, 160));
    auto* dock = new TvtDock(form.get(), TvtDockPosition::vdpTop);
    dock->SetBoundLines(vblTop | vblBottom);
    // Adds one bar to the dock. Size, row, position and handle are set before SetParent, so the
    // bar enters the dock already configured.
    const auto bar = [&](int width, int height, int row, int pos, TvtDragHandle handle, bool close) {
      auto* b = new TvtToolWindow(form.get());
      b->SetDragHandle(handle);
      b->SetCloseButtonWhenDocked(close);
      b->SetClientAreaWidth(width);
      b->SetClientAreaHeight(height);
      b->SetDockRow(row);
      b->SetDockPos(pos);
      b->SetParent(dock);
    };
    // The first two bars share row 0 at positions 0 and 120; the third sits in row 1 at position
    // 30 and is the only one with a close button.
    bar(80, 20, 0, 0, TvtDragHandle::vdhSingle, false);
    bar(60, 20, 0, 120, TvtDragHandle::vdhDouble, false);
    bar(120, 26, 1, 30, TvtDragHandle::vdhSingle, true);
    form->show();
    QCoreApplication::processEvents();
    // Grabs the dock and not the form, so the image ends at the dock's own edges.
    const QImage image = dock->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shots.push_back({QStringLiteral("dock_two_rows"), image, image.rect()});
  }
}

}  // namespace gallery
