// hrvs_controls_gallery [folder]: writes one PNG per control and state into the folder
// (default: the current one) and lists them.
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "tools/controls_gallery/gallery.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
    return 1;
  }
  for (const auto& shot : gallery::RenderGallery()) {
    const QString path = folder + QLatin1Char('/') + shot.Name + QStringLiteral(".png");
    if (!shot.Image.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
