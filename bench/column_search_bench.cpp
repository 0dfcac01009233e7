// The column search of the tree grid over 10,000 and 100,000 event-like rows: the time from a
// keystroke in a column's search box to its results box shown (the list of texts built on
// the GUI thread, the matching on the worker, the hand-over), alone and for ten keystrokes
// 50 ms apart (measured from the last one). Beside it, in the same run and in rounds that take
// turns (medians): a plain case-insensitive substring loop over the same texts on one thread,
// searching the same text and keeping the matches.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "controls/tree/column_search.h"
#include "controls/tree/string_tree.h"
#include "controls/vt/vt_search_popup.h"

using namespace controls;

namespace {

std::vector<QString> MakeTexts(int Count) {
  std::mt19937 random(45);
  std::uniform_int_distribution<int> zone(1, 999), account(1, 9999), area(1, 8);
  const char* events[] = {"Burglary", "Restore", "Fire alarm", "Test report", "AC loss", "Low battery",
                          "Opening", "Closing", "Tamper", "Panic"};
  std::vector<QString> texts;
  texts.reserve(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    texts.push_back(QStringLiteral("%1 zone %2 - account %3 area %4")
                        .arg(QLatin1String(events[random() % 10]))
                        .arg(zone(random))
                        .arg(account(random), 4, 10, QLatin1Char('0'))
                        .arg(area(random)));
  }
  return texts;
}

double Ms(qint64 Ns) { return static_cast<double>(Ns) / 1e6; }

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

struct Bench {
  std::vector<QString> Texts;
  std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
  TVirtualStringTree* Tree = new TVirtualStringTree(Form.get());
  QElapsedTimer Clock;
  QString Awaited;
  qint64 EndNs = -1;

  explicit Bench(int Count) : Texts(MakeTexts(Count)) {
    Form->resize(600, 400);
    Tree->setGeometry(0, 0, 600, 400);
    Tree->Header()->AddColumn(QStringLiteral("Description"), 400);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TVTHeaderOption::hoVisible);
    TVirtualTreeColumn* c = Tree->Header()->Column(0);
    c->SetOptions(c->Options() + TVTColumnOption::coShowSearchBtn + TVTColumnOption::coUseSearchResultList +
                  TVTColumnOption::coUseAutoSearch);
    Tree->OnGetText = [this](QObject*, TVirtualNode* Node, int, TVSTTextType, QString& Text) {
      Text = Texts[Node->CreationOrder];
    };
    Tree->BeginUpdate();
    for (size_t i = 0; i < Texts.size(); ++i) Tree->AddChild(nullptr);
    Tree->EndUpdate();
    Form->show();
    QCoreApplication::processEvents();
    Tree->ColumnSearch()->OnSearchEnd = [this](QObject*, const QString&, int, const TSearchList&) {
      if (!Search()->SearchBox(0) || Search()->SearchBox(0)->GetText() != Awaited) return;
      // Shown: the results box painted with its lines.
      if (QListView* box = Search()->SearchResultsBox(0); box && box->isVisible()) box->repaint();
      EndNs = Clock.nsecsElapsed();
    };
  }
  TColumnSearch* Search() const { return Tree->ColumnSearch(); }
  QLineEdit* Edit() {
    if (!Search()->SearchBox(0)) Search()->ShowSearchBox(0);
    return Search()->SearchBox(0)->Edit();
  }
  // Types Keys (Gap ms apart) into a cleared box; the time from the last keystroke to the
  // results shown.
  double Type(const QString& Keys, int GapMs) {
    QLineEdit* edit = Edit();
    edit->clear();
    QCoreApplication::processEvents();
    Awaited = Keys;
    EndNs = -1;
    qint64 last = 0;
    Clock.start();
    for (int i = 0; i < Keys.size(); ++i) {
      if (i > 0) {
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < GapMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      }
      last = Clock.nsecsElapsed();
      edit->insert(Keys.mid(i, 1));
    }
    while (EndNs < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return Ms(EndNs - last);
  }
};

// The ceiling: a plain case-insensitive substring loop over the same texts on one thread,
// searching the text the keystrokes typed and keeping the matches.
double Loop(const std::vector<QString>& Texts, const QString& Find, size_t& Matches) {
  QElapsedTimer t;
  t.start();
  std::vector<const QString*> found;
  for (const QString& text : Texts)
    if (text.contains(Find, Qt::CaseInsensitive)) found.push_back(&text);
  const double ms = Ms(t.nsecsElapsed());
  Matches = found.size();
  return ms;
}

void Run(int Count) {
  Bench b(Count);
  const QString one = QStringLiteral("z");
  const QString ten = QStringLiteral("burglary z");
  std::vector<double> build, keystroke, burst, ceilingOne, ceilingTen, show;
  size_t matchesOne = 0, matchesTen = 0;
  // The window and the loop take turns, five rounds.
  for (int r = 0; r < 5; ++r) {
    QElapsedTimer t;
    t.start();
    const TSearchList list = b.Search()->BuildListToSearch(0);
    build.push_back(Ms(t.nsecsElapsed()));
    keystroke.push_back(b.Type(one, 0));
    ceilingOne.push_back(Loop(b.Texts, one, matchesOne));
    burst.push_back(b.Type(ten, 50));
    ceilingTen.push_back(Loop(b.Texts, ten, matchesTen));
    // A part of the one keystroke: its results filled into the box and the box sized.
    TSearchList found;
    for (const TSearchResultInfo& info : list)
      if (info.Text.contains(one, Qt::CaseInsensitive)) found.push_back(info);
    t.start();
    b.Search()->SetSearchResults(0, found);
    show.push_back(Ms(t.nsecsElapsed()));
  }
  std::printf("%7d rows: one keystroke \"%s\" to results %7.2f ms | ceiling: plain loop %6.2f ms (%zu matches) | "
              "%5.2f times\n",
              Count, qPrintable(one), Median(keystroke), Median(ceilingOne), matchesOne,
              Median(keystroke) / Median(ceilingOne));
  std::printf("%7d rows: last of ten keystrokes \"%s\" (50 ms apart) to results %7.2f ms | ceiling: plain loop "
              "%6.2f ms (%zu matches) | %5.2f times\n",
              Count, qPrintable(ten), Median(burst), Median(ceilingTen), matchesTen, Median(burst) / Median(ceilingTen));
  std::printf("%7d rows: parts: list of texts with duplicate numbers %7.2f ms, results box filled and sized %7.2f ms\n",
              Count, Median(build), Median(show));
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("column search (median of 5)\n");
  Run(10000);
  Run(100000);
  return 0;
}
