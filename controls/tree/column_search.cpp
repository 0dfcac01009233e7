#include "controls/tree/column_search.h"

#include <QApplication>
#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "controls/tree/virtual_tree.h"
#include "controls/vt/vt_search_popup.h"
#include "controls/vt/vt_skins.h"

namespace controls {

namespace {

constexpr int kButtonSize = 16;
constexpr int kMeasuredLines = 256;  // lines measured at most to size a results box
constexpr int kLayoutBatch = 2000;   // lines of a results box laid out per turn
constexpr int kKeptWidths = 4 * kMeasuredLines;  // measured lines kept for the next results

bool HasOption(const TBaseVirtualTree* Tree, int Column, TVTColumnOption Option) {
  const TVirtualTreeColumn* c = Tree->Header()->Column(Column);
  return c && c->Options().Contains(Option);
}

bool IsAscii(const QString& Text) { return QtPrivate::isAscii(QStringView(Text)); }

// The upper-case substring rule: the upper-case text to find occurs in the upper-case item.
// For an item and a text to find that are both ASCII this is Qt's case-insensitive search
// (ASCII letters fold and upper-case alike), which needs no upper-case copy of the item;
// any other item is upper-cased as the rule says (upper-casing may change its length).
// ItemAscii: whether Item is ASCII (asked only when FindAscii).
bool UpperCaseContains(const QString& Item, bool ItemAscii, const QString& FindUpper, bool FindAscii) {
  if (FindAscii && ItemAscii) return Item.contains(FindUpper, Qt::CaseInsensitive);
  return Item.toUpper().contains(FindUpper);
}

// An entry's text hashed for NumberDuplicates: eight bytes at a time through a multiply,
// then mixed so that the low bits (the index's slot) depend on every byte. Qt's own string
// hash is a keyed hash that costs several times the match itself per row; equal hashes are
// only a hint here (the texts are compared), so a plain mix is enough. The process's hash
// seed starts it, so the texts that collide differ between runs.
uint32_t TextHash(const QString& Text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(Text.constData());
  size_t bytes = static_cast<size_t>(Text.size()) * sizeof(QChar);
  uint64_t h = (static_cast<uint64_t>(qGlobalQHashSeed()) ^ bytes) * kMultiplier;
  for (; bytes >= 8; bytes -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  if (bytes > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, bytes);
    h = (h ^ word) * kMultiplier;
  }
  // The finish of MurmurHash3's 64-bit mix.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB93FE53A3EC3ULL;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}

// Numbers the entries with equal texts (exact comparison) 0, 1, 2... in list order. Scratch
// is room kept by the caller between calls: its first List.size() values are the entries'
// text hashes (TextHash; written here unless Hashed says the caller wrote them, which a
// search does while each text is at hand), followed by an open-addressed index of the
// entries seen, each slot holding the last entry seen with its text, whose number the next
// one continues. Texts are compared only where the hashes agree.
void NumberDuplicates(TSearchList& List, std::vector<uint32_t>& Scratch, bool Hashed) {
  if (List.empty()) return;
  constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  const size_t count = List.size();
  const size_t slotCount = std::bit_ceil(std::max<size_t>(count * 2, 16));
  if (!Hashed) {
    Scratch.resize(count);
    for (size_t i = 0; i < count; ++i) Scratch[i] = TextHash(List[i].Text);
  }
  Scratch.resize(count);
  Scratch.resize(count + slotCount, kEmpty);
  const uint32_t* hashes = Scratch.data();
  uint32_t* table = Scratch.data() + count;
  const size_t mask = slotCount - 1;
  // The slot of an entry a few ahead is on its way while this one is placed.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(table + (hashes[i + kAhead] & mask));
    TSearchResultInfo& info = List[i];
    const uint32_t hash = hashes[i];
    size_t slot = hash & mask;
    info.DuplicateID = 0;
    for (;; slot = (slot + 1) & mask) {
      const uint32_t entry = table[slot];
      if (entry == kEmpty) break;
      if (hashes[entry] != hash) continue;
      const TSearchResultInfo& seen = List[entry];
      if (seen.Text == info.Text) {
        info.DuplicateID = seen.DuplicateID + 1;
        break;
      }
    }
    table[slot] = static_cast<uint32_t>(i);
  }
}

constexpr qreal kAdvanceUnit = 65536;

int64_t FixedAdvance(qreal Advance) { return static_cast<int64_t>(std::ceil(Advance * kAdvanceUnit)); }

std::shared_ptr<const TLatinAdvances> LatinAdvances(const QFont& Font) {
  const QFontMetricsF metrics(Font);
  auto table = std::make_shared<TLatinAdvances>();
  for (int c = 0; c < 256; ++c) (*table)[static_cast<size_t>(c)] = FixedAdvance(metrics.horizontalAdvance(QChar(c)));
  return table;
}

// The estimate of a line known to be ASCII: no character to check, four sums at a time.
int64_t AsciiEstimate(const QString& Line, const TLatinAdvances& Advances) {
  const char16_t* p = reinterpret_cast<const char16_t*>(Line.constData());
  const char16_t* end = p + Line.size();
  int64_t a = 0, b = 0, c = 0, d = 0;
  for (; end - p >= 4; p += 4) {
    a += Advances[p[0]];
    b += Advances[p[1]];
    c += Advances[p[2]];
    d += Advances[p[3]];
  }
  for (; p != end; ++p) a += Advances[*p];
  return a + b + c + d;
}

// A line's estimated width from the table; -1 when it has a character beyond it.
int64_t LatinEstimate(const QString& Line, const TLatinAdvances& Advances) {
  const char16_t* p = reinterpret_cast<const char16_t*>(Line.constData());
  const char16_t* end = p + Line.size();
  int64_t sum = 0;
  for (; p != end; ++p) {
    if (*p >= 256) return -1;
    sum += Advances[*p];
  }
  return sum;
}

// The widest of Lines in Font, as measuring each line would give. Measuring a line lays it
// out, which at tens of thousands of lines takes far longer than the search; so each line is
// first estimated as the sum of its characters' advances (a table per character, each
// advance rounded up to a 65536th of a pixel so that a sum never falls short), and lines are
// measured widest estimate first only while their estimate could still beat the widest
// measured. Kerning and ligatures only narrow a line, so a line measures at most its
// estimate rounded (a twentieth of a pixel allowed for the sums' own rounding). Many lines
// alike (the same words, other digits) can share one estimate that kerning keeps them all
// below; after kMeasuredLines measurements the width is the bound of the widest estimate
// left, at most the kerning of one line wider than measuring all would give, never narrower.
// Known holds the lines' estimates when the search summed them (-1: not summed); the others
// are summed twice (for the widest, then for the lines that could beat its measure) rather
// than kept: a pass over the lines costs less than fresh memory for them.
int WidestLine(const QFont& Font, const TSearchList& Lines, const std::vector<int64_t>* Known,
               QHash<QString, int>& Measured) {
  if (Lines.empty()) return 0;
  const QFontMetrics metrics(Font);
  const auto measure = [&](const QString& Line) {
    if (const auto it = Measured.constFind(Line); it != Measured.cend()) return *it;
    const int width = metrics.horizontalAdvance(Line);
    if (Measured.size() >= kKeptWidths) Measured.clear();
    Measured.insert(Line, width);
    return width;
  };
  const QFontMetricsF metricsF(Font);
  const auto fixed = FixedAdvance;
  std::array<int64_t, 256> latin;
  latin.fill(-1);
  QHash<char16_t, int64_t> others;
  const auto advance = [&](char16_t u) {
    if (u < 256) {
      int64_t& a = latin[u];
      if (a < 0) a = fixed(metricsF.horizontalAdvance(QChar(u)));
      return a;
    }
    const auto it = others.constFind(u);
    if (it != others.cend()) return *it;
    return *others.insert(u, fixed(metricsF.horizontalAdvance(QChar(u))));
  };
  const auto sum = [&](const QString& Line) {
    const char16_t* p = reinterpret_cast<const char16_t*>(Line.constData());
    const char16_t* end = p + Line.size();
    int64_t sum = 0;
    for (; p != end; ++p) sum += *p < 256 && latin[*p] >= 0 ? latin[*p] : advance(*p);
    return sum;
  };
  const auto estimate = [&](size_t Index) {
    const int64_t known = Known ? (*Known)[Index] : -1;
    return known >= 0 ? known : sum(Lines[Index].Text);
  };
  const auto bound = [](int64_t estimate) { return static_cast<int>(std::floor(estimate / kAdvanceUnit + 0.55)); };
  int64_t top = -1;
  size_t topIndex = 0;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const int64_t e = estimate(i);
    if (e > top) {
      top = e;
      topIndex = i;
    }
  }
  // Lines that cannot reach the widest estimate's line less what kerning may take from it
  // wait until that line is measured.
  int widest = measure(Lines[topIndex].Text);
  std::vector<std::pair<int64_t, uint32_t>> candidates;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const int64_t e = estimate(i);
    if (bound(e) > widest) candidates.emplace_back(e, static_cast<uint32_t>(i));
  }
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  int measured = 1;
  for (const auto& [e, index] : candidates) {
    if (bound(e) <= widest) break;
    if (measured++ == kMeasuredLines) return bound(e);
    widest = std::max(widest, measure(Lines[index].Text));
  }
  return widest;
}

