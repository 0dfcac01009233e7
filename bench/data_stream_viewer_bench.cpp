// The data-stream viewer at the size of a large record-based image: 25,000 groups (100,000
// line rows under 250 records of 100 groups, in 10 record types). One figure: the window's
// copy of the image and its default image, the rebuild with its three sorts, and the first
// paint of the page. Beside it, in rounds that take turns with it (medians): a bare
// QTreeView over a QStandardItemModel filled with the same rows (each item holding its
// texts, as such a model must) and painted once.
//   bench/data_stream_viewer_bench [rounds]   (default 5)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "forms/site_tools/data_stream_form.h"
#include "panel/items/panel_model_classes.h"

using namespace forms::site_tools;

namespace {

constexpr uint32_t kProduct = 45412;

void SetGroup(panel::TRecordTypeGroupList& Image, int32_t Type, int32_t Record, int32_t Group, int Length) {
  bool isNew = false;
  panel::TDataStreamList* record = Image.GetRecordTypeList(Type, isNew)->GetDataStreamList(Record, isNew);
  auto group = std::make_unique<panel::TDataStream>();
  group->GroupID = Group;
  std::vector<uint8_t> bytes(static_cast<size_t>(Length));
  for (int i = 0; i < Length; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(Type + Record + Group + i);
  group->EepromData()->FileData().SetBytes(bytes.data(), bytes.size());
  group->EepromData()->DeviceData().SetBytes(bytes.data(), bytes.size());
  record->Add(std::move(group));
}

// 10 record types x 25 records x 100 groups = 25,000 groups, 16 bytes each.
void MakeImage(panel::TRecordTypeGroupList& Image, panel::TRecordTypeGroupList& Defaults) {
  for (int32_t type = 1; type <= 10; ++type)
    for (int32_t record = 1; record <= 25; ++record)
      for (int32_t group = 0; group < 100; ++group) {
        SetGroup(Image, type, record, group, 16);
        if (record == 1) SetGroup(Defaults, type, record, group, 16);
      }
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Paint(QWidget* Viewport) {
  QImage image(Viewport->size(), QImage::Format_ARGB32_Premultiplied);
  Viewport->render(&image);
}

double RunViewer(const panel::TRecordTypeGroupList& Image, const panel::TRecordTypeGroupList& Defaults,
                 int64_t& Rows) {
  TfrmShowDataStream window;
  sites::TToolWindowSetup setup;
  setup.PanelId = kProduct;
  window.SetSetup(setup);
  window.resize(1000, 600);
  window.show();
  QApplication::processEvents();
  QElapsedTimer t;
  t.start();
  window.LoadDataStream(Image, Defaults);
  Paint(window.vstData->viewport());
  const double ms = Ms(t);
  Rows = window.vstData->NodeCount();
  return ms;
}

double RunBare(const panel::TRecordTypeGroupList& Image, const panel::TRecordTypeGroupList& Defaults, int64_t& Rows) {
  QTreeView view;
  view.resize(1000, 600);
  view.show();
  QApplication::processEvents();
  QElapsedTimer t;
  t.start();
  auto* model = new QStandardItemModel(&view);
  model->setColumnCount(4);
  const TDataStreamTexts texts(kProduct, &Defaults);
  const TRowPlan plan = PlanRows(Image);
  std::vector<QStandardItem*> items(plan.Rows.size(), nullptr);
  for (size_t i = 0; i < plan.Rows.size(); ++i) {
    QList<QStandardItem*> row;
    for (int column = 0; column < 4; ++column)
      row.append(new QStandardItem(QString::fromStdString(texts.CellText(plan.Rows[i], column))));
    items[i] = row.front();
    const int32_t parent = plan.Parents[i];
    if (parent < 0)
      model->appendRow(row);
    else
      items[static_cast<size_t>(parent)]->appendRow(row);
  }
  view.setModel(model);
  Paint(view.viewport());
  const double ms = Ms(t);
  Rows = static_cast<int64_t>(plan.Rows.size());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  panel::RegisterPanelModelClasses();
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
  panel::TRecordTypeGroupList image, defaults;
  MakeImage(image, defaults);
  std::vector<double> viewer, bare;
  int64_t viewerRows = 0, bareRows = 0;
  for (int round = 0; round < rounds; ++round) {
    // Turns alternate which one goes first.
    if (round % 2 == 0) {
      viewer.push_back(RunViewer(image, defaults, viewerRows));
      bare.push_back(RunBare(image, defaults, bareRows));
    } else {
      bare.push_back(RunBare(image, defaults, bareRows));
      viewer.push_back(RunViewer(image, defaults, viewerRows));
    }
    std::printf("round %d: viewer %.1f ms, bare view %.1f ms\n", round + 1, viewer.back(), bare.back());
  }
  const double v = Median(viewer), b = Median(bare);
  std::printf("data_stream_viewer_bench: %lld rows (bare %lld), %d rounds\n", static_cast<long long>(viewerRows),
              static_cast<long long>(bareRows), rounds);
  std::printf("  viewer: copy + rebuild with sort + first paint  median %.1f ms\n", v);
  std::printf("  bare QTreeView over QStandardItemModel, filled + painted  median %.1f ms\n", b);
  std::printf("  ratio %.2fx (target within 2x)\n", v / b);
  return 0;
}
