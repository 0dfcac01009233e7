/*
 * Shows the record type groups of a data stream as a sortable and searchable tree. A load copies
 * the caller's groups into the form's own lists, then Rebuild plans the rows, fills and sorts the
 * tree and tries to return to the row that had the focus. Rows point into those copies and cell
 * texts are made from them while painting, so a new copy has to be followed by a rebuild. Searches
 * remember tree nodes, which a rebuild invalidates. The host is told once when the window goes
 * away.
 */
#include "forms/site_tools/data_stream_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "controls/tree/column_search.h"
#include "foundation/app_message.h"

namespace forms::site_tools {

using controls::TSortDirection;
using controls::TVirtualNode;
using C = controls::TVTColumnOption;

namespace {

// The hour-glass while a load or rebuild runs; back to normal on every exit.
class TWaitCursor {
 public:
  // Override cursors form a stack, so the nested use in LoadDataStream and Rebuild works: each
  // object removes the one it pushed.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time for a single push.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Shows Node: its parents expanded, scrolled into view, focused and selected.
void ShowNode(TDataStreamTree& Tree, TVirtualNode* Node) {
  // A node below a collapsed parent is not visible. The walk stops at the tree's root node, which
  // is not a row.
  for (TVirtualNode* parent = Node->Parent; parent && parent != Tree.RootNode(); parent = parent->Parent)
    Tree.SetExpanded(parent, true);
  // Clears first, so that the found row ends up as the only selected one.
  Tree.ClearSelection();
  Tree.SetFocusedNode(Node);
  Tree.SetSelected(Node, true);
  Tree.scrollTo(Tree.IndexOf(Node));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TDataStreamTree

TDataStreamTree::TDataStreamTree(QWidget* Owner) : controls::TVirtualStringTree(Owner) {
  // Each node stores its TDataStreamRow in the node's own data area, so the size has to be set
  // before any node is added.
  SetNodeDataSize(static_cast<int>(sizeof(TDataStreamRow)));
}

void TDataStreamTree::SortSiblings(std::vector<TVirtualNode*>& Nodes, int Column, TSortDirection Direction) {
  // Without a text source there are no keys, and the siblings keep their order.
  if (Texts == nullptr) return;
  // One natural key per row, then a stable sort of the rows by their keys.
  std::vector<std::pair<std::string, TVirtualNode*>> keyed;
  keyed.reserve(Nodes.size());
  // Keys are built once per row. Building them inside the comparison would repeat the work for
  // every pair compared.
  for (TVirtualNode* node : Nodes) keyed.emplace_back(NaturalKey(Texts->SortKey(*Row(node), Column)), node);
  const bool ascending = Direction == TSortDirection::sdAscending;
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& A, const auto& B) {
    // Descending order tests c > 0 rather than reversing an ascending result, so rows with equal
    // keys keep their relative order both ways. Using >= would break the strict ordering that
    // stable_sort requires.
    const int c = A.first.compare(B.first);
    return ascending ? c < 0 : c > 0;
  });
  for (size_t i = 0; i < keyed.size(); ++i) Nodes[i] = keyed[i].second;
}

void TDataStreamTree::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F3 && Event->modifiers() == Qt::NoModifier) {
    // A plain F3 is consumed even when no handler is set. With a modifier it goes to the base
    // tree.
    if (OnSearchAgain) OnSearchAgain();
    Event->accept();
    return;
  }
  controls::TVirtualStringTree::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------------------
// TfrmShowDataStream

TfrmShowDataStream::TfrmShowDataStream(sites::IDataStreamViewerHost* Host)
    : QWidget(nullptr, Qt::Window), FHost(Host),
      FRTGList(std::make_unique<panel::TRecordTypeGroupList>()),
      FRTGDefaultList(std::make_unique<panel::TRecordTypeGroupList>()),
      FTexts(std::make_unique<TDataStreamTexts>(0, nullptr)) {
  // The form has no parent and deletes itself on close, so the host must drop its pointer when
  // DataStreamViewerClosed arrives.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmShowDataStream"));
  setWindowTitle(QString::fromStdString(Caption()));
  resize(1000, 600);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbrMain = new QToolBar(this);
  tbrMain->setObjectName(QStringLiteral("tbrMain"));
  btnRefresh = new QToolButton(tbrMain);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnRefresh->setText(QStringLiteral("Refresh"));
  btnRefresh->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbrMain->addWidget(btnRefresh);
  connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshClick(); });
  layout->addWidget(tbrMain);

  vstData = new TDataStreamTree(this);
  vstData->setObjectName(QStringLiteral("vstData"));
  // A raw pointer into FTexts. It stays valid because Rebuild assigns a new value to the same
  // object instead of replacing the unique_ptr.
  vstData->Texts = FTexts.get();
  controls::TVTHeader* header = vstData->Header();
  struct TColumnSpec {
    const char* Caption;
    int Width;
    controls::TVTColumnOptions Add, Remove;
  };
  // The order matters: a column's position here is the number later given to CellText, SortKey and
  // Matches.
  const TColumnSpec columns[] = {
      {"Record Type Name", 350, {C::coShowSearchBtn}, {C::coDraggable, C::coEditable}},
      {"Record #", 100, {}, {C::coDraggable, C::coEditable}},
      {"Group ID Name", 240, {C::coShowSearchBtn}, {C::coDraggable, C::coEditable}},
      {"Data", 5000, {}, {C::coDraggable, C::coEditable, C::coAllowClick}},
  };
  for (const TColumnSpec& spec : columns) {
    controls::TVirtualTreeColumn* column = header->AddColumn(QString::fromLatin1(spec.Caption), spec.Width);
    // Starts from the column's default options, adds the first set and then removes the second.
    column->SetOptions(column->Options() + spec.Add - spec.Remove);
  }
  header->SetOptions(header->Options() + controls::TVTHeaderOption::hoVisible);
  QFont headerFont(QStringLiteral("Courier New"));
  headerFont.setBold(true);
  header->SetFont(headerFont);
  controls::TCustomVirtualTreeOptions* options = vstData->TreeOptions();
  options->SetSelectionOptions(options->SelectionOptions() + controls::TVTSelectionOption::toFullRowSelect);
  options->SetMiscOptions(options->MiscOptions() + controls::TVTMiscOption::toReadOnly -
                          controls::TVTMiscOption::toEditOnClick);
  options->SetPaintOptions(options->PaintOptions() + controls::TVTPaintOption::toShowTreeLines +
                           controls::TVTPaintOption::toShowButtons + controls::TVTPaintOption::toShowRoot);
  // Texts are made when a cell is painted, never kept per row.
  vstData->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType TextType, QString& Text) {
    // A node without a row gives an empty text, as does a request for any text type but the normal
    // one.
    const TDataStreamRow* row = vstData->Row(Node);
    Text = row == nullptr || TextType != controls::TVSTTextType::ttNormal
               ? QString()
               : QString::fromStdString(FTexts->CellText(*row, Column));
  };
  vstData->OnHeaderClick = [this](QObject*, const controls::TVTHeaderHitInfo& Hit) {
    if (Hit.Button == Qt::LeftButton) HeaderClick(Hit.Column);
  };
  vstData->ColumnSearch()->OnColumnSearchBoxKeyUp = [this](QObject*, int Column, const QString& Text,
                                                           platform::DateTime, int& Key, Qt::KeyboardModifiers,
                                                           bool& CloseWnd) {
    // Typing alone does not search; the search starts when Return or Enter is released.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) SearchFromBox(Column, Text.toStdString(), CloseWnd);
  };
  vstData->OnSearchAgain = [this] { SearchAgain(); };
  layout->addWidget(vstData, 1);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("stbMain"));
  status->setSizeGripEnabled(false);
  SPItemCount = new QLabel(status);
  SPItemCount->setObjectName(QStringLiteral("SPItemCount"));
  SPItemCount->setMinimumWidth(160);
  SPByteCount = new QLabel(status);
  SPByteCount->setObjectName(QStringLiteral("SPByteCount"));
  SPByteCount->setMinimumWidth(160);
  status->addWidget(SPItemCount);
  status->addWidget(SPByteCount);
  layout->addWidget(status);
}