const QImage& SearchGlyph() {
  static const QImage glyph = MaskedImage(LoadBitmapResource(QStringLiteral("Loupe")), clSkinMask);
  return glyph;
}

}  // namespace

// --- the results' lines ---

int TSearchResultsModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

QVariant TSearchResultsModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= Count() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return {};
  return (*FLines)[static_cast<size_t>(Index.row())].Text;
}

const TSearchList& TSearchResultsModel::Lines() const {
  static const TSearchList none;
  return FLines ? *FLines : none;
}

TSharedSearchList TSearchResultsModel::SetLines(TSharedSearchList Lines) {
  beginResetModel();
  std::swap(FLines, Lines);
  endResetModel();
  return Lines;
}

// --- the worker ---

TSearchThread::TSearchThread(TColumnSearch* Owner, TSetup Setup) : FOwner(Owner), FSetup(std::move(Setup)) {
  FThread = std::thread([this] { Execute(); });
}

TSearchThread::TSetup TSearchThread::TakeSetup() {
  if (FThread.joinable()) FThread.join();
  return std::move(FSetup);
}

TSearchThread::~TSearchThread() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

// Upper-case substring match over the copies; the GUI hears of it only through queued
// calls, so a stopped search (a newer one on the column, or the tree closing) ends within
// one item and nothing it posted is acted on.
void TSearchThread::Execute() {
  TSearchList& items = FSetup.ListToSearch;
  const int column = FSetup.SearchID;
  const uint64_t generation = FSetup.Generation;
  const QString find = FSetup.SearchString.toUpper();
  const bool findAscii = IsAscii(FSetup.SearchString);
  const bool report = FSetup.ReportSearching;
  TColumnSearch* owner = FOwner;
  const int count = static_cast<int>(items.size());
  owner->PostFromWorker([owner, column, generation, text = FSetup.SearchString, count] {
    owner->DeliverBegin(column, generation, text, count);
  });
  // The matches are moved to the front of the list as they are found (the list is this
  // search's own copy), so they take no memory and no text is copied.
  size_t kept = 0;
  const TLatinAdvances* advances = FSetup.Advances.get();
  std::vector<int64_t>& estimates = FSetup.Estimates;
  estimates.clear();
  // The matches' text hashes for their numbering, taken while each text is at hand.
  const bool hashMatches = FSetup.NumberMatches;
  std::vector<uint32_t>& hashes = FSetup.Scratch;
  hashes.clear();
  QString matchFound;
  QString lastMatchFound;
  int progression = 0;
  while (progression < count && !FStop) {
    TSearchResultInfo& item = items[static_cast<size_t>(progression)];
    // An ASCII item (asked once: the match and the width estimate both use it).
    const bool itemAscii = findAscii && IsAscii(item.Text);
    if (UpperCaseContains(item.Text, itemAscii, find, findAscii)) {
      if (report) matchFound = item.Text;
      if (kept != static_cast<size_t>(progression)) items[kept] = std::move(item);
      if (advances)
        estimates.push_back(itemAscii ? AsciiEstimate(items[kept].Text, *advances)
                                      : LatinEstimate(items[kept].Text, *advances));
      if (hashMatches) hashes.push_back(TextHash(items[kept].Text));
      ++kept;
    } else if (report) {
      matchFound.clear();
    }
    if (report) {
      owner->PostFromWorker([owner, column, generation, matchFound, progression, lastMatchFound,
                             n = static_cast<int>(kept)] {
        owner->DeliverSearching(column, generation, matchFound, progression, lastMatchFound, n);
      });
      if (kept > 0) lastMatchFound = items[kept - 1].Text;
    }
    ++progression;
    FProgression.store(progression, std::memory_order_relaxed);
    if (FSetup.MaxResults > 0 && static_cast<int>(kept) >= FSetup.MaxResults) break;
  }
  if (!FStop) {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    // Rows of equal texts match alike, so the rows before a match that share its text are
    // all among the matches: numbering the matches numbers them as in the whole list.
    if (FSetup.NumberMatches) NumberDuplicates(items, FSetup.Scratch, true);
    auto matches = std::make_shared<TSearchList>(std::move(items));
    auto room = std::make_shared<TColumnSearch::TSearchRoom>(
        TColumnSearch::TSearchRoom{std::move(FSetup.Scratch), std::move(FSetup.Advances), std::move(estimates)});
    owner->PostFromWorker([owner, column, generation, name = FSetup.SearchName, matches, room] {
      owner->DeliverEnd(column, generation, name, matches, *room);
    });
  }
  FRunning = false;
}

