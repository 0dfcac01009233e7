// The controls gallery: every vt control in each of its states, each drawn on a host of
// the gallery's colour and grabbed as an image.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace gallery {

// The colour of every host; the controls' transparent parts show it.
inline const QColor kGalleryBackground(200, 222, 240);
// Space round each control on its host.
inline constexpr int kMargin = 4;

struct TGalleryShot {
  QString Name;   // file name without ".png"
  QImage Image;   // the host, grabbed
  QRect Control;  // where the control lies in Image
};

// Helpers of every family's shots (gallery_<family>.cpp).
// The fixed font of every shot: Liberation Sans, 12 pixels, no antialiasing.
QFont GalleryFont();
// A host window of the gallery's colour and font.
std::unique_ptr<QWidget> NewHost();
// Sizes the host round the control, with kMargin on each side, and grabs it.
TGalleryShot Grab(const QString& name, QWidget* host, QWidget* control);
// Shows the host as the active window and focuses the control.
void Focus(QWidget* host, QWidget* control);

// Needs a QApplication. The controls use a fixed font without antialiasing, so the
// images are the same on every machine that has the Liberation fonts.
std::vector<TGalleryShot> RenderGallery();

}  // namespace gallery