// Covers a form that is destroyed without having been closed. After a close, FHost is already null
// and nothing is sent.
TfrmShowDataStream::~TfrmShowDataStream() { TellHostClosed(); }

void TfrmShowDataStream::TellHostClosed() {
  if (FHost == nullptr) return;
  // FHost is cleared before the call, so the host is told once even if its handler leads back
  // here.
  sites::IDataStreamViewerHost* host = std::exchange(FHost, nullptr);
  host->DataStreamViewerClosed(this);
}

void TfrmShowDataStream::closeEvent(QCloseEvent* Event) {
  // Told at close and not left to the destructor, because deletion on close happens later, from
  // the event loop.
  TellHostClosed();
  QWidget::closeEvent(Event);
}

void TfrmShowDataStream::SetCaption(const std::string& Caption) { setWindowTitle(QString::fromStdString(Caption)); }

void TfrmShowDataStream::Show() {
  show();
  // For a window that is already open but behind others, show() alone would not bring it forward.
  raise();
  activateWindow();
}

void TfrmShowDataStream::ReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList,
                                          panel::TRecordTypeGroupList* DefaultRTGList) {
  // A reload for another object is ignored, so the same notice can be given to several viewers.
  if (Guid != Setup().GuidRef) return;
  if (DefaultRTGList != nullptr)
    LoadDataStream(RTGList, *DefaultRTGList);
  else
    LoadDataStream(RTGList);
}