// --- the header ---

// Set up as the tree view's own header would be.
TVTSearchHeaderView::TVTSearchHeaderView(TBaseVirtualTree* Tree) : QHeaderView(Qt::Horizontal, Tree), FTree(Tree) {
  setSectionsMovable(true);
  setStretchLastSection(true);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setMouseTracking(true);
}

QRect TVTSearchHeaderView::SearchButtonRect(int Column) const {
  if (!HasOption(FTree, Column, TVTColumnOption::coShowSearchBtn) || isSectionHidden(Column)) return {};
  const int size = sectionSize(Column);
  if (size < kButtonSize + 4) return {};
  const int left = sectionViewportPosition(Column) + size - kButtonSize - 2;
  return {left, (viewport()->height() - kButtonSize) / 2, kButtonSize, kButtonSize};
}

int TVTSearchHeaderView::SearchButtonAt(QPoint P) const {
  const int column = logicalIndexAt(P.x());
  return column >= 0 && SearchButtonRect(column).contains(P) ? column : -1;
}

void TVTSearchHeaderView::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
  QHeaderView::paintSection(Painter, Rect, LogicalIndex);
  const QRect button = SearchButtonRect(LogicalIndex);
  if (button.isEmpty()) return;
  Painter->save();
  Painter->drawImage(button.topLeft(), SearchGlyph());
  Painter->restore();
}

void TVTSearchHeaderView::mousePressEvent(QMouseEvent* Event) {
  const int column = Event->button() == Qt::LeftButton ? SearchButtonAt(Event->position().toPoint()) : -1;
  if (column < 0) {
    QHeaderView::mousePressEvent(Event);
    return;
  }
  // The button opens the box; the press is no section click (no sorting).
  Event->accept();
  FTree->ColumnSearch()->ShowSearchBox(column);
}

