// The string tree at the size of the events window (50,000 rows, the default buffered
// maximum, and 100,000): adding every row, sorting a digit-filtered text column by
// AutoSortColumn, painting one page, scrolling to the end, NodeCount and GetNodes. Beside
// them, in the same run: a bare QTreeView over a minimal flat model returning the same
// strings, and std::stable_sort of the same padded, case-folded texts.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "controls/tree/tree_setup.h"

using namespace controls;

namespace {

using Row = std::array<QString, 3>;

std::vector<Row> MakeRows(int count) {
  std::mt19937 random(41);
  std::uniform_int_distribution<int> zone(1, 999), account(1, 9999);
  const char* events[] = {"Burglary", "Restore", "Fire alarm", "Test report", "AC loss", "Low battery"};
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int z = zone(random);
    rows.push_back({QStringLiteral("%1").arg(account(random), 4, 10, QLatin1Char('0')),
                    (z % 2 ? QStringLiteral("Zone %1") : QStringLiteral("zone %1")).arg(z),
                    QLatin1String(events[static_cast<size_t>(i) % 6])});
  }
  return rows;
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The page the user sees, rendered into an image.
double PaintPage(QWidget* viewport, int repeats) {
  QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < repeats; ++i) viewport->render(&image);
  return Ms(t) / repeats;
}

double ScrollToEnd(QAbstractItemView* view) {
  QElapsedTimer t;
  t.start();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  view->viewport()->render(&image);
  return Ms(t);
}

// The ceiling's model: one flat list of rows, nothing but the strings.
class FlatModel : public QAbstractItemModel {
 public:
  explicit FlatModel(const std::vector<Row>* Rows) : rows_(Rows) {}
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    return parent.isValid() ? QModelIndex() : createIndex(row, column);
  }
  QModelIndex parent(const QModelIndex&) const override { return {}; }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown_; }
  int columnCount(const QModelIndex&) const override { return 3; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return (*rows_)[static_cast<size_t>(i.row())][static_cast<size_t>(i.column())];
  }
  void Append() {
    beginInsertRows(QModelIndex(), shown_, shown_);
    ++shown_;
    endInsertRows();
  }

 private:
  const std::vector<Row>* rows_;
  int shown_ = 0;
};

void Run(int count) {
  const std::vector<Row> rows = MakeRows(count);
  std::printf("== %d rows\n", count);

  // --- the tree ---
  TVirtualStringTree tree;
  for (const char* caption : {"Account", "Zone", "Event"}) tree.Header()->AddColumn(QLatin1String(caption), 150);
  SetupVirtualStringTree(&tree);
  TVirtualTreeColumn* zone = tree.Header()->Column(1);
  zone->SetOptions(zone->Options() + TVTColumnOption::coAutoSortingAllowed + TVTColumnOption::coAutoDigitSortFilter);
  tree.ScrollingPanel()->SetPanelVisible(true);
  long long getText = 0;
  tree.OnGetText = [&](QObject*, TVirtualNode* node, int column, TVSTTextType, QString& text) {
    ++getText;
    text = rows[node->CreationOrder][static_cast<size_t>(std::max(column, 0))];
  };
  tree.resize(600, 700);
  tree.show();
  QCoreApplication::processEvents();

  QElapsedTimer t;
  t.start();
  for (int i = 0; i < count; ++i) tree.AddChild(nullptr);
  const double add = Ms(t);
  t.restart();
  QCoreApplication::processEvents();  // the view lays the rows out
  const double layout = Ms(t);

  getText = 0;
  t.restart();
  tree.AutoSortColumn(1, TSortDirection::sdAscending);
  const double sortAscending = Ms(t);
  const long long sortTexts = getText;
  t.restart();
  tree.AutoSortColumn(1, TSortDirection::sdDescending);
  const double sortDescending = Ms(t);

  tree.verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  const double page = PaintPage(tree.viewport(), 20);
  const double scroll = ScrollToEnd(&tree);

  t.restart();
  int nodes = 0;
  for (int i = 0; i < 1000; ++i) nodes += tree.NodeCount();
  const double nodeCount = Ms(t) / 1000;
  t.restart();
  size_t collected = 0;
  for (int i = 0; i < 10; ++i) collected += tree.GetNodes(false).size();
  const double getNodes = Ms(t) / 10;
  tree.hide();

  // --- the ceiling: a bare view over a minimal model ---
  FlatModel model(&rows);
  QTreeView bare;
  bare.setUniformRowHeights(true);
  bare.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  bare.setRootIsDecorated(false);
  bare.setModel(&model);
  bare.resize(600, 700);
  bare.show();
  QCoreApplication::processEvents();
  t.restart();
  for (int i = 0; i < count; ++i) model.Append();
  const double bareAdd = Ms(t);
  t.restart();
  QCoreApplication::processEvents();
  const double bareLayout = Ms(t);
  const double barePage = PaintPage(bare.viewport(), 20);
  const double bareScroll = ScrollToEnd(&bare);
  bare.hide();

  // --- the ceiling of the sort: the same padded texts, sorted alone ---
  int digits = 0;
  for (const Row& r : rows) digits = std::max(digits, LongestDigitRun(r[1]));
  std::vector<QString> keys;
  keys.reserve(rows.size());
  for (const Row& r : rows) keys.push_back(PadDigitRuns(r[1], digits).toCaseFolded());
  t.restart();
  std::stable_sort(keys.begin(), keys.end());
  const double bareSort = Ms(t);

  std::printf("  AddChild of all rows      %9.1f ms   (bare view, row by row: %9.1f ms)\n", add, bareAdd);
  std::printf("  first layout of the rows  %9.1f ms   (bare view: %9.1f ms)\n", layout, bareLayout);
  std::printf("  AutoSortColumn ascending  %9.1f ms   (%lld texts asked)\n", sortAscending, sortTexts);
  std::printf("  AutoSortColumn descending %9.1f ms   (stable_sort of padded texts alone: %.1f ms)\n",
              sortDescending, bareSort);
  std::printf("  paint one page            %9.2f ms   (bare view: %.2f ms)\n", page, barePage);
  std::printf("  scroll to the end         %9.2f ms   (bare view: %.2f ms)\n", scroll, bareScroll);
  std::printf("  NodeCount                 %9.5f ms   (%d nodes)\n", nodeCount, nodes / 1000);
  std::printf("  GetNodes(false)           %9.2f ms   (%zu nodes)\n", getNodes, collected / 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int count : {50000, 100000}) Run(count);
  return 0;
}
