// The string tree at the size of the events window (50,000 rows, the default buffered
// maximum, and 100,000): adding every row, sorting a digit-filtered text column by
// AutoSortColumn, painting one page, scrolling to the end, NodeCount and GetNodes. Beside
// them, in the same run and in rounds that take turns (medians): a bare QTreeView over a
// minimal flat model returning the same strings, adding the same rows from the same state of
// the event loop, and the same bare view sorting the column: the same keys built from the
// shown texts (the longest digit run, the padded runs, case folding), std::stable_sort of
// them and the view told the new order.
//   bench/tree_grid_bench [rounds]   (default 5)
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
#include <cstdlib>
#include <numeric>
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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

// Lets every widget finish what it has pending (a hidden view's layout, deferred deletes),
// so the next measurement starts from a quiet event loop.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// The ceiling's model: one flat list of rows shown in an order, nothing but the strings.
class FlatModel : public QAbstractItemModel {
 public:
  explicit FlatModel(const std::vector<Row>* Rows) : rows_(Rows) {}
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    return parent.isValid() ? QModelIndex() : createIndex(row, column);
  }
  QModelIndex parent(const QModelIndex&) const override { return {}; }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(order_.size()); }
  int columnCount(const QModelIndex&) const override { return 3; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return Text(i.row(), i.column());
  }
  const QString& Text(int row, int column) const {
    return (*rows_)[order_[static_cast<size_t>(row)]][static_cast<size_t>(column)];
  }
  void Append() {
    const int row = static_cast<int>(order_.size());
    beginInsertRows(QModelIndex(), row, row);
    order_.push_back(static_cast<uint32_t>(row));
    endInsertRows();
  }
  // What the tree's sort of a digit-filtered text column does, without the tree: the keys
  // built from the shown texts, a stable sort, the view told of the new order.
  void SortColumn(int column, bool ascending) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const size_t n = order_.size();
    int digits = 0;
    for (size_t i = 0; i < n; ++i) digits = std::max(digits, LongestDigitRun(Text(static_cast<int>(i), column)));
    std::vector<QString> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      QString text = Text(static_cast<int>(i), column);
      if (digits > 1) text = PadDigitRuns(text, digits);
      keys.push_back(text.toCaseFolded());
    }
    std::vector<uint32_t> by(n);
    std::iota(by.begin(), by.end(), 0u);
    if (ascending)
      std::stable_sort(by.begin(), by.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    else
      std::stable_sort(by.begin(), by.end(), [&](uint32_t a, uint32_t b) { return keys[b] < keys[a]; });
    std::vector<uint32_t> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = order_[by[i]];
    order_ = std::move(sorted);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

 private:
  const std::vector<Row>* rows_;
  std::vector<uint32_t> order_;
};

struct TreeFigures {
  double Add, Layout, SortUp, SortDown, Page, Scroll, NodeCount, GetNodes;
  long long SortTexts;
  int Nodes;
  size_t Collected;
};

TreeFigures RunTree(const std::vector<Row>& rows) {
  const int count = static_cast<int>(rows.size());
  TreeFigures f{};
  auto tree = std::make_unique<TVirtualStringTree>();
  for (const char* caption : {"Account", "Zone", "Event"}) tree->Header()->AddColumn(QLatin1String(caption), 150);
  SetupVirtualStringTree(tree.get());
  TVirtualTreeColumn* zone = tree->Header()->Column(1);
  zone->SetOptions(zone->Options() + TVTColumnOption::coAutoSortingAllowed + TVTColumnOption::coAutoDigitSortFilter);
  tree->ScrollingPanel()->SetPanelVisible(true);
  long long getText = 0;
  tree->OnGetText = [&](QObject*, TVirtualNode* node, int column, TVSTTextType, QString& text) {
    ++getText;
    text = rows[node->CreationOrder][static_cast<size_t>(std::max(column, 0))];
  };
  tree->resize(600, 700);
  tree->show();
  Settle();

  QElapsedTimer t;
  t.start();
  for (int i = 0; i < count; ++i) tree->AddChild(nullptr);
  f.Add = Ms(t);
  t.restart();
  QCoreApplication::processEvents();  // the view lays the rows out
  f.Layout = Ms(t);

  getText = 0;
  t.restart();
  tree->AutoSortColumn(1, TSortDirection::sdAscending);
  f.SortUp = Ms(t);
  f.SortTexts = getText;
  t.restart();
  tree->AutoSortColumn(1, TSortDirection::sdDescending);
  f.SortDown = Ms(t);

  tree->verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  f.Page = PaintPage(tree->viewport(), 20);
  f.Scroll = ScrollToEnd(tree.get());

  t.restart();
  int nodes = 0;
  for (int i = 0; i < 1000; ++i) nodes += tree->NodeCount();
  f.NodeCount = Ms(t) / 1000;
  f.Nodes = nodes / 1000;
  t.restart();
  size_t collected = 0;
  for (int i = 0; i < 10; ++i) collected += tree->GetNodes(false).size();
  f.GetNodes = Ms(t) / 10;
  f.Collected = collected / 10;
  tree->hide();
  tree.reset();
  Settle();
  return f;
}