// Over a search button the hand cursor; elsewhere the header's own (split cursor on borders).
void TVTSearchHeaderView::mouseMoveEvent(QMouseEvent* Event) {
  QHeaderView::mouseMoveEvent(Event);
  const bool over = Event->buttons() == Qt::NoButton && SearchButtonAt(Event->position().toPoint()) >= 0;
  if (over) {
    setCursor(Qt::PointingHandCursor);
  } else if (FHandCursor && cursor().shape() == Qt::PointingHandCursor) {
    unsetCursor();
  }
  FHandCursor = over;
}

bool TVTSearchHeaderView::viewportEvent(QEvent* Event) {
  if (Event->type() == QEvent::Leave && FHandCursor) {
    FHandCursor = false;
    unsetCursor();
  }
  return QHeaderView::viewportEvent(Event);
}

// --- the column search ---

TColumnSearch::TColumnSearch(TBaseVirtualTree* Tree) : FTree(Tree) {}

TColumnSearch::~TColumnSearch() {
  // Workers first: each stops within one item and never waits for this thread.
  for (auto& [column, state] : FColumns) {
    if (state.Worker) state.Worker->Stop();
  }
  for (auto& [column, state] : FColumns) state.Worker.reset();
  for (auto& [column, state] : FColumns) {
    if (state.SearchBox) {
      state.SearchBox->OnButtonClick = nullptr;
      state.SearchBox->OnEditChange = nullptr;
      state.SearchBox->OnEditKeyDown = nullptr;
      state.SearchBox->OnEditKeyUp = nullptr;
      state.SearchBox->OnEditMouseMove = nullptr;
      state.SearchBox->OnEditMouseDown = nullptr;
      state.SearchBox->OnEditMouseUp = nullptr;
      delete state.SearchBox.data();
      state.SearchBox = nullptr;
    }
    FreeResultsBox(state);
  }
}

void TColumnSearch::PostFromWorker(std::function<void()> Call) {
  QMetaObject::invokeMethod(this, std::move(Call), Qt::QueuedConnection);
}

bool TColumnSearch::Current(int Column, uint64_t Generation) const {
  const auto it = FColumns.find(Column);
  return it != FColumns.end() && it->second.Generation == Generation;
}

TSearchList TColumnSearch::BuildListToSearch(int Column) {
  TSearchList list;
  CollectTexts(Column, list);
  std::vector<uint32_t> scratch;
  NumberDuplicates(list, scratch, false);
  return list;
}

// List may be room kept from an earlier search with its texts still in it: each entry is
// overwritten in turn (its old text released as the new one goes in, one pass over the
// room instead of emptying it first), and what is left beyond the new texts is dropped.
void TColumnSearch::CollectTexts(int Column, TSearchList& List) {
  List.reserve(static_cast<size_t>(FTree->NodeCount()));
  size_t filled = 0;
  bool allowed = true;
  for (TVirtualNode* node = FTree->GetFirst(); node; node = FTree->GetNext(node)) {
    QString text = FTree->DoGetText(node, Column, TVSTTextType::ttNormal);
    if (OnSearchPrepare) OnSearchPrepare(FTree, static_cast<unsigned>(FTree->GetNodeLevel(node)), text, allowed);
    if (!allowed || text.isEmpty()) continue;
    if (filled < List.size()) {
      TSearchResultInfo& info = List[filled];
      info.Text.swap(text);
      info.DuplicateID = -1;
    } else {
      List.push_back({std::move(text), -1});
    }
    ++filled;
  }
  List.erase(List.begin() + static_cast<std::ptrdiff_t>(filled), List.end());
}

void TColumnSearch::StopSearch(TColumnState& State) {
  ++State.Generation;  // whatever the old search posted is dropped
  if (State.Worker) {
    State.Worker->Stop();
    TSearchThread::TSetup setup = State.Worker->TakeSetup();
    State.Worker.reset();
    KeepRoom(State, std::move(setup.ListToSearch), std::move(setup.Scratch), std::move(setup.Estimates));
  }
}

void TColumnSearch::KeepRoom(TColumnState& State, TSearchList List, std::vector<uint32_t> Scratch,
                             std::vector<int64_t> Estimates) {
  // Kept with its texts: the next search's list of texts overwrites them one by one.
  if (List.capacity() > State.SpareList.capacity()) std::swap(State.SpareList, List);
  // The list not kept still holds its texts: they are released after the next results are
  // shown (ReleaseLeftTexts), not on the way to them.
  if (!List.empty()) State.LeftTexts.push_back(std::move(List));
  if (Scratch.capacity() > State.SpareScratch.capacity()) State.SpareScratch = std::move(Scratch);
  if (Estimates.capacity() > State.SpareEstimates.capacity()) State.SpareEstimates = std::move(Estimates);
}

void TColumnSearch::SearchText(int Column, const QString& Text) {
  if (Column < 0 || Column >= FTree->Header()->Count()) return;
  if (!HasOption(FTree, Column, TVTColumnOption::coUseAutoSearch)) return;
  TColumnState& state = FColumns[Column];
  StopSearch(state);
  TSearchThread::TSetup setup;
  setup.SearchID = Column;
  setup.SearchString = Text;
  setup.MaxResults = SearchMaxResults;
  setup.ReportSearching = static_cast<bool>(OnSearching);
  setup.Generation = state.Generation;
  // While each item is reported, the items carry their numbers as the list has them; else
  // the worker numbers the matches alone.
  setup.ListToSearch = std::move(state.SpareList);
  state.SpareList = {};
  setup.Scratch = std::move(state.SpareScratch);
  state.SpareScratch = {};
  setup.Estimates = std::move(state.SpareEstimates);
  state.SpareEstimates = {};
  if (state.SearchResultsBox) {
    if (!state.Advances || state.AdvancesFont != state.SearchResultsBox->font()) {
      state.AdvancesFont = state.SearchResultsBox->font();
      state.Advances = LatinAdvances(state.AdvancesFont);
    }
    setup.Advances = state.Advances;
  }
  CollectTexts(Column, setup.ListToSearch);
  if (setup.ReportSearching) NumberDuplicates(setup.ListToSearch, setup.Scratch, false);
  setup.NumberMatches = !setup.ReportSearching;
  state.Worker = std::make_unique<TSearchThread>(this, std::move(setup));
}

