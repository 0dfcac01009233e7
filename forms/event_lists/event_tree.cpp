/*
 * Builds a flat tree control whose columns come from a table and whose rows each point at one
 * receiver event. The rows hold only the pointer: cell texts and colours are asked for through
 * callbacks while the tree draws, so a changed event shows its new values at the next repaint. An
 * event must therefore stay alive as long as its row. Sorting is shared: the tree handles clicks
 * on its automatically sorted columns, and HeaderClicked handles the date column, whose order
 * comes from OnCompareNodes.
 */
#include "forms/event_lists/event_tree.h"

#include <QPainter>

#include "controls/tree/tree_setup.h"
#include "foundation/language_manager.h"
#include "receiver/records/receiver_event_objects.h"

namespace forms {

using controls::TVirtualNode;
using receiver::THVXReceiverEvent;

namespace {

using ColumnOption = controls::TVTColumnOption;
constexpr int kEventRowHeight = 21;

}  // namespace

// Columns is kept by reference and read again by FillCaptions, so the table must outlive the tree.
TEventTree::TEventTree(const std::vector<TEventListColumn>& Columns, TCellText CellText, QWidget* Parent)
    : controls::TVirtualStringTree(Parent), FColumns(Columns), FCellText(std::move(CellText)) {
  controls::SetupVirtualStringTree(this);
  SetNodeDataSize(sizeof(void*));
  SetDefaultNodeHeight(kEventRowHeight);
  // The index in the table becomes the column's number, which the text, colour and compare
  // callbacks receive, so the table's order must match the column constants. A width of 0 or less
  // becomes 50.
  for (size_t i = 0; i < FColumns.size(); ++i) {
    const TEventListColumn& c = FColumns[i];
    controls::TVirtualTreeColumn* column = Header()->AddColumn(QString(), c.Width > 0 ? c.Width : 50);
    controls::TVTColumnOptions options = column->Options() - ColumnOption::coEditable;
    // Without the automatic sort option, clicks on the date column are left to HeaderClicked.
    if (i != static_cast<size_t>(ecDateTime))
      options = options + ColumnOption::coAutoSortingAllowed + ColumnOption::coAutoDigitSortFilter;
    if (c.SearchButton) options = options + ColumnOption::coShowSearchBtn;
    if (!c.Visible) options = options - ColumnOption::coVisible;
    column->SetOptions(options);
  }
  // Positions wait until all columns exist, because a position may lie beyond the columns added so
  // far.
  for (size_t i = 0; i < FColumns.size(); ++i) Header()->Column(static_cast<int>(i))->SetPosition(FColumns[i].Position);
  auto* o = TreeOptions();
  o->SetMiscOptions(o->MiscOptions() - controls::TVTMiscOption::toEditable);
  o->SetSelectionOptions(o->SelectionOptions() + controls::TVTSelectionOption::toRightClickSelect);
  o->SetPaintOptions(o->PaintOptions() - controls::TVTPaintOption::toShowRoot - controls::TVTPaintOption::toShowTreeLines);
  // Automatic sort on the display number, newest first.
  Header()->SetSortColumn(ecID);
  Header()->SetSortDirection(controls::TSortDirection::sdDescending);
  // The text is cleared first, so a row without an event or a tree without a text callback shows
  // an empty cell.
  OnGetText = [this](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    Text.clear();
    const THVXReceiverEvent* event = EventOf(Node);
    if (!event || !FCellText) return;
    try {
      Text = QString::fromStdString(FCellText(*event, Column));
    } catch (const std::exception&) {
      Text.clear();  // a text that cannot be made leaves the cell empty
    }
  };
  OnPaintText = [this](QObject*, QPainter& Canvas, TVirtualNode* Node, int Column, controls::TVSTTextType) {
    const THVXReceiverEvent* event = EventOf(Node);
    if (!event || !CellColour) return;
    // The flag is true only for a selected row while the tree has the keyboard focus. An invalid
    // colour leaves the pen as the tree set it.
    const QColor colour = CellColour(*event, Column, hasFocus() && Selected(Node));
    if (colour.isValid()) Canvas.setPen(colour);
  };
  // The date column orders by the date itself, earlier first.
  OnCompareNodes = [](QObject*, TVirtualNode* A, TVirtualNode* B, int Column, int& Result) {
    // For other columns Result stays as the tree passed it in.
    if (Column != ecDateTime) return;
    const THVXReceiverEvent* a = EventOf(A);
    const THVXReceiverEvent* b = EventOf(B);
    if (!a || !b) return;
    Result = a->EventDateTime < b->EventDateTime ? -1 : (a->EventDateTime > b->EventDateTime ? 1 : 0);
  };
  OnHeaderClick = [this](QObject*, const controls::TVTHeaderHitInfo& Hit) { HeaderClicked(Hit); };
  // Comes last because it looks up a header column for each table entry.
  FillCaptions();
}

// A destructor lets no exception out, so an OnDestroying handler that throws ends the program.
TEventTree::~TEventTree() {
  if (OnDestroying) OnDestroying(this);
}

// The cast checks nothing; it holds because AddEventOnTop and AppendEvent store only
// THVXReceiverEvent pointers. A null node gives null, so results of a search or hit test can be
// passed straight in.
THVXReceiverEvent* TEventTree::EventOf(const TVirtualNode* Node) {
  return Node ? static_cast<THVXReceiverEvent*>(Node->ObjectData) : nullptr;
}

TVirtualNode* TEventTree::AddEventOnTop(THVXReceiverEvent* Event) {
  TVirtualNode* node = InsertChild(nullptr, 0);
  node->ObjectData = Event;
  return node;
}

TVirtualNode* TEventTree::AppendEvent(THVXReceiverEvent* Event) {
  TVirtualNode* node = AddChild(nullptr);
  node->ObjectData = Event;
  return node;
}

TVirtualNode* TEventTree::FindEvent(int32_t EventID) const {
  for (TVirtualNode* n = RootNode()->FirstChild; n; n = n->NextSibling)
    if (const THVXReceiverEvent* e = EventOf(n); e && e->EventId == EventID) return n;
  return nullptr;
}

// Differs from FindEvent only when an id occurs more than once: with rows 7, 5, 7 from the top,
// FindEvent(7) gives the first row and this gives the third.
TVirtualNode* TEventTree::FindEventFromLast(int32_t EventID) const {
  for (TVirtualNode* n = RootNode()->LastChild; n; n = n->PrevSibling)
    if (const THVXReceiverEvent* e = EventOf(n); e && e->EventId == EventID) return n;
  return nullptr;
}

// Compares addresses and does not read the event, so two objects with the same id stay distinct.
TVirtualNode* TEventTree::FindEventObject(const THVXReceiverEvent* Event) const {
  for (TVirtualNode* n = RootNode()->LastChild; n; n = n->PrevSibling)
    if (n->ObjectData == Event) return n;
  return nullptr;
}

// With several rows selected, the one that comes first in the tree's order counts, not the one
// clicked first.
THVXReceiverEvent* TEventTree::FirstSelectedEvent() const {
  const std::vector<TVirtualNode*> selected = GetSortedSelection();
  return selected.empty() ? nullptr : EventOf(selected.front());
}

// Can be called again to renew the captions in another language. A CaptionID of 0 or less shows
// Caption untranslated.
void TEventTree::FillCaptions() {
  for (size_t i = 0; i < FColumns.size(); ++i) {
    const TEventListColumn& c = FColumns[i];
    const std::string caption = c.CaptionID > 0 ? foundation::TranslateConst(c.CaptionID, c.Caption) : c.Caption;
    Header()->Column(static_cast<int>(i))->SetText(QString::fromStdString(caption));
  }
}

void TEventTree::SortOnHeader() {
  // A negative column means that the header has no sort column.
  if (Header()->SortColumn() >= 0) SortTree(Header()->SortColumn(), Header()->SortDirection());
}

void TEventTree::HeaderClicked(const controls::TVTHeaderHitInfo& Hit) {
  if (Hit.Button != Qt::LeftButton) return;
  controls::TVirtualTreeColumn* clicked = Header()->Column(Hit.Column);
  // The tree sorts such columns itself; going on here would change the direction a second time for
  // one click.
  if (!clicked || clicked->Options().Contains(ColumnOption::coAutoSortingAllowed)) return;
  const int before = Header()->SortColumn();
  // The column sorted until now takes its background from the tree again.
  if (controls::TVirtualTreeColumn* sorted = Header()->Column(before))
    sorted->SetOptions(sorted->Options() + ColumnOption::coParentColor);
  // A newly chosen column starts ascending and further clicks reverse it. Coming from the number
  // column, the first click on the date puts the earliest on top, the second the latest, the third
  // the earliest again.
  if (before < 0 || before != Hit.Column) {
    Header()->SetSortColumn(Hit.Column);
    Header()->SetSortDirection(controls::TSortDirection::sdAscending);
  } else {
    Header()->SetSortDirection(Header()->SortDirection() == controls::TSortDirection::sdAscending
                                   ? controls::TSortDirection::sdDescending
                                   : controls::TSortDirection::sdAscending);
  }
  // With the automatic sort option the header's change has sorted the tree already.
  if (!TreeOptions()->AutoOptions().Contains(controls::TVTAutoOption::toAutoSort))
    SortTree(Header()->SortColumn(), Header()->SortDirection());
}

}  // namespace forms
