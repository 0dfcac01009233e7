// The tree grid: the standard tree look with grid lines, a selected row and the caption
// panel under the last row.
#include <QPalette>
#include <array>
#include <memory>

#include "controls/tree/tree_setup.h"
#include "tools/controls_gallery/gallery.h"

namespace gallery {

namespace {

using namespace controls;

// Builds the tree inside a fresh host, fills it with four sample rows and grabs the host. The
// returned rectangle is the tree's place within that image, so a caller can tell the control from
// the margin around it.
TGalleryShot TreeShot(const QString& name, bool panel) {
  auto host = NewHost();
  auto* tree = new TVirtualStringTree(host.get());
  const std::array<const char*, 3> captions = {"Account", "Zone", "Event"};
  for (const char* caption : captions) tree->Header()->AddColumn(QLatin1String(caption), 90);
  SetupVirtualStringTree(tree);
  // The events window selects whole rows.
  tree->TreeOptions()->SetSelectionOptions(tree->TreeOptions()->SelectionOptions() +
                                           TVTSelectionOption::toFullRowSelect);
  tree->setFont(GalleryFont());
  tree->Header()->SetFont(GalleryFont());
  // Static, so the handler below can read the table without capturing it.
  static const std::array<std::array<const char*, 3>, 4> rows = {{{"0012", "Zone 10", "Burglary"},
                                                                   {"0012", "Zone 9", "Restore"},
                                                                   {"0340", "zone 2", "Fire"},
                                                                   {"0340", "Zone 1", "Test report"}}};
  tree->OnGetText = [](QObject*, TVirtualNode* node, int column, TVSTTextType, QString& text) {
    // The nodes carry no text of their own; each cell is looked up here. The modulo keeps the row
    // index within 0 to 3, so CreationOrder 5 reads row 1, and a negative column falls back to
    // column 0 because at() would throw on it.
    text = QLatin1String(rows.at(node->CreationOrder % rows.size()).at(static_cast<size_t>(std::max(column, 0))));
  };
  for (size_t i = 0; i < rows.size(); ++i) tree->AddChild(nullptr);
  // Selects the second row, so the shot shows selected and unselected rows together.
  tree->SetSelected(tree->GetNext(tree->GetFirst()), true);
  tree->ScrollingPanel()->SetPanelVisible(panel);
  // Three columns of 90 plus 4 give a width of 274; the host is then sized from the tree, so this
  // has to come first.
  tree->resize(3 * 90 + 4, 170);
  host->resize(tree->width() + 2 * kMargin, tree->height() + 2 * kMargin);
  tree->move(kMargin, kMargin);
  host->show();  // lays the rows out and places the panel
  const QImage image = host->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  host->hide();
  return {name, image, tree->geometry()};
}

}  // namespace

void TreeShots(std::vector<TGalleryShot>& shots) {
  shots.push_back(TreeShot(QStringLiteral("tree_grid_caption_panel"), true));
  shots.push_back(TreeShot(QStringLiteral("tree_grid_plain"), false));
}

}  // namespace gallery