bool TColumnSearch::SearchRunning(int Column) const {
  const auto it = FColumns.find(Column);
  return it != FColumns.end() && it->second.Worker && it->second.Worker->Running();
}

void TColumnSearch::DeliverBegin(int Column, uint64_t Generation, const QString& TextToFind, int Count) {
  if (Current(Column, Generation) && OnSearchBegin) OnSearchBegin(FTree, TextToFind, Count);
}

void TColumnSearch::DeliverSearching(int Column, uint64_t Generation, const QString& CurrentText, int Index,
                                     const QString& Last, int MatchCount) {
  if (Current(Column, Generation) && OnSearching) OnSearching(FTree, CurrentText, Index, Last, MatchCount);
}

void TColumnSearch::DeliverEnd(int Column, uint64_t Generation, const QString& SearchName,
                               const TSharedSearchList& Matches, TSearchRoom& Room) {
  const auto it = FColumns.find(Column);
  if (it == FColumns.end()) return;
  TColumnState& state = it->second;
  if (it->second.Generation != Generation) {
    // A newer search took the column over: what this one found is room for the next.
    if (Matches.use_count() == 1) {
      KeepRoom(state, std::move(*Matches), std::move(Room.Scratch), std::move(Room.Estimates));
    }
    return;
  }
  KeepRoom(state, {}, std::move(Room.Scratch), {});
  ShowResults(Column, Matches, std::move(Room.Estimates), std::move(Room.Advances));
  ReleaseLeftTexts(Column);  // at the next turn: after the handler below
  if (OnSearchEnd) OnSearchEnd(FTree, SearchName, Column, *Matches);
}

void TColumnSearch::ReleaseLeftTexts(int Column) {
  const auto it = FColumns.find(Column);
  if (it == FColumns.end() || it->second.LeftTexts.empty()) return;
  auto held = std::make_shared<std::vector<TSearchList>>(std::move(it->second.LeftTexts));
  it->second.LeftTexts.clear();
  QMetaObject::invokeMethod(this, [held]() mutable { held.reset(); }, Qt::QueuedConnection);
}

// --- results ---

void TColumnSearch::SetSearchResults(int Column, const TSearchList& Value) {
  if (!FTree->Header()->Column(Column)) return;
  const auto it = FColumns.find(Column);
  if (it == FColumns.end() || !it->second.SearchResultsBox) return;
  ShowResults(Column, std::make_shared<TSearchList>(Value), {}, nullptr);
}

void TColumnSearch::ShowResults(int Column, TSharedSearchList Lines, std::vector<int64_t> Estimates,
                                std::shared_ptr<const TLatinAdvances> EstimatesAdvances) {
  if (!FTree->Header()->Column(Column)) return;
  const auto it = FColumns.find(Column);
  if (it == FColumns.end() || !it->second.SearchResultsBox) return;
  KeepRoom(it->second, {}, {}, std::move(it->second.ResultEstimates));
  it->second.ResultEstimates = std::move(Estimates);
  it->second.EstimatesAdvances = std::move(EstimatesAdvances);
  QListView* box = it->second.SearchResultsBox;
  // The lines shown before, when nothing else holds them, are room for the next search,
  // taken at the next turn (after the handlers of the new lines).
  if (TSharedSearchList old = it->second.Results->SetLines(std::move(Lines)); old && old.use_count() == 1) {
    QMetaObject::invokeMethod(
        this,
        [this, Column, old] {
          const auto state = FColumns.find(Column);
          if (state == FColumns.end()) return;
          if (old.use_count() == 1) KeepRoom(state->second, std::move(*old), {}, {});
          // Unless a search runs, which releases them once its results are shown.
          if (!state->second.Worker || !state->second.Worker->Running()) ReleaseLeftTexts(Column);
        },
        Qt::QueuedConnection);
  }
  it->second.ResultsWidest = -1;
  for (auto& [column, state] : FColumns) {
    if (state.SearchResultsBox) ResizeSearchResultsBox(column);
  }
  const int lines = it->second.Results->Count();
  if (lines == 0) {
    box->hide();
    return;
  }
  if (box->isHidden()) {
    box->show();
    box->raise();
    FResultsShowing = true;
    if (OnColumnSearchResultsBoxOneIsShowing) OnColumnSearchResultsBoxOneIsShowing(FTree, box, Column);
  }
  if (lines == 1) {
    box->setCurrentIndex(it->second.Results->index(0));
    box->setFocus();
    ChooseResult(Column, 0);
  }
}