struct BareFigures {
  double Add, Layout, SortUp, SortDown, Page, Scroll;
};

BareFigures RunBare(const std::vector<Row>& rows) {
  const int count = static_cast<int>(rows.size());
  BareFigures f{};
  FlatModel model(&rows);
  auto bare = std::make_unique<QTreeView>();
  bare->setUniformRowHeights(true);
  bare->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  bare->setRootIsDecorated(false);
  bare->setModel(&model);
  bare->resize(600, 700);
  bare->show();
  Settle();
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < count; ++i) model.Append();
  f.Add = Ms(t);
  t.restart();
  QCoreApplication::processEvents();
  f.Layout = Ms(t);
  t.restart();
  model.SortColumn(1, true);
  f.SortUp = Ms(t);
  t.restart();
  model.SortColumn(1, false);
  f.SortDown = Ms(t);
  bare->verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  f.Page = PaintPage(bare->viewport(), 20);
  f.Scroll = ScrollToEnd(bare.get());
  bare->hide();
  bare.reset();
  Settle();
  return f;
}

void Run(int count, int rounds) {
  const std::vector<Row> rows = MakeRows(count);
  std::vector<TreeFigures> tree;
  std::vector<BareFigures> bare;
  // The tree and the bare view take turns; odd rounds start with the bare view.
  for (int r = 0; r < rounds; ++r) {
    if (r % 2) {
      bare.push_back(RunBare(rows));
      tree.push_back(RunTree(rows));
    } else {
      tree.push_back(RunTree(rows));
      bare.push_back(RunBare(rows));
    }
  }
  const auto med = [](const auto& v, auto field) {
    std::vector<double> x;
    for (const auto& f : v) x.push_back(f.*field);
    return Median(x);
  };
  const double add = med(tree, &TreeFigures::Add), bareAdd = med(bare, &BareFigures::Add);
  const double up = med(tree, &TreeFigures::SortUp), bareUp = med(bare, &BareFigures::SortUp);
  const double down = med(tree, &TreeFigures::SortDown), bareDown = med(bare, &BareFigures::SortDown);
  std::printf("== %d rows (median of %d rounds, tree and bare view taking turns)\n", count, rounds);
  std::printf("  AddChild of all rows      %9.1f ms   (bare view, row by row: %7.1f ms)  %5.2f times\n", add, bareAdd,
              add / bareAdd);
  std::printf("  first layout of the rows  %9.1f ms   (bare view: %7.1f ms)\n", med(tree, &TreeFigures::Layout),
              med(bare, &BareFigures::Layout));
  std::printf("  AutoSortColumn ascending  %9.1f ms   (bare view sorting the same keys: %7.1f ms)  %5.2f times  (%lld texts asked)\n",
              up, bareUp, up / bareUp, tree.back().SortTexts);
  std::printf("  AutoSortColumn descending %9.1f ms   (bare view sorting the same keys: %7.1f ms)  %5.2f times\n", down,
              bareDown, down / bareDown);
  std::printf("  paint one page            %9.2f ms   (bare view: %.2f ms)\n", med(tree, &TreeFigures::Page),
              med(bare, &BareFigures::Page));
  std::printf("  scroll to the end         %9.2f ms   (bare view: %.2f ms)\n", med(tree, &TreeFigures::Scroll),
              med(bare, &BareFigures::Scroll));
  std::printf("  NodeCount                 %9.5f ms   (%d nodes)\n", med(tree, &TreeFigures::NodeCount), tree.back().Nodes);
  std::printf("  GetNodes(false)           %9.2f ms   (%zu nodes)\n", med(tree, &TreeFigures::GetNodes),
              tree.back().Collected);
  std::printf("  rounds (tree/bare): add");
  for (size_t i = 0; i < tree.size(); ++i) std::printf(" %.0f/%.0f", tree[i].Add, bare[i].Add);
  std::printf(" | sort up");
  for (size_t i = 0; i < tree.size(); ++i) std::printf(" %.0f/%.0f", tree[i].SortUp, bare[i].SortUp);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
  for (int count : {50000, 100000}) Run(count, rounds);
  return 0;
}
