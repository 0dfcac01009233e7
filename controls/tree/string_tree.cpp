/*
 * Serves cell texts on request, picks each cell's font and pen, sorts siblings by what the cells
 * show, copies the tree into a print snapshot and edits a cell in a line edit. Sorting, printing
 * and the line edit all read a cell through Text, so they see the same string. A sort has two
 * stages that share the FSort fields: BeforeSort sets the mode and measures the digit runs, then
 * SortSiblings builds the keys and reorders one array of siblings. An edited text leaves through
 * DoNewText and is not kept here.
 */
#include "controls/tree/string_tree.h"

#include "controls/tree/tree_editors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <numeric>

namespace controls {

namespace {

// Only ASCII digits count, unlike QChar::isDigit, which also accepts the decimal digits of other
// scripts; the padding is an ASCII zero too.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The default text editor: a line edit over the cell; Enter ends the edit, Escape cancels it.
class TStringEditLink : public QObject, public IVTEditLink {
 public:
  bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) override {
    // The cast is unchecked, so this link may only be prepared for a TCustomVirtualStringTree.
    // DoCreateEditor below creates it for its own tree.
    FTree = static_cast<TCustomVirtualStringTree*>(Tree);
    FNode = Node;
    FColumn = Column;
    FEdit = new QLineEdit(Tree->viewport());
    FEdit->setFrame(false);
    FEdit->setFont(Tree->font());
    // setText also clears the line edit's modified flag, which EndEdit later uses to tell whether
    // the user changed anything.
    FEdit->setText(FTree->Text(Node, Column));
    FEdit->hide();
    // The filter sees Enter and Escape before the line edit does, so they can end the edit instead
    // of being handled as input.
    FEdit->installEventFilter(this);
    return true;
  }
  bool BeginEdit() override {
    if (!FEdit) return false;
    FEdit->show();
    FEdit->setFocus();
    FEdit->selectAll();
    return true;
  }
  bool EndEdit() override {
    if (!FEdit) return true;
    // The text and the modified flag must be read before Drop, which sets FEdit to null. The
    // handler behind DoNewText then runs with the editor already gone, and an EndEdit repeated
    // from there returns at the first test.
    const QString text = FEdit->text();
    const bool changed = FEdit->isModified();
    Drop();
    if (changed) FTree->DoNewText(FNode, FColumn, text);
    return true;
  }
  bool CancelEdit() override {
    Drop();
    return true;
  }
  QRect GetBounds() const override { return FEdit ? FEdit->geometry() : QRect(); }
  void SetBounds(const QRect& R) override {
    if (FEdit) FEdit->setGeometry(R);
  }
  // Covers a link destroyed without EndEdit or CancelEdit. If the viewport has already deleted the
  // line edit as its child, the QPointer is null and the delete does nothing.
  ~TStringEditLink() override { delete FEdit.data(); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FEdit && Event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Ending the edit from here runs Drop inside the line edit's own key event. Returning true
        // afterwards keeps the key from the line edit.
        FTree->EndEditNode();
        return true;
      }
      if (key == Qt::Key_Escape) {
        FTree->CancelEditNode();
        return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  // Can be called repeatedly, since the first call clears FEdit. Deletion is left to the event
  // loop because the line edit may still be delivering the key that ended the edit, and the tree
  // gets the focus so that typing goes on there.
  void Drop() {
    if (!FEdit) return;
    FEdit->removeEventFilter(this);
    FEdit->hide();
    FEdit->deleteLater();
    FEdit = nullptr;
    if (FTree) FTree->setFocus();
  }

  TCustomVirtualStringTree* FTree = nullptr;
  TVirtualNode* FNode = nullptr;
  int FColumn = NoColumn;
  QPointer<QLineEdit> FEdit;
};

}  // namespace

// The early return also keeps the count of zeros from going negative. "7" with 3 gives "007",
// while "1234" with 3 comes back as it is.
QString StringNumberDigitCount(const QString& StrNumber, int MaxDigitCount) {
  if (StrNumber.size() >= MaxDigitCount) return StrNumber;
  return QString(MaxDigitCount - StrNumber.size(), QLatin1Char('0')) + StrNumber;
}

// Cuts the text in three and pads the middle part. For "a7b" with count 3 and positions 2 to 2 the
// parts are "a", "7" and "b", and the result is "a007b".
QString StringContainsNbrDigitCount(const QString& StringNumbered, int MaxDigitCount, int StartPosition,
                                    int EndPosition) {
  // A run may end at the last character, so StartPosition may be the length itself.
  const int length = static_cast<int>(StringNumbered.size());
  if (StartPosition <= 0 || StartPosition > length || EndPosition <= 0 || EndPosition > length ||
      EndPosition < StartPosition)
    return {};
  return StringNumbered.left(StartPosition - 1) +
         StringNumberDigitCount(StringNumbered.mid(StartPosition - 1, EndPosition - StartPosition + 1), MaxDigitCount) +
         StringNumbered.mid(EndPosition);
}

// Works through the growing result from left to right. "a7b12" with 3 becomes "a007b12" when i is
// 1; i then moves on by 3 to the "b", and the run at 5 to 6 turns the text into "a007b012".
QString PadDigitRuns(const QString& Text, int MaxDigitCount) {
  QString result = Text;
  int i = 0;
  while (i < result.size()) {
    if (!IsDigit(result[i])) {
      ++i;
      continue;
    }
    int end = i;
    while (end + 1 < result.size() && IsDigit(result[end + 1])) ++end;
    const int runLength = end - i + 1;
    if (runLength < MaxDigitCount) result = StringContainsNbrDigitCount(result, MaxDigitCount, i + 1, end + 1);
    // Steps over the run at its padded length, so the zeros just inserted are not scanned again. A
    // run that was already longer is skipped at its own length.
    i += std::max(runLength, MaxDigitCount);
  }
  return result;
}

// Any other character sets the current run back to 0, so "a12b345" gives 3 and a text without
// digits gives 0.
int LongestDigitRun(const QString& Text) {
  int longest = 0, run = 0;
  for (QChar c : Text) {
    run = IsDigit(c) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

void TvtPrintInfo::Reinitialize() {
  FHeader.clear();
  for (auto& cells : FCellsToPrint) cells.clear();
  FCellsToPrint.clear();
  Title.clear();
  // The pointer is only forgotten; whoever set it still owns the object.
  Reference = nullptr;
}

void TvtPrintInfo::Assign(const TvtPrintInfo* PrintInfo) {
  // The test for self matters because Reinitialize would empty the source before it is copied.
  if (!PrintInfo || PrintInfo == this) return;
  Reinitialize();
  FHeader = PrintInfo->FHeader;
  FCellsToPrint = PrintInfo->FCellsToPrint;
  Title = PrintInfo->Title;
  Reference = PrintInfo->Reference;
}

TCustomVirtualStringTree::TCustomVirtualStringTree(QWidget* Owner)
    : TBaseVirtualTree(Owner), FHotFonts(std::make_unique<TVTHotFonts>(this)) {}

// The in-cell editors hand over what they kept while the tree can still take a text.
TCustomVirtualStringTree::~TCustomVirtualStringTree() {
  // This has to happen in this destructor. By the time the base destructor runs, OnNewText and the
  // other members are destroyed and virtual calls no longer reach this class.
  if (ExEditors()) ExEditors()->AcceptEditsOnDestroy();
}

QString TCustomVirtualStringTree::Text(TVirtualNode* Node, int Column) {
  return DoGetText(Node, Column, TVSTTextType::ttNormal);
}

QString TCustomVirtualStringTree::DoGetText(TVirtualNode* Node, int Column, TVSTTextType TextType) {
  QString text;
  // The default goes in before the handler is called, so a handler that leaves the text alone
  // keeps it. A null Node gets the default, or an empty text without the option.
  if (TreeOptions()->StringOptions().Contains(TVTStringOption::toUseDefaultText)) text = FDefaultText;
  if (Node && OnGetText) OnGetText(this, Node, Column, TextType, text);
  return text;
}

void TCustomVirtualStringTree::DoNewText(TVirtualNode* Node, int Column, const QString& Text) {
  if (OnNewText) OnNewText(this, Node, Column, Text);
  // The cell has no stored text to update; the repaint makes it ask for its text again.
  viewport()->update();
}

void TCustomVirtualStringTree::DoPrepareTextFont(QPainter& Canvas, TVirtualNode* Node, int Column) {
  if (TreeOptions()->PaintOptions().Contains(TVTPaintOption::toHotFonts)) ApplyHotFonts(Canvas, Node, Column);
  // The window has the last word on a cell's font.
  if (OnPaintText) OnPaintText(this, Canvas, Node, Column, TVSTTextType::ttNormal);
}

// The text colour and style by the state of the tree, the node and the cell.
void TCustomVirtualStringTree::ApplyHotFonts(QPainter& Canvas, TVirtualNode* Node, int Column) {
  const bool treeDisabled = !isEnabled();
  const bool nodeDisabled = IsDisabled(Node);
  const bool focused = hasFocus();
  const bool selected = Selected(Node);
  const bool focusedNode = Node == FocusedNode();
  const bool focusedColumn = Column == FocusedColumn();
  const TVTHotFonts& hf = *FHotFonts;
  QColor colour;
  TFontStyles style;
  if (Node == HotNode()) {
    // A disabled hot node returns early and leaves the painter's font and pen as the caller set
    // them.
    if (treeDisabled || nodeDisabled) return;
    const TFocusedVST_FontColors& colours =
        focused ? *hf.FocusedVST_FontColors() : static_cast<const TFocusedVST_FontColors&>(*hf.UnFocusedVST_FontColors());
    const TFocusedVST_FontStyles& styles =
        focused ? *hf.FocusedVST_FontStyles() : static_cast<const TFocusedVST_FontStyles&>(*hf.UnFocusedVST_FontStyles());
    if (selected && !focusedNode)
      colour = colours.SelectedNodeTrackColor();
    else if (focusedNode && selected && focusedColumn)
      colour = colours.FocusedCellTrackColor();
    else if (focusedNode && selected)
      colour = colours.FocusedNodeTrackColor();
    else
      colour = colours.TrackColor();
    if (selected && !focusedNode)
      style = styles.SelectedNodeTrackStyle();
    else if (focusedNode && focusedColumn)
      style = styles.FocusedCellTrackStyle();
    else if (focusedNode)
      style = styles.FocusedNodeTrackStyle();
    else
      style = styles.TrackStyle();
  } else {
    // A selected node takes the disabled sets only when the whole tree is disabled; an unselected
    // one takes them also when just the node is.
    const bool useDisabled = selected ? treeDisabled : (treeDisabled || nodeDisabled);
    const TDisabledVST_FontColors& colours = useDisabled ? *hf.DisabledVST_FontColors()
                                             : focused   ? *hf.FocusedVST_FontColors()
                                                         : *hf.UnFocusedVST_FontColors();
    const TDisabledVST_FontStyles& styles = useDisabled ? *hf.DisabledVST_FontStyles()
                                            : focused   ? *hf.FocusedVST_FontStyles()
                                                        : *hf.UnFocusedVST_FontStyles();
    // Selection is tested first, so a node that has the focus but is not selected is drawn with
    // the plain font.
    if (!selected) {
      colour = colours.FontColor();
      style = styles.FontStyle();
    } else if (!focusedNode) {
      colour = colours.SelectedNodeColor();
      style = styles.SelectedNodeStyle();
    } else if (focusedColumn) {
      colour = colours.FocusedCellColor();
      style = styles.FocusedCellStyle();
    } else {
      colour = colours.FocusedNodeColor();
      style = styles.FocusedNodeStyle();
    }
  }
  // Starts from the font the painter already carries, so the styles are applied on top of what the
  // caller chose.
  QFont font = Canvas.font();
  ApplyFontStyles(font, style);
  Canvas.setFont(font);
  Canvas.setPen(colour);
}

std::shared_ptr<IVTEditLink> TCustomVirtualStringTree::DoCreateEditor(TVirtualNode* Node, int Column) {
  std::shared_ptr<IVTEditLink> link = TBaseVirtualTree::DoCreateEditor(Node, Column);
  // The line edit is the fallback; an editor supplied by the base class wins.
  if (!link) link = std::make_shared<TStringEditLink>();
  return link;
}

// A column with coAutoSortingAllowed sorts by its shown texts without regard to case; with
// coAutoDigitSortFilter and the auto option toAutoDigitSortFilter every run of digits is
// first padded to the longest run among the column's texts, so numbers sort by value.
void TCustomVirtualStringTree::BeforeSort(int Column) {
  // A missing column leaves both flags false, and SortSiblings then hands the work to the base
  // class.
  const TVirtualTreeColumn* c = Header()->Column(Column);
  FSortByText = c && c->Options().Contains(TVTColumnOption::coAutoSortingAllowed);
  FSortPadDigits = FSortByText && c->Options().Contains(TVTColumnOption::coAutoDigitSortFilter) &&
                   TreeOptions()->AutoOptions().Contains(TVTAutoOption::toAutoDigitSortFilter);
  // Cleared before the early return, so that no count or texts of an earlier sort can reach this
  // one.
  FSortDigitCount = 0;
  FSortTopNodes.clear();
  FSortTopTexts.clear();
  if (!FSortPadDigits) return;
  // Through each parent's array of children: the longest run does not depend on the order,
  // and the top level's texts are kept for its keys.
  const auto longest = [&](const auto& self, const TVirtualNode* parent) -> void {
    for (TVirtualNode* n : parent->Children) {
      FSortDigitCount = std::max(FSortDigitCount, LongestDigitRun(Text(n, Column)));
      if (!n->Children.empty()) self(self, n);
    }
  };
  const TVirtualNode* root = RootNode();
  FSortTopNodes = root->Children;
  FSortTopTexts.reserve(FSortTopNodes.size());
  // The top level is walked apart from the recursion because only its texts are kept; deeper
  // levels are asked again in SortKey.
  for (TVirtualNode* n : FSortTopNodes) {
    FSortTopTexts.push_back(Text(n, Column));
    FSortDigitCount = std::max(FSortDigitCount, LongestDigitRun(FSortTopTexts.back()));
    if (!n->Children.empty()) longest(longest, n);
  }
}

QString TCustomVirtualStringTree::SortKey(TVirtualNode* Node, int Column) {
  return SortKeyOf(Text(Node, Column));
}

// With a longest run of 3, "Item 9" becomes "item 009" and sorts before "item 120". A longest run
// of 1 needs no padding, as every run already has that length.
QString TCustomVirtualStringTree::SortKeyOf(QString Text) const {
  if (FSortPadDigits && FSortDigitCount > 1) Text = PadDigitRuns(Text, FSortDigitCount);
  return Text.toCaseFolded();
}

// Sorts positions instead of nodes, so each key is built once and not at every comparison. Nodes
// is replaced only at the end, since both the keys and the positions refer to its old order.
void TCustomVirtualStringTree::SortSiblings(std::vector<TVirtualNode*>& Nodes, int Column, TSortDirection Direction) {
  if (!FSortByText) {
    TBaseVirtualTree::SortSiblings(Nodes, Column, Direction);
    return;
  }
  std::vector<QString> keys;
  keys.reserve(Nodes.size());
  // Equal contents in equal order identify the top level, and they also guarantee that text i
  // belongs to node i.
  if (!FSortTopNodes.empty() && Nodes == FSortTopNodes) {
    // The top level, whose texts the digit count has just asked for.
    for (QString& text : FSortTopTexts) keys.push_back(SortKeyOf(std::move(text)));
    // The texts have been moved out, so the pair must not be matched a second time.
    FSortTopNodes.clear();
    FSortTopTexts.clear();
  } else {
    for (TVirtualNode* n : Nodes) keys.push_back(SortKey(n, Column));
  }
  std::vector<uint32_t> order(Nodes.size());
  std::iota(order.begin(), order.end(), 0u);
  // Descending swaps the operands instead of reversing the result, so nodes with equal keys keep
  // their present order in both directions.
  if (Direction == TSortDirection::sdAscending)
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  else
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[b] < keys[a]; });
  std::vector<TVirtualNode*> sorted;
  sorted.reserve(Nodes.size());
  for (uint32_t i : order) sorted.push_back(Nodes[i]);
  Nodes = std::move(sorted);
}

void TCustomVirtualStringTree::Print(TvtPrintInfo& PrintInfo, bool) {
  const std::vector<TVirtualNode*> nodes = GetNodes(false);
  const int columns = Header()->Count();
  auto& header = PrintInfo.Header();
  // The arrays only grow. A PrintInfo filled earlier from a larger tree keeps its surplus entries
  // unless Reinitialize is called first.
  if (header.size() < static_cast<size_t>(columns)) header.resize(static_cast<size_t>(columns));
  for (int j = 0; j < columns; ++j) header[static_cast<size_t>(j)] = Header()->Column(j)->Text();
  auto& cells = PrintInfo.CellsToPrint();
  if (cells.size() < nodes.size()) cells.resize(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    TVirtualNode* node = nodes[i];
    auto& row = cells[i];
    if (row.size() < static_cast<size_t>(columns)) row.resize(static_cast<size_t>(columns));
    for (int j = 0; j < columns; ++j) {
      const TVirtualTreeColumn* c = Header()->Column(j);
      TvtCellInfo& cell = row[static_cast<size_t>(j)];
      cell.HeaderCaption = c->Text();
      cell.ColTag = c->Tag();
      // Hidden columns get a cell as well and are only flagged, so index j means the same column
      // in the header and in each row.
      cell.ColVisible = c->Options().Contains(TVTColumnOption::coVisible);
      // The in-cell editors of a cell come with the editor framework; a plain cell has none.
      cell.EditorsCount = 0;
      // A reused cell may still hold lists from an earlier snapshot, and they must agree with the
      // count of 0.
      cell.EditorsType.clear();
      cell.EditorsValue.clear();
      cell.EditorsText.clear();
      cell.NodeVisible = node->States.Contains(TVirtualNodeState::vsVisible);
      cell.NodeTag = node->Tag;
      cell.NodeSelected = node->States.Contains(TVirtualNodeState::vsSelected);
      // Asks the handler once per cell, so 100 nodes with 5 columns make 500 calls.
      cell.Text = Text(node, j);
    }
  }
}

}  // namespace controls