TSearchList TColumnSearch::GetSearchResults(int Column) const {
  if (Column < 0 || Column >= FTree->Header()->Count()) return {};
  const auto it = FColumns.find(Column);
  if (it == FColumns.end() || !it->second.SearchResultsBox) return {};
  return it->second.Results->Lines();
}

// Under the header at the column's left, as wide as the column; with lines, high enough for
// them up to eleven lines and as wide as the widest line in the box's own font plus the
// scroll bar.
void TColumnSearch::ResizeSearchResultsBox(int Column) {
  QListView* box = SearchResultsBox(Column);
  if (!box) return;
  QHeaderView* header = FTree->header();
  const int itemHeight = std::max(box->fontMetrics().height() + 2, 1);
  int width = header->sectionSize(Column);
  int height = 2 * itemHeight;
  TColumnState& state = FColumns[Column];
  const int lines = state.Results->Count();
  if (lines > 0) {
    const int maxHeight = itemHeight + 10 * itemHeight;
    box->setMaximumHeight(maxHeight);
    height = std::min((lines + 1) * itemHeight, maxHeight);
    // The widest line is measured again only when the lines or the box's font changed.
    if (state.ResultsWidest < 0 || state.ResultsFont != box->font()) {
      if (state.ResultsFont != box->font()) state.MeasuredWidths.clear();
      state.ResultsFont = box->font();
      // The search's estimates hold while the box keeps the font they were summed for.
      const bool known = state.EstimatesAdvances && state.EstimatesAdvances == state.Advances &&
                         state.AdvancesFont == state.ResultsFont &&
                         state.ResultEstimates.size() == static_cast<size_t>(lines);
      state.ResultsWidest =
          WidestLine(state.ResultsFont, state.Results->Lines(), known ? &state.ResultEstimates : nullptr,
                     state.MeasuredWidths);
    }
    const int widest = state.ResultsWidest;
    width = widest + box->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, box) +
            box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
  }
  box->setGeometry(header->sectionViewportPosition(Column), 0, std::max(width, 0), height);
}

// The line's text and duplicate number lead to the row: the first row with that exact text,
// then as many further rows with it as the number says.
void TColumnSearch::ChooseResult(int Column, int Index, bool DoubleClick) {
  QListView* box = SearchResultsBox(Column);
  if (!box) return;
  const TSearchList& lines = FColumns[Column].Results->Lines();
  if (Index < 0 || Index >= static_cast<int>(lines.size())) return;
  // Copies: a handler below may replace the lines.
  const QString text = lines[static_cast<size_t>(Index)].Text;
  const int duplicate = lines[static_cast<size_t>(Index)].DuplicateID;
  if (OnColumnResultBoxSelectionChange) OnColumnResultBoxSelectionChange(box, text, Index, Column);
  if (DoubleClick) PostCloseSearchBox(Column);
  if (!FocusSearchResultSelection) return;
  const bool valid = Column >= 0 && Column < FTree->Header()->Count();
  FTree->BeginUpdate();
  if (valid && FTree->GetFirst()) FTree->ClearSelection();
  TVirtualNode* node = FTree->GetFirst();
  while (node && FTree->DoGetText(node, Column, TVSTTextType::ttNormal) != text) node = FTree->GetNext(node);
  for (int count = 0; node && count < duplicate;) {
    node = FTree->GetNext(node);
    while (node && FTree->DoGetText(node, Column, TVSTTextType::ttNormal) != text) node = FTree->GetNext(node);
    if (node) ++count;
  }
  if (node) {
    for (TVirtualNode* p = node->Parent; p && p != FTree->RootNode(); p = p->Parent) {
      if (!FTree->Expanded(p)) FTree->SetExpanded(p, true);
    }
    FTree->SetFocusedNode(node);
    FTree->scrollTo(FTree->IndexOf(node, Column));
    FTree->ClearSelection();
    FTree->SetSelected(node, true);
  }
  FTree->EndUpdate();
}

// --- the boxes ---

TvtPopupWindow* TColumnSearch::SearchBox(int Column) const {
  const auto it = FColumns.find(Column);
  return it == FColumns.end() ? nullptr : it->second.SearchBox.data();
}

QListView* TColumnSearch::SearchResultsBox(int Column) const {
  const auto it = FColumns.find(Column);
  return it == FColumns.end() ? nullptr : it->second.SearchResultsBox.data();
}

bool TColumnSearch::SearchBoxShowing(int Column) const {
  const TvtPopupWindow* box = SearchBox(Column);
  return box && box->Visible();
}

int TColumnSearch::ColumnOfResultsBox(const QObject* Box) const {
  for (const auto& [column, state] : FColumns) {
    if (state.SearchResultsBox && (state.SearchResultsBox == Box || state.SearchResultsBox->viewport() == Box))
      return column;
  }
  return NoColumn;
}