void TfrmShowDataStream::OnReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList) {
  // No default list comes with this call, so the one from an earlier load stays in use.
  if (Guid == Setup().GuidRef) LoadDataStream(RTGList);
}

void TfrmShowDataStream::LoadDataStream(const panel::TRecordTypeGroupList& RTGList) {
  TWaitCursor wait;
  // The form works on its own copy, so the caller may change or free its list afterwards.
  CopyRecordImage(RTGList, *FRTGList);
  Rebuild();
}

void TfrmShowDataStream::LoadDataStream(const panel::TRecordTypeGroupList& RTGList,
                                        const panel::TRecordTypeGroupList& RTGDefaultList) {
  TWaitCursor wait;
  CopyRecordImage(RTGList, *FRTGList);
  // Both lists are in place before the single Rebuild, because the texts use the defaults together
  // with the records.
  CopyRecordImage(RTGDefaultList, *FRTGDefaultList);
  Rebuild();
}

void TfrmShowDataStream::Rebuild() {
  TWaitCursor wait;
  SPItemCount->setText(QStringLiteral("Updating..."));
  // Declared outside the try so that the error path can show it. It is still 0 if planning fails.
  int64_t totalBytes = 0;
  // The texts follow the panel the opener named; the rows point into the new copy.
  *FTexts = TDataStreamTexts(PanelId(), FRTGDefaultList.get());
  // Holds back tree updates during the refill. Both ways out call EndUpdate once.
  vstData->BeginUpdate();
  try {
    std::optional<TDataStreamRow> focused;
    // Copied by value, because Clear below destroys the nodes and the row data stored in them.
    if (const TDataStreamRow* row = vstData->Row(vstData->FocusedNode())) focused = *row;
    // These nodes are about to be freed. The search text is kept, so the next F3 starts again from
    // the first row.
    FSearchFromNode = nullptr;
    FSearchStartNode = nullptr;
    vstData->Clear();

    const TRowPlan plan = PlanRows(*FRTGList);
    totalBytes = plan.TotalBytes;
    // Runs parallel to plan.Rows and turns a row index into its node. A parent has to come before
    // its children in the plan, or its entry would still be null.
    std::vector<TVirtualNode*> nodes(plan.Rows.size(), nullptr);
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
      const int32_t parent = plan.Parents[i];
      // A negative parent index makes a top-level row.
      nodes[i] = vstData->AddChild(parent < 0 ? nullptr : nodes[static_cast<size_t>(parent)]);
      *vstData->Row(nodes[i]) = plan.Rows[i];
    }
    // Three stable sorts: the last key leads, and a group's four lines keep their order.
    vstData->SortTree(kColRecordType, TSortDirection::sdAscending);
    vstData->SortTree(kColGroup, TSortDirection::sdAscending);
    // Rows end up by record number, rows with the same number by group, and rows equal in both by
    // record type.
    vstData->SortTree(kColRecordNo, TSortDirection::sdAscending);
    // The fallback selection. It remains when nothing had the focus or the earlier row no longer
    // exists; otherwise ShowNode replaces it.
    if (TVirtualNode* first = vstData->GetFirst()) vstData->SetSelected(first, true);

    if (focused) {
      for (TVirtualNode* node = vstData->GetFirst(); node; node = vstData->GetNext(node))
        if (vstData->Row(node)->SameRow(*focused)) {
          ShowNode(*vstData, node);
          break;
        }
    }
  } catch (...) {
    // Leaves the form usable after a failure: the update is closed, the labels show what was built
    // instead of "Updating...", and the exception goes on to the caller.
    vstData->EndUpdate();
    SPItemCount->setText(QStringLiteral("Lines: ") + QString::number(vstData->NodeCount()));
    SPByteCount->setText(QStringLiteral("Total Bytes: ") + QString::number(totalBytes));
    throw;
  }
  vstData->EndUpdate();
  SPItemCount->setText(QStringLiteral("Lines: ") + QString::number(vstData->NodeCount()));
  SPByteCount->setText(QStringLiteral("Total Bytes: ") + QString::number(totalBytes));
}

