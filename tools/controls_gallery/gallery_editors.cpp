// The tree's in-cell editors: every kind idle (the image the tree paints, one row per kind)
// and every kind with a live control (the edit open in its cell).
#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>

#include "controls/tree/editor_kinds.h"
#include "controls/tree/string_tree.h"
#include "tools/controls_gallery/gallery.h"

namespace gallery {

namespace {

using namespace controls;

constexpr int kKinds = static_cast<int>(TvtEditorType::vt_UnicodeEdit) + 1;
constexpr int kWidth = 200;
constexpr int kRowHeight = 24;

// A one-column tree with one row per kind, the kind being the row's number.
TVirtualStringTree* EditorTree(QWidget* host) {
  auto* tree = new TVirtualStringTree(host);
  tree->setFont(GalleryFont());
  tree->Header()->AddColumn(QStringLiteral("Editor"), kWidth);
  auto* o = tree->TreeOptions();
  o->SetMiscOptions(o->MiscOptions() + TVTMiscOption::toEditable + TVTMiscOption::toUseInternalObjects);
  tree->SetDefaultNodeHeight(kRowHeight);
  tree->OnGetText = [](QObject*, TVirtualNode* n, int, TVSTTextType, QString& text) {
    text = n->CreationOrder == static_cast<uint32_t>(TvtEditorType::Rz_TimeSpinEdit) ? QStringLiteral("9:30 AM")
                                                                                        : QStringLiteral("Kind %1").arg(n->CreationOrder);
  };
  TExEditors* ed = tree->ExEditors();
  ed->OnGetExEditor = [](QObject*, TVirtualNode* n, int, TvtEditorType& kind, int, TvtEditorPaintSetup* setup, bool&) {
    kind = static_cast<TvtEditorType>(n->CreationOrder);
    setup->FrameColor = QColor(120, 120, 120);
    setup->BarPercentage = 60;
    setup->SetChecked(true);
    setup->MenuButton.Caption = QStringLiteral("Menu");
    setup->MenuButton.ShowArrow = true;
  };
  ed->OnExEditorPrepare = [](QObject*, TVirtualNode*, int, QWidget* editor, int, bool) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->addItems({QStringLiteral("Kind 7"), QStringLiteral("Other")});
  };
  for (int i = 0; i < kKinds; ++i) tree->AddChild(nullptr);
  tree->resize(kWidth + 4, kKinds * kRowHeight + 4);
  return tree;
}

}  // namespace

void EditorShots(std::vector<TGalleryShot>& shots) {
  auto host = NewHost();
  TVirtualStringTree* tree = EditorTree(host.get());
  shots.push_back(Grab(QStringLiteral("tree_editors_idle"), host.get(), tree));
  // Live: each kind's row with its edit open, stacked in one image.
  Focus(host.get(), tree);
  QImage live(kWidth, kKinds * kRowHeight, QImage::Format_ARGB32);
  live.fill(kGalleryBackground);
  QPainter p(&live);
  int row = 0;
  for (TVirtualNode* n = tree->GetFirst(); n; n = tree->GetNext(n), ++row) {
    tree->SetFocusedColumn(0);
    tree->SetFocusedNode(n);
    tree->EditNode(n, 0);
    QCoreApplication::processEvents();
    const QRect cell = tree->GetDisplayRect(n, 0);
    p.drawImage(QPoint(0, row * kRowHeight), tree->viewport()->grab(cell).toImage());
    tree->EndEditNode();
  }
  p.end();
  QCoreApplication::processEvents();
  host->hide();
  shots.push_back({QStringLiteral("tree_editors_live"), live, QRect(QPoint(0, 0), live.size()).adjusted(kMargin, kMargin, -kMargin, -kMargin)});
}

}  // namespace gallery