void TColumnSearch::ShowSearchBox(int Column) {
  TVirtualTreeColumn* column = FTree->Header()->Column(Column);
  if (!column || !column->Options().Contains(TVTColumnOption::coShowSearchBtn)) return;
  if (FTree->TreeOptions()->AutoOptions().Contains(TVTAutoOption::toAutoHideSearchBoxOnEnter)) {
    for (auto& [other, state] : FColumns) {
      if (other != Column && state.SearchBox) CloseSearchBox(other);
    }
  }
  TColumnState& state = FColumns[Column];
  if (state.SearchBox) return;
  QHeaderView* header = FTree->header();
  const int left = header->sectionViewportPosition(Column);
  const int width = header->sectionSize(Column);
  const int height = header->height();
  const QImage image = header->viewport()->grab(QRect(left, 0, width, height)).toImage();

  QWidget* form = FTree->window();
  const bool dateTime = column->Options().Contains(TVTColumnOption::coSearchBtnWithDateTime);
  auto* box = new TvtPopupWindow(form, dateTime ? TvtPopupType::vtpDateTime : TvtPopupType::vtpText);
  box->SetParent(form);
  state.SearchBox = box;
  state.NodeAtBegining = FTree->FocusedNode();
  state.NodeAtBeginingOrder = state.NodeAtBegining ? state.NodeAtBegining->CreationOrder : 0;
  box->OnButtonClick = [this, Column](QObject*) { PostCloseSearchBox(Column); };
  box->OnEditChange = [this, Column](QObject*) { SearchBoxChanged(Column); };
  box->OnEditKeyDown = [this, Column](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    SearchBoxKey(Column, Key, Shift, true);
  };
  box->OnEditKeyUp = [this, Column](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    SearchBoxKey(Column, Key, Shift, false);
  };
  box->OnEditMouseMove = [this, Column](QObject*, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (OnColumnSearchBoxMouseMove) OnColumnSearchBoxMouseMove(FTree, Column, Shift, X, Y);
  };
  box->OnEditMouseDown = [this, Column](QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (OnColumnSearchBoxMouseDown) OnColumnSearchBoxMouseDown(FTree, Column, Button, Shift, X, Y);
  };
  box->OnEditMouseUp = [this, Column](QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (OnColumnSearchBoxMouseUp) OnColumnSearchBoxMouseUp(FTree, Column, Button, Shift, X, Y);
  };
  if (column->Options().Contains(TVTColumnOption::coUseSearchResultList)) CreateResultsBox(Column);
  box->SetHeaderBitmap(image);
  box->Show(header->viewport()->mapToGlobal(QPoint(left, 0)), width, 2 * height);
  box->SetCaptionHeight(height);
  if (OnColumnSearchBoxOneIsShowing) OnColumnSearchBoxOneIsShowing(FTree, Column);
}

void TColumnSearch::HideSearchBox(int Column) { CloseSearchBox(Column); }

void TColumnSearch::CreateResultsBox(int Column) {
  TColumnState& state = FColumns[Column];
  if (state.SearchResultsBox) return;
  auto* box = new QListView(FTree->viewport());
  state.Results = new TSearchResultsModel(box);
  box->setModel(state.Results);
  box->setEditTriggers(QAbstractItemView::NoEditTriggers);
  box->hide();
  box->setProperty("Tag", Column);
  box->setFont(FTree->Header()->Font());
  box->setUniformItemSizes(true);  // lines of one height: no per-line layout of long lists
  // A long list is laid out a batch at a time at the turns after it is shown: the first
  // lines show at once instead of after a pass over every line.
  box->setLayoutMode(QListView::Batched);
  box->setBatchSize(kLayoutBatch);
  box->setCursor(Qt::PointingHandCursor);
  box->viewport()->setCursor(Qt::PointingHandCursor);
  box->viewport()->setMouseTracking(true);
  box->installEventFilter(this);
  box->viewport()->installEventFilter(this);
  connect(box, &QListView::clicked, this, [this, box](const QModelIndex& Item) {
    const int column = ColumnOfResultsBox(box);
    if (column != NoColumn) ChooseResult(column, Item.row());
  });
  connect(box, &QListView::doubleClicked, this, [this, box](const QModelIndex& Item) {
    const int column = ColumnOfResultsBox(box);
    if (column != NoColumn) ChooseResult(column, Item.row(), true);
  });
  state.SearchResultsBox = box;
  ResizeSearchResultsBox(Column);
}

void TColumnSearch::FreeResultsBox(TColumnState& State) {
  if (!State.SearchResultsBox || State.DestroyingSearchResultsBox) return;
  State.DestroyingSearchResultsBox = true;
  QListView* box = State.SearchResultsBox.data();
  box->removeEventFilter(this);
  box->viewport()->removeEventFilter(this);
  box->disconnect(this);
  State.SearchResultsBox = nullptr;
  State.Results = nullptr;
  // The texts kept in the room go with the box; the room stays.
  State.SpareList.clear();
  State.LeftTexts.clear();
  State.ResultsWidest = -1;
  State.ResultEstimates.clear();
  State.EstimatesAdvances = nullptr;
  delete box;
  State.DestroyingSearchResultsBox = false;
}

void TColumnSearch::SearchBoxChanged(int Column) {
  TColumnState& state = FColumns[Column];
  if (!state.SearchBox) return;
  state.SearchText = state.SearchBox->GetText();
  state.SearchDateTime = state.SearchBox->GetDateTime();
  if (HasOption(FTree, Column, TVTColumnOption::coUseAutoSearch)) SearchText(Column, state.SearchText);
  if (OnColumnSearchBoxChange) OnColumnSearchBoxChange(FTree, Column, state.SearchText, state.SearchDateTime);
}