void TfrmShowDataStream::RefreshClick() {
  // Without a handler nothing could be reloaded, so the form returns before it disables anything.
  if (!OnRefreshDataStream) return;
  vstData->setEnabled(false);
  tbrMain->setEnabled(false);
  // Enables the controls again on every exit, including an exception from the handler. The form
  // must still exist when the handler returns, because this destructor uses it.
  struct TEnableAgain {
    TfrmShowDataStream* Form;
    ~TEnableAgain() {
      Form->vstData->setEnabled(true);
      Form->tbrMain->setEnabled(true);
    }
  } enableAgain{this};
  OnRefreshDataStream(this, Setup().ObjectRef, Setup().GuidRef);
}

void TfrmShowDataStream::HeaderClick(int Column) {
  // The Data column lies outside this range and does not sort.
  if (Column < kColRecordType || Column > kColGroup) return;
  // While this column's search box is open, a click on its header leaves the order alone.
  if (vstData->ColumnSearch()->SearchBoxShowing(Column)) return;
  // All columns share one direction and each accepted click flips it: after an ascending sort of
  // one column, a click on another sorts that one descending.
  FSortDirection =
      FSortDirection == TSortDirection::sdAscending ? TSortDirection::sdDescending : TSortDirection::sdAscending;
  vstData->Header()->SetSortColumn(Column);
  vstData->Header()->SetSortDirection(FSortDirection);
  vstData->SortTree(Column, FSortDirection);
}

void TfrmShowDataStream::SearchFromBox(int Column, const std::string& Text, bool& CloseWnd) {
  FSearchColumn = Column;
  // The search text is kept in upper case, the form in which Matches receives it.
  FSearchText = UpperText(Text);
  // A new search begins at the first row, not after an earlier hit.
  FSearchFromNode = nullptr;
  if (Search(false)) {
    CloseWnd = true;
    return;
  }
  // Forgets the failed text, so F3 does nothing until a new search succeeds. The box stays open
  // for another try.
  FSearchText.clear();
  FSearchColumn = -1;
  CloseWnd = false;
  foundation::AppMessageBox("Text not found", "Information", foundation::TMsgDlgType::mtInformation,
                            {foundation::TMsgDlgBtn::mbOK});
}

void TfrmShowDataStream::SearchAgain() {
  if (FSearchColumn < 0 || FSearchText.empty()) return;
  // When no further hit is left, the search is dropped without a message and later F3 presses are
  // ignored.
  if (!Search(true)) {
    FSearchText.clear();
    FSearchColumn = -1;
    FSearchFromNode = nullptr;
  }
}

// Walks the rows from the first one and stops on returning to it. With hits at rows 1 and 3 of 0
// to 4, the first call finds 1, a repeat starts at 2 and finds 3, and the next one checks 4, wraps
// to 0 and gives false.
bool TfrmShowDataStream::Search(bool Repeat) {
  TVirtualNode* node = nullptr;
  if (!Repeat || FSearchFromNode == nullptr || FSearchStartNode == nullptr) {
    node = vstData->GetFirst();
    FSearchStartNode = node;
  } else {
    node = vstData->GetNext(FSearchFromNode);
    if (node == nullptr) node = vstData->GetFirst();
    // The last hit was the final row, so wrapping round has already reached the start.
    if (node == FSearchStartNode) return false;
  }
  while (node != nullptr) {
    if (FTexts->Matches(*vstData->Row(node), FSearchColumn, FSearchText)) {
      FSearchFromNode = node;
      // Moves the keyboard focus from the search box to the tree, whose keyPressEvent handles F3.
      vstData->setFocus();
      ShowNode(*vstData, node);
      return true;
    }
    node = vstData->GetNext(node);
    if (node == nullptr) node = vstData->GetFirst();
    if (node == FSearchStartNode) return false;
  }
  // Reached when the tree has no rows.
  return false;
}

}  // namespace forms::site_tools
