// The gallery's shot of the data grid: sorted by a column with loupe titles, the search box
// open over a title with its caption above, and a cell that differs from the comparison
// table painted red.
#include <QApplication>
#include <QCursor>
#include <QThread>
#include <memory>
#include <string>

#include "controls/edits/grid_search_box.h"
#include "controls/edits/ip_grid.h"
#include "tools/controls_gallery/gallery.h"

namespace gallery {

using namespace controls;

// Builds its host by hand instead of using Grab, because the shot must include the search box's
// caption above the grid.
void GridShots(std::vector<TGalleryShot>& shots) {
  const QFont font = GalleryFont();

  // Declared before the host so that they are destroyed after it; the grid keeps pointers to both
  // tables.
  TMemTable table, other;
  table.AddField("Id", TFieldType::ftInteger, "Id", 5, true);
  table.AddField("Name", TFieldType::ftString, "Name", 12);
  table.AddField("City", TFieldType::ftString, "City", 12);
  table.Open();
  other.AddField("Id", TFieldType::ftInteger);
  other.AddField("Name", TFieldType::ftString);
  other.AddField("City", TFieldType::ftString);
  other.Open();
  const char* rows[][2] = {{"Anna", "Bern"}, {"Bert", "Basel"}, {"Dana", "Zug"}, {"Jan", "Chur"}, {"Olga", "Aarau"}};
  for (int i = 0; i < 5; ++i) {
    table.AppendRecord({int64_t{i + 1}, std::string(rows[i][0]), std::string(rows[i][1])});
    // The tables differ in one cell only: Dana, Id 3, has Zug in one and Genf in the other.
    other.AppendRecord({int64_t{i + 1}, std::string(rows[i][0]), std::string(i == 2 ? "Genf" : rows[i][1])});
  }
  // By city the order becomes Aarau, Basel, Bern, Chur, Zug, so Dana's differing row moves from
  // third to last.
  table.SetIndexFieldNames("City");
  table.First();

  auto host = std::make_unique<QWidget>();
  host->setAutoFillBackground(true);
  QPalette p = host->palette();
  p.setColor(QPalette::Window, kGalleryBackground);
  host->setPalette(p);
  host->setFont(font);
  host->resize(300 + 2 * kMargin, 190 + 2 * kMargin);
  auto* grid = new ThvxIPGrid(host.get());
  grid->setFont(font);
  // Leaves 40 pixels above the grid for the caption. The grid ends at 4 + 40 + 150 = 194, and the
  // margin brings that to the host's height of 198.
  grid->setGeometry(kMargin, kMargin + 40, 300, 150);
  grid->SetDataSet(&table);
  grid->hvxOnFieldNameShowSearchIcon = [](ThvxIPGrid*, const QString&, bool& show) { show = true; };
  grid->hvxDatasetToCompare = &other;
  // Rows are matched by Id, not by position, so the sort order of the shown table does not matter
  // to the comparison.
  grid->hvxDatasetUniqueIdLink = QStringLiteral("Id");
  for (int c = 0; c < 3; ++c) grid->setColumnWidth(c, c == 0 ? 60 : 110);

  host->move(QCursor::pos() + QPoint(200, 200));
  host->show();
  host->activateWindow();
  // The same limited wait as in Focus, but the focus is left for the search box to take.
  for (int i = 0; i < 400 && !host->isActiveWindow(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  // Column 1 is Name, whereas the sort is on City, so the two marks fall on different titles.
  grid->OpenSearchBox(1);
  // The box may not exist or have focus at once, so both are awaited for about two seconds.
  for (int i = 0; i < 400 && !(grid->SearchBox() && grid->SearchBox()->hasFocus()); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  // The box can still be null after the wait; the shot is then taken without a search.
  if (TGridSearchBox* box = grid->SearchBox()) {
    box->setText(QStringLiteral("an"));
    box->SearchNow();
  }
  QCoreApplication::processEvents();
  const QRect area = QRect(0, 0, host->width(), host->height());
  shots.push_back({QStringLiteral("ip_grid_sorted_search_compare"),
                   host->grab().toImage().convertToFormat(QImage::Format_ARGB32), area});
  // The box is closed while the grid and its tables still exist.
  grid->CloseSearchBox();
  host->hide();
}

}  // namespace gallery