void TColumnSearch::SearchBoxKey(int Column, int& Key, Qt::KeyboardModifiers Shift, bool Down) {
  TColumnState& state = FColumns[Column];
  if (!state.SearchBox) return;
  const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
  bool closeWnd = Down && enter &&
                  FTree->TreeOptions()->AutoOptions().Contains(TVTAutoOption::toAutoHideSearchBoxOnEnter);
  const TVTColumnSearchBoxKey& handler = Down ? OnColumnSearchBoxKeyDown : OnColumnSearchBoxKeyUp;
  if (handler) handler(FTree, Column, state.SearchBox->GetText(), state.SearchBox->GetDateTime(), Key, Shift, closeWnd);
  if (Down && Key == Qt::Key_Escape) {
    RestoreNodeAtBegining(Column);
    closeWnd = true;
    Key = 0;
  }
  if (closeWnd) PostCloseSearchBox(Column);
}

void TColumnSearch::RestoreNodeAtBegining(int Column) {
  TColumnState& state = FColumns[Column];
  // The remembered row counts only while it still belongs to the tree.
  TVirtualNode* node = nullptr;
  for (TVirtualNode* n = FTree->GetFirst(); n && state.NodeAtBegining; n = FTree->GetNext(n)) {
    if (n == state.NodeAtBegining && n->CreationOrder == state.NodeAtBeginingOrder) {
      node = n;
      break;
    }
  }
  if (node) {
    FTree->ClearSelection();
    FTree->SetFocusedNode(node);
    FTree->SetSelected(node, true);
  } else if (TVirtualNode* focused = FTree->FocusedNode()) {
    FTree->SetSelected(focused, false);
    FTree->SetFocusedNode(nullptr);
  }
}

void TColumnSearch::PostCloseSearchBox(int Column) {
  QMetaObject::invokeMethod(this, [this, Column] { CloseSearchBox(Column); }, Qt::QueuedConnection);
}

void TColumnSearch::CloseSearchBox(int Column) {
  const auto it = FColumns.find(Column);
  if (it == FColumns.end() || !it->second.SearchBox || it->second.DestroyingSearchBox) return;
  TColumnState& state = it->second;
  state.DestroyingSearchBox = true;
  TvtPopupWindow* box = state.SearchBox.data();
  box->OnButtonClick = nullptr;
  box->OnEditChange = nullptr;
  box->OnEditKeyDown = nullptr;
  box->OnEditKeyUp = nullptr;
  box->OnEditMouseMove = nullptr;
  box->OnEditMouseDown = nullptr;
  box->OnEditMouseUp = nullptr;
  state.SearchBox = nullptr;
  delete box;
  state.DestroyingSearchBox = false;
  PostCloseResultsBoxes(Column);
  bool any = false;
  for (const auto& [column, s] : FColumns) any = any || s.SearchBox;
  if (!any && OnColumnSearchBoxAllClosed) OnColumnSearchBoxAllClosed(FTree, Column);
}

void TColumnSearch::PostCloseResultsBoxes(int Column) {
  QMetaObject::invokeMethod(
      this,
      [this, Column] {
        const auto hasBox = [this] {
          return std::any_of(FColumns.begin(), FColumns.end(), [](const auto& c) { return c.second.SearchResultsBox; });
        };
        const bool had = hasBox();
        CloseResultsBoxes();
        if (had && !hasBox() && OnColumnSearcResultsBoxAllClosed) OnColumnSearcResultsBoxAllClosed(FTree, Column);
      },
      Qt::QueuedConnection);
}

// The results boxes of every column whose search box has closed.
void TColumnSearch::CloseResultsBoxes() {
  bool left = false;
  for (auto& [column, state] : FColumns) {
    if (!state.SearchBox) FreeResultsBox(state);
    left = left || (state.SearchResultsBox && state.SearchResultsBox->isVisible());
  }
  FResultsShowing = left;
}

bool TColumnSearch::eventFilter(QObject* Watched, QEvent* Event) {
  const int column = ColumnOfResultsBox(Watched);
  if (column == NoColumn) return QObject::eventFilter(Watched, Event);
  TColumnState& state = FColumns[column];
  QListView* box = state.SearchResultsBox;
  switch (Event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (FTree->TreeOptions()->AutoOptions().Contains(TVTAutoOption::toAutoHideSearchResultsBoxOnEnter))
          PostCloseSearchBox(column);
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        RestoreNodeAtBegining(column);
        PostCloseSearchBox(column);
        return true;
      }
      if (key->key() == Qt::Key_Up && state.SearchBox && state.SearchBox->isVisible() &&
          state.SearchBox->isEnabled() && box->currentIndex().row() <= 0 && state.SearchBox->Edit()) {
        state.SearchBox->activateWindow();
        state.SearchBox->Edit()->setFocus();
        state.SearchBox->Edit()->selectAll();
        return true;
      }
      break;
    }
    case QEvent::MouseMove:
      if (Watched == box->viewport() && OnColumnSearchResultsBoxMouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint p = mouse->position().toPoint();
        OnColumnSearchResultsBoxMouseMove(FTree, column, mouse->modifiers(), p.x(), p.y());
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      const TVTColumnSearchBoxMouseEvent& handler = Event->type() == QEvent::MouseButtonPress
                                                        ? OnColumnSearchResultsBoxMouseDown
                                                        : OnColumnSearchResultsBoxMouseUp;
      if (Watched == box->viewport() && handler) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint p = mouse->position().toPoint();
        handler(FTree, column, mouse->button(), mouse->modifiers(), p.x(), p.y());
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(Watched, Event);
}

}  // namespace controls
