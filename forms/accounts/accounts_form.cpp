/*
 * Shows the receiver's accounts in a tree, with accounts of one group gathered under a group row
 * when grouping is on, and passes the operator's edits, deletions and connect requests to the data
 * module. The rows own nothing: ObjectData points at the account or the group, and ObjectDataEx is
 * set on account rows alone, which is how the code tells the two kinds apart. Cell texts are
 * fetched from the account when the tree asks, so after a change a repaint is enough. A chosen
 * profile waits in the account until the row's Update button is pressed, while a label or the log
 * setting is saved at once.
 */
#include "forms/accounts/accounts_form.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <iterator>
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

#include "common/records/account_text.h"
#include "common/records/text_routines.h"
#include "controls/edits/hint_window.h"
#include "controls/tree/tree_setup.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "foundation/language_manager.h"
#include "platform/clock.h"
#include "receiver/eventlog/event_logger.h"
#include "controls/tree/tree_editors.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_profiles.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

using controls::TVirtualNode;
using receiver::THVXReceiverAccount;
using receiver::THVXReceiverAccountGroup;

namespace {

// One column's caption and place. The array index is the column's constant and Position is where
// it stands on screen, so the label column is entry 13 but is shown at position 3. A TextID of 0
// makes FillCaptions look the caption up by name.
struct TAccountColumnCaption {
  int32_t TextID;
  const char* English;
  int Position;
};
// The entries are read by column constant, so their order must follow those constants, and the
// positions must stay a permutation of 0 to 16 or two columns would claim one place.
constexpr TAccountColumnCaption kAccountColumns[acColumnCount] = {
    {23, "Status", 0},         {43, "Account #", 1},        {51, "ID", 2},
    {52, "Profile ID", 4},     {53, "Protocol ID", 5},      {44, "Panel Type", 6},
    {54, "Panel version", 8},  {45, "Module type", 9},      {55, "Module version", 11},
    {46, "Registered", 12},    {56, "Last Event/Polling Request", 13},
    {57, "Last IP Address", 14}, {47, "MAC Address", 15},   {1401, "Label", 3},
    {1814, "Panel Serial #", 7}, {1826, "Module Serial #", 10}, {0, "Log to File", 16},
};

// AccountNoStreamToStr takes a stream that is not const, hence the cast. The first four characters
// are the number shown to the operator.
std::string GroupNumberText(const THVXReceiverAccountGroup& Group) {
  return receiver::AccountNoStreamToStr(const_cast<foundation::TMemoryStream*>(&Group.AccountNo())).substr(0, 4);
}

// The question with its "%s" replaced by the account number.
std::string WithNumber(std::string Question, const std::string& Number) {
  // Replaced as plain text, not through printf: other per cent signs in a translation stay as they
  // are, and a translation without "%s" comes back unchanged.
  if (const size_t at = Question.find("%s"); at != std::string::npos) Question.replace(at, 2, Number);
  return Question;
}

// The colours the status icons are drawn in (entries 0 to 4 of the status images): online,
// offline, new, not reporting or waiting, SMS.
const QColor kStatusIconColors[] = {QColor(0x2E, 0xA0, 0x43), QColor(0xD0, 0x30, 0x30), QColor(0x30, 0x70, 0xD0),
                                    QColor(0xE0, 0x90, 0x20), QColor(0x90, 0x60, 0xC0)};
// A Windows colour keeps red in its lowest byte and QRgb keeps blue there, so the bytes are in
// reverse order. The alpha byte is 0 here, which does no harm because the painter goes through
// QColor::fromRgb and that ignores alpha.
constexpr QRgb kGroupRowColor = 0xDFE9F5;  // $F5E9DF as a Windows colour

// The room before the status icon of an account row under a group, where its connector
// lines run.
constexpr int kGroupChildIndent = 20;
// Column 0's header image: the caption starts after it.
constexpr int kHeaderImageSize = 12;
const QString kHeaderImageRoom = QStringLiteral("     ");

// Entry 0 "+" (the rows are collapsed: a click expands them), entry 1 "-".
QPixmap HeaderImage(int Index) {
  QPixmap image(kHeaderImageSize, kHeaderImageSize);
  image.fill(Qt::transparent);
  QPainter canvas(&image);
  canvas.setPen(QColor(0x40, 0x40, 0x40));
  canvas.setBrush(Qt::white);
  // An outline drawn by drawRect covers one pixel more than the size given, so 11 fills the 12
  // pixel image. The strokes then run from 3 to 8 through the middle at 6.
  canvas.drawRect(0, 0, kHeaderImageSize - 1, kHeaderImageSize - 1);
  const int mid = kHeaderImageSize / 2;
  canvas.drawLine(3, mid, kHeaderImageSize - 4, mid);
  if (Index == 0) canvas.drawLine(mid, 3, mid, kHeaderImageSize - 4);
  return image;
}

// Dotted lines from the group down to the row and across to its icon; the last row of a
// group ends its vertical line at the middle.
void DrawConnectorLines(QPainter& Canvas, const QRect& Cell, bool LastChild) {
  Canvas.save();
  QPen dots(QColor(0x80, 0x80, 0x80));
  dots.setStyle(Qt::DotLine);
  Canvas.setPen(dots);
  // With an indent of 20 the vertical line stands 10 pixels into the cell and the branch ends at
  // 19, just before the space where the account's icon is drawn.
  const int x = Cell.left() + kGroupChildIndent / 2;
  const int y = Cell.center().y();
  Canvas.drawLine(x, Cell.top(), x, LastChild ? y : Cell.bottom());
  Canvas.drawLine(x, y, Cell.left() + kGroupChildIndent - 1, y);
  Canvas.restore();
}

// An index outside the colour table (0 to 4) draws nothing, so a caller need not check it. The
// circle takes pixels 2 to 15 of the cell, which leaves it clear of a text that starts at 18.
void DrawStatusIcon(QPainter& Canvas, const QRect& Cell, int Icon) {
  if (Icon < 0 || Icon >= int(std::size(kStatusIconColors))) return;
  const QRect r(Cell.left() + 2, Cell.center().y() - 7, 14, 14);
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing);
  Canvas.setPen(kStatusIconColors[Icon].darker(140));
  Canvas.setBrush(kStatusIconColors[Icon]);
  Canvas.drawEllipse(r);
  Canvas.restore();
}

}  // namespace

// Paints what the tree's own cells lack: the status icon beside the status text, and group
// rows across the row (background, icon and "Account # [nnnn]"); everything else is the
// tree's own delegate.
class TAccountCellPainter : public QStyledItemDelegate {
 public:
  // The painter belongs to the form through its parent; Base is borrowed and stays with the tree.
  TAccountCellPainter(TfrmAccounts& Form, QAbstractItemDelegate* Base) : QStyledItemDelegate(&Form), FForm(Form), FBase(Base) {}

  void paint(QPainter* Canvas, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    auto* node = static_cast<TVirtualNode*>(Index.internalPointer());
    const int column = Index.column();
    // A row with ObjectData but no ObjectDataEx is a group row. All its cells get the group
    // colour, but the icon and text are drawn in the status column alone, and FBase is not called
    // for it.
    if (node && node->ObjectData && !node->ObjectDataEx) {
      Canvas->fillRect(Option.rect, QColor::fromRgb(kGroupRowColor));
      if (column == acStatus) {
        DrawStatusIcon(*Canvas, Option.rect.adjusted(20, 0, 0, 0), 2);
        QFont font = FForm.font();
        // Since this branch bypasses FBase, the bold rule set in OnPaintText has to be applied
        // here as well: bold unless the row is selected in the focused tree. Change the two
        // together.
        font.setBold(!(FForm.VstAccounts->hasFocus() && FForm.VstAccounts->Selected(node)));
        Canvas->save();
        Canvas->setFont(font);
        Canvas->drawText(Option.rect.adjusted(40, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         FForm.VstAccounts->Text(node, acStatus));
        Canvas->restore();
      }
      return;
    }
    if (column != acStatus || !node || !node->ObjectDataEx) {
      FBase->paint(Canvas, Option, Index);
      return;
    }
    // An account under a group is indented with its connector lines; the icon stands before
    // the text.
    const bool underGroup = node->Parent && node->Parent != FForm.VstAccounts->RootNode();
    const int indent = underGroup ? kGroupChildIndent : 0;
    QStyleOptionViewItem shifted(Option);
    // The text moves right by 18 pixels for the icon, and by 38 when the account stands under a
    // group (20 for the connector lines plus 18).
    shifted.rect.adjust(indent + 18, 0, 0, 0);
    // FBase paints only inside the shifted rectangle, so the strip to its left has to be cleared
    // here. The connector lines and the icon go on that strip and must be drawn after this.
    Canvas->fillRect(QRect(Option.rect.left(), Option.rect.top(), indent + 18, Option.rect.height()),
                     FForm.VstAccounts->Color());
    FBase->paint(Canvas, shifted, Index);
    if (underGroup) DrawConnectorLines(*Canvas, Option.rect, node->NextSibling == nullptr);
    const auto* account = static_cast<const THVXReceiverAccount*>(node->ObjectDataEx);
    DrawStatusIcon(*Canvas, Option.rect.adjusted(indent, 0, 0, 0), AccountStatusLook(*account, FForm.LastItemID).Icon);
  }
  // This painter takes the place of the tree's delegate in all columns, so sizes, editor events
  // and help requests are handed on to the one it replaced.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return FBase->sizeHint(Option, Index);
  }
  bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override {
    return FBase->editorEvent(Event, Model, Option, Index);
  }
  bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                 const QModelIndex& Index) override {
    return FBase->helpEvent(Event, View, Option, Index);
  }

 private:
  TfrmAccounts& FForm;
  // Not owned: the tree's general delegate, taken in SetupTree before this painter was set on the
  // columns.
  QAbstractItemDelegate* FBase;
};

// Fills the combo with entries such as "07 - Name", each carrying its profile id as item data, and
// selects the account's profile. If no profile has that id, findData gives -1 and the combo stands
// without a selection; OnExEditorNewText then gets no valid id and leaves the account alone.
void FillProfileCombo(QComboBox& Combo, const receiver::THVXReceiverProfileList& Profiles, int ProfileID) {
  Combo.clear();
  for (int i = 0; i < Profiles.Count(); ++i) {
    const receiver::THVXReceiverProfile* p = Profiles.GetItem(i);
    char id[8];
    std::snprintf(id, sizeof id, "%02u", static_cast<unsigned>(p->ProfileID()));
    Combo.addItem(QString::fromStdString(std::string(id) + " - " + p->ProfileName()), int(p->ProfileID()));
  }
  // By id, not by position: a deleted custom profile leaves a gap in the ids.
  Combo.setCurrentIndex(Combo.findData(ProfileID));
}

// The tree and the menu actions are created first because the later steps use them. SetupTree must
// come before FillCaptions, which needs the columns, and BuildTree comes last, as it needs the
// columns, the callbacks and the header image. The actions start with empty texts, which
// FillCaptions sets.
TfrmAccounts::TfrmAccounts(receiver::TDMHalvionReceiver& DM, QWidget* Parent) : QWidget(Parent), FDM(DM) {
  setObjectName("frmAccounts");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  VstAccounts = new controls::TVirtualStringTree(this);
  VstAccounts->setObjectName("VstAccounts");
  layout->addWidget(VstAccounts);
  popupmenu_Accounts = new QMenu(this);
  popupmenu_Accounts->setObjectName("popupmenu_Accounts");
  mnuConnectToPanel = popupmenu_Accounts->addAction(QString());
  mnuAdvancedSettings = popupmenu_Accounts->addAction(QString());
  mnuSeparator = popupmenu_Accounts->addSeparator();
  mnuDeleteAccounts = popupmenu_Accounts->addAction(QString());
  mnuSelectAllAccounts = popupmenu_Accounts->addAction(QString());
  connect(mnuConnectToPanel, &QAction::triggered, this, [this] {
    // Of several selected rows, the first in tree order is the one used.
    const std::vector<TVirtualNode*> sel = VstAccounts->GetSortedSelection();
    if (OnConnectAccountClick && !sel.empty()) OnConnectAccountClick(this, AccountOf(sel.front()));
  });
  connect(mnuAdvancedSettings, &QAction::triggered, this, [this] {
    const std::vector<TVirtualNode*> sel = VstAccounts->GetSortedSelection();
    // ObjectData is passed untyped: it is the account on an account row and the group on a group
    // row, so the handler has to tell which it got.
    if (OnAdvancedSettingsClick && !sel.empty()) OnAdvancedSettingsClick(this, sel.front()->ObjectData);
  });
  connect(mnuDeleteAccounts, &QAction::triggered, this, [this] { DeleteSelectedAccounts(); });
  connect(mnuSelectAllAccounts, &QAction::triggered, this, [this] { SelectAllAccounts(); });
  connect(popupmenu_Accounts, &QMenu::aboutToShow, this, [this] { UpdatePopupMenu(); });

  ShowError = [this](const std::string& Text) {
    foundation::AppMessageDlg(this, Text, foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                              {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
  };
  // The window's yes-or-no questions all go through here. Nothing but Yes counts as consent, so a
  // box closed in another way means no.
  Confirm = [this](const std::string& Question) {
    return foundation::AppMessageDlg(this, Question, foundation::TranslateConst(113, "HRVS-7"),
                                     foundation::TMsgDlgType::mtConfirmation,
                                     {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo},
                                     {foundation::TranslateConst(21, "Yes"), foundation::TranslateConst(22, "No")}) ==
           foundation::mrYes;
  };
  SetupTree();
  FillCaptions();
  BuildTree();
}

TfrmAccounts::~TfrmAccounts() {
  // The header and the scroll bar go later, with the widget's children: from now on they
  // reach nothing of this window.
  VstAccounts->header()->disconnect(this);
  VstAccounts->horizontalScrollBar()->disconnect(this);
  // The rows only point at the data module's objects.
  VstAccounts->Clear();
}

void TfrmAccounts::SetupTree() {
  controls::SetupVirtualStringTree(VstAccounts);
  // Four bytes per row hold the state of the Update button: 0 while a chosen profile waits, -1
  // otherwise. The size has to be set before the first row is made, because AddRow writes the
  // state straight away.
  VstAccounts->SetNodeDataSize(sizeof(int32_t));
  for (int c = 0; c < acColumnCount; ++c) VstAccounts->Header()->AddColumn(QString(), c == acStatus ? 150 : 100);
  for (int c = 0; c < acColumnCount; ++c) VstAccounts->Header()->Column(c)->SetPosition(kAccountColumns[c].Position);
  auto* o = VstAccounts->TreeOptions();
  o->SetSelectionOptions(o->SelectionOptions() + controls::TVTSelectionOption::toMultiSelect +
                         controls::TVTSelectionOption::toRightClickSelect);
  VstAccounts->SetDefaultNodeHeight(24);
  VstAccounts->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    Text.clear();
    // Account rows have a text in the account's columns. A group row has one in the status column
    // only, such as "Account # [12AF]".
    if (THVXReceiverAccount* a = AccountOf(Node)) {
      Text = QString::fromStdString(AccountCellText(*a, Column));
      if (Column == acProfileID && UpdateButtonState(Node) == 0) Text += " " + foundation::TranslateQ(167, "Update");
    } else if (Column == acStatus && Node && Node->ObjectData) {
      const auto* g = static_cast<const THVXReceiverAccountGroup*>(Node->ObjectData);
      Text = foundation::TranslateQ(43, "Account #") + QString(" [%1]").arg(QString::fromStdString(GroupNumberText(*g)));
    }
  };
  // Group rows in bold unless selected in the focused tree.
  VstAccounts->OnPaintText = [this](QObject*, QPainter& Canvas, TVirtualNode* Node, int, controls::TVSTTextType) {
    if (!Node || AccountOf(Node) || !Node->ObjectData) return;
    if (VstAccounts->hasFocus() && VstAccounts->Selected(Node)) return;
    QFont font = Canvas.font();
    font.setBold(true);
    Canvas.setFont(font);
  };
  // Column 0 orders by the status number, compared as text.
  VstAccounts->OnCompareNodes = [this](QObject*, TVirtualNode* A, TVirtualNode* B, int Column, int& Result) {
    // For other columns, and when either row is a group row, Result stays as the tree passed it
    // in.
    if (Column != acStatus) return;
    const THVXReceiverAccount* a = AccountOf(A);
    const THVXReceiverAccount* b = AccountOf(B);
    if (!a || !b) return;
    // Compared as text, a status 10 would come before a status 2.
    Result = std::to_string(a->AccountStatus).compare(std::to_string(b->AccountStatus));
  };
  VstAccounts->OnFocusChanged = [this](QObject*, TVirtualNode* Node, int Column) {
    // Focus alone opens the editor, so one click on an editable cell is enough. CanEdit keeps this
    // from being tried on cells that OnEditing refuses.
    if (Node && VstAccounts->CanEdit(Node, Column)) VstAccounts->EditNode(Node, Column);
    THVXReceiverAccount* a = AccountOf(Node);
    // Here LastItemID only rises: with 7 reached, focusing item 5 changes nothing, while item 9
    // makes it 9 and calls UpdateDBAccountAccess. The painter and the hints pass this value to
    // AccountStatusLook, so it affects how accounts appear.
    if (a && a->ItemID > LastItemID) {
      LastItemID = a->ItemID;
      FDM.UpdateDBAccountAccess();
    }
    // Reports null when the focus goes to a group row or to no row, so the handler must accept
    // that.
    if (OnSelectAccount) OnSelectAccount(this, a);
  };
  o->SetMiscOptions(o->MiscOptions() + controls::TVTMiscOption::toEditable + controls::TVTMiscOption::toGridExtensions);
  VstAccounts->OnEditing = [this](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    const THVXReceiverAccount* a = AccountOf(Node);
    // The operator's group is read anew for each attempt, so a change of operator takes effect
    // without rebuilding the tree. Group rows have no account and are refused.
    Allowed = a && AccountCellEditable(CurrentGroup(), *a, Column);
  };
  SetupEditors();
  for (int c = 0; c < acColumnCount; ++c) {
    controls::TVirtualTreeColumn* col = VstAccounts->Header()->Column(c);
    // The status column sorts through OnHeaderClick and StatusHeaderClicked. With automatic
    // sorting left on, one click would be handled twice.
    if (c == acStatus)
      col->SetOptions(col->Options() - controls::TVTColumnOption::coAutoSortingAllowed);
    else
      col->SetOptions(col->Options() + controls::TVTColumnOption::coAutoSortingAllowed +
                      controls::TVTColumnOption::coAutoDigitSortFilter);
  }
  VstAccounts->OnHeaderClick = [this](QObject*, const controls::TVTHeaderHitInfo& Hit) {
    if (Hit.Button == Qt::LeftButton && Hit.Column == acStatus) StatusHeaderClicked();
  };
  connect(VstAccounts, &QAbstractItemView::doubleClicked, this, [this] { AccountDoubleClicked(); });
  // itemDelegate() is the view's general delegate, and setItemDelegateForColumn leaves it in
  // place, so the painter can keep falling back on it. One painter serves all columns.
  auto* painter = new TAccountCellPainter(*this, VstAccounts->itemDelegate());
  for (int c = 0; c < acColumnCount; ++c) VstAccounts->setItemDelegateForColumn(c, painter);
  FHintWindow = new controls::THalvionHintWindow(this);
  FHintTimer = new QTimer(this);
  // Runs while a hint is up: ShowHintAt starts the timer and HideHint stops it. Looking up the
  // cursor five times a second adds to the Leave event handled in eventFilter.
  FHintTimer->setInterval(200);
  connect(FHintTimer, &QTimer::timeout, this, [this] {
    // Hidden as soon as the cursor has left the tree's visible area.
    if (!VstAccounts->viewport()->rect().contains(VstAccounts->viewport()->mapFromGlobal(QCursor::pos()))) HideHint();
  });
  // Without mouse tracking Qt sends move events only while a button is held, and ShowHintAt would
  // not run on plain hovering. Mouse events arrive at the viewport and keys at the tree itself,
  // which is why the event filter is installed on both.
  VstAccounts->viewport()->setMouseTracking(true);
  VstAccounts->viewport()->installEventFilter(this);
  VstAccounts->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area Qt gives the point in viewport coordinates, so it is mapped through the
  // viewport and not through the tree. The menu's aboutToShow then runs UpdatePopupMenu before the
  // operator sees it.
  connect(VstAccounts, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { popupmenu_Accounts->popup(VstAccounts->viewport()->mapToGlobal(P)); });
  VstAccounts->installEventFilter(this);

  QHeaderView* header = VstAccounts->header();
  imgHeaderExpand = new QLabel(header);
  imgHeaderExpand->setObjectName("imgHeaderExpand");
  imgHeaderExpand->setFixedSize(kHeaderImageSize, kHeaderImageSize);
  imgHeaderExpand->setCursor(Qt::PointingHandCursor);
  imgHeaderExpand->hide();
  imgHeaderExpand->installEventFilter(this);
  // The image is a label lying over the header, not part of column 0, so it has to be moved
  // whenever a column is resized or moved, the header's geometry changes or the tree scrolls
  // sideways.
  connect(header, &QHeaderView::sectionResized, this, [this] { PlaceHeaderImage(); });
  connect(header, &QHeaderView::sectionMoved, this, [this] { PlaceHeaderImage(); });
  connect(header, &QHeaderView::geometriesChanged, this, [this] { PlaceHeaderImage(); });
  connect(VstAccounts->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceHeaderImage(); });
}

QString TfrmAccounts::StatusCaption() const {
  const QString caption = foundation::TranslateQ(kAccountColumns[acStatus].TextID, kAccountColumns[acStatus].English);
  return FHeaderImageIndex >= 0 ? kHeaderImageRoom + caption : caption;
}

// Index 0 shows "+", 1 shows "-", and -1 hides the image. The index is stored first because
// StatusCaption and HeaderImageHint read it: the caption needs its leading blanks exactly while
// the image is shown.
void TfrmAccounts::ShowHeaderImage(int Index) {
  FHeaderImageIndex = Index;
  VstAccounts->Header()->Column(acStatus)->SetText(StatusCaption());
  if (Index < 0) {
    imgHeaderExpand->hide();
    return;
  }
  imgHeaderExpand->setPixmap(HeaderImage(Index));
  imgHeaderExpand->setToolTip(HeaderImageHint());
  imgHeaderExpand->show();
  PlaceHeaderImage();
}

void TfrmAccounts::PlaceHeaderImage() {
  QHeaderView* header = VstAccounts->header();
  // The section position already takes sideways scrolling into account, so the image travels with
  // column 0. In a header 24 pixels high it stands 4 pixels in and 6 down.
  imgHeaderExpand->move(header->sectionViewportPosition(acStatus) + 4, (header->height() - kHeaderImageSize) / 2);
}

QString TfrmAccounts::HeaderImageHint() const {
  if (FHeaderImageIndex == 0) return foundation::TranslateQ(1828, "Expand all accounts");
  if (FHeaderImageIndex == 1) return foundation::TranslateQ(1829, "Collapse all accounts");
  return {};
}

// Expands or collapses the top-level rows that have children, then shows the opposite sign for the
// next click. Opening or closing single groups by hand does not change the sign; this method and
// BuildTree do.
void TfrmAccounts::HeaderImageClicked() {
  if (!FGroupAccount || FHeaderImageIndex < 0) return;
  const bool expand = FHeaderImageIndex == 0;
  for (TVirtualNode* n = VstAccounts->RootNode()->FirstChild; n; n = n->NextSibling)
    if (n->ChildCount > 0) VstAccounts->SetExpanded(n, expand);
  ShowHeaderImage(expand ? 1 : 0);
}

receiver::TOperatorGroup TfrmAccounts::CurrentGroup() const {
  return static_cast<receiver::TOperatorGroup>(FDM.GetCurrentOperatorGroup());
}

// The profile cell can hold two editors: Ref 0 is the combo and Ref 1 the Update button. The
// callbacks share one condition for the second, an UpdateButtonState of 0, so count, sizes and
// kind must be changed together.
void TfrmAccounts::SetupEditors() {
  controls::TExEditors* ed = VstAccounts->ExEditors();
  // The profile cell holds the combo and, while a chosen profile waits, the Update button.
  ed->OnGetExEditorCount = [this](QObject*, TVirtualNode* Node, int Column, unsigned& Count) {
    Count = Column == acProfileID && UpdateButtonState(Node) == 0 ? 2 : 1;
  };
  ed->OnGetExEditorSizing = [this](QObject*, TVirtualNode* Node, int Column, controls::TvtEditorType, int ColWidth, int,
                                   int Ref, int& Margin, int&, int&, int& Width) {
    if (Column != acProfileID || UpdateButtonState(Node) != 0) return;
    constexpr int kButtonWidth = 60;
    // In a column 100 wide the combo gets the first 40 pixels and the button the remaining 60,
    // starting at 40.
    Margin = Ref == 0 ? 0 : ColWidth - kButtonWidth;
    Width = Ref == 0 ? ColWidth - kButtonWidth : kButtonWidth;
  };
  ed->OnGetExEditor = [this](QObject*, TVirtualNode* Node, int Column, controls::TvtEditorType& Kind, int Ref,
                             controls::TvtEditorPaintSetup* Setup, bool&) {
    const THVXReceiverAccount* a = AccountOf(Node);
    Kind = controls::TvtEditorType::vt_None;
    if (!a) return;
    if (Column == acLogToFile) {
      Kind = controls::TvtEditorType::vc_CheckBox;
      Setup->HorzAlignment = controls::TAlignment::taCenter;
      Setup->SetChecked(a->LogToFile());
    } else if (Column == acProfileID && Ref == 1) {
      const TAccountUpdateButton button = ShowUpdatePart(Node);
      if (button == TAccountUpdateButton::Dropped) {
        // Queued, because the tree is in the middle of asking for this editor. The edit ends once
        // control is back in the event loop; by then ShowUpdatePart has set the state to -1, so
        // the cell is down to one editor.
        QMetaObject::invokeMethod(this, [this] { VstAccounts->EndEditNode(); }, Qt::QueuedConnection);
        return;
      }
      Kind = controls::TvtEditorType::Rz_Button;
      Setup->Enabled = button == TAccountUpdateButton::Enabled;
    } else if (AccountCellEditable(CurrentGroup(), *a, Column)) {
      Kind = Column == acProfileID ? controls::TvtEditorType::Rz_ComboBox : controls::TvtEditorType::Rz_Edit;
    }
  };
  ed->OnExEditorBtnClick = [this](QObject*, TVirtualNode* Node, int Column, QWidget*, int Ref, bool&) {
    if (Column == acProfileID && Ref == 1) UpdatePressed(Node);
  };
  ed->OnExEditorGetText = [this](QObject*, TVirtualNode* Node, int Column, QWidget*, int Ref, QString& Text) {
    // The label editor starts from the label itself, not from "N/A".
    if (const THVXReceiverAccount* a = AccountOf(Node); a && Column == acLabel)
      Text = QString::fromStdString(a->AccountLabel());
    if (Column == acProfileID && Ref == 1) Text = foundation::TranslateQ(167, "Update");
  };
  ed->OnExEditorPrepare = [this](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, bool) {
    const THVXReceiverAccount* a = AccountOf(Node);
    // Refilled each time an editor is prepared, so the entries follow the profile list as it is at
    // that moment.
    if (auto* combo = qobject_cast<QComboBox*>(Editor); combo && a && Column == acProfileID)
      FillProfileCombo(*combo, *FDM.HVXReceiverProfileList(), a->AccountProfile);
  };
  ed->OnExEditorNewText = [this](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int Ref,
                                 const QString& Text) {
    THVXReceiverAccount* a = AccountOf(Node);
    // The Update button is Ref 1 and brings no value; its click is handled in OnExEditorBtnClick.
    if (!a || Ref != 0) return;
    if (Column == acProfileID) {
      if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
        const QVariant id = combo->currentData();
        // A combo without a selection gives an invalid QVariant, whose toInt would be 0 and pass
        // for a profile id.
        if (id.isValid()) ProfileChosen(Node, id.toInt());
      }
    } else if (Column == acLabel) {
      LabelEdited(Node, Text.toStdString());
    } else if (Column == acLogToFile) {
      // The cast relies on OnGetExEditor, which makes a check box for this column and no other
      // kind of editor.
      LogToFileChanged(Node, static_cast<controls::TVCCheckBox*>(Editor)->Checked());
    }
    VstAccounts->viewport()->update();
  };
}

// The label is stored and saved at once, whereas ProfileChosen leaves its change waiting for the
// Update button.
void TfrmAccounts::LabelEdited(TVirtualNode* Node, const std::string& Label) {
  THVXReceiverAccount* a = AccountOf(Node);
  if (!a) return;
  a->SetAccountLabel(Label);
  FDM.SaveAccountToDB(a);
}

void TfrmAccounts::LogToFileChanged(TVirtualNode* Node, bool Value) {
  THVXReceiverAccount* a = AccountOf(Node);
  if (!a) return;
  a->SetLogToFile(Value);
  FDM.SaveAccountToDB(a);
  // Reached when logging is switched off, after the flag has been cleared and saved.
  if (!Value)
    receiver::GetEventLogger().FreeAccountFileEvents_ms(const_cast<foundation::TMemoryStream*>(&a->AccountNo()));
}

// Can run again whenever the captions need renewing once SetupTree has made the columns:
// StatusCaption keeps the room for the header image, and the image's tip is renewed while it is
// shown.
void TfrmAccounts::FillCaptions() {
  setWindowTitle(foundation::TranslateQ(66, "Accounts"));
  mnuConnectToPanel->setText(foundation::TranslateQ(987, "Connect account"));
  mnuAdvancedSettings->setText(foundation::TranslateQ(988, "Advanced Settings"));
  mnuDeleteAccounts->setText(foundation::TranslateQ(64, "Delete selected account(s)"));
  mnuSelectAllAccounts->setText(foundation::TranslateQ(65, "Select all accounts"));
  for (int c = 0; c < acColumnCount; ++c) {
    const TAccountColumnCaption& k = kAccountColumns[c];
    VstAccounts->Header()->Column(c)->SetText(
        c == acStatus ? StatusCaption()
        : k.TextID    ? foundation::TranslateQ(k.TextID, k.English)
                      : QString::fromStdString(foundation::TranslateNameID("Log to File", k.English)));
  }
  if (FHeaderImageIndex >= 0) imgHeaderExpand->setToolTip(HeaderImageHint());
}

// Gives null for no row and for a group row, so callers use it both to reach the account and to
// test the kind of row.
THVXReceiverAccount* TfrmAccounts::AccountOf(const TVirtualNode* Node) const {
  // Account rows carry their account in ObjectDataEx too; group rows leave it empty.
  return Node ? static_cast<THVXReceiverAccount*>(Node->ObjectDataEx) : nullptr;
}

// Makes a row with no Update button and leaves ObjectDataEx empty, which marks it as a group row.
// A caller adding an account must set ObjectDataEx itself, or the account would be read as a
// group.
TVirtualNode* TfrmAccounts::AddRow(TVirtualNode* Parent, void* Object) {
  TVirtualNode* node = VstAccounts->AddChild(Parent);
  node->ObjectData = Object;
  SetUpdateButtonState(node, -1);
  return node;
}

// A row without node data counts as -1, meaning no button.
int TfrmAccounts::UpdateButtonState(TVirtualNode* Node) const {
  const void* data = VstAccounts->GetNodeData(Node);
  return data ? *static_cast<const int32_t*>(data) : -1;
}

void TfrmAccounts::SetUpdateButtonState(TVirtualNode* Node, int Value) {
  if (void* data = VstAccounts->GetNodeData(Node)) *static_cast<int32_t*>(data) = Value;
}

void TfrmAccounts::SetGroupAccount(bool Value) {
  // A rebuild loses the selection, the opened groups and the chosen sort order, so it is skipped
  // when nothing changes.
  if (Value == FGroupAccount) return;
  FGroupAccount = Value;
  BuildTree();
}

// Rebuilds groups and rows from the account list. The rows are cleared before the groups because
// group rows point at the group objects. Deleted accounts are left out, so they are neither shown
// nor counted in a group.
void TfrmAccounts::BuildTree() {
  VstAccounts->Clear();
  receiver::THVXReceiverAccountGroupList& groups = *FDM.HVXReceiverAccountGroupList();
  groups.Clear();
  const receiver::THVXReceiverAccountList& accounts = *FDM.HVXReceiverAccountList();
  for (int i = 0; i < accounts.Count(); ++i)
    if (accounts.GetItem(i)->AccountStatus != receiver::tasDeleted) groups.AddAccount(accounts.GetItem(i));
  VstAccounts->BeginUpdate();
  for (int i = 0; i < groups.Count(); ++i) {
    THVXReceiverAccountGroup* g = groups.GetItem(i);
    TVirtualNode* parent = nullptr;
    // A group row is made for two or more accounts. A group with one account, or any group while
    // grouping is off, leaves parent null and its accounts at the top level.
    if (FGroupAccount && g->AccountList().size() > 1) parent = AddRow(nullptr, g);
    for (THVXReceiverAccount* a : g->AccountList()) AddRow(parent, a)->ObjectDataEx = a;
    if (parent && FAutoExpandAccountGroup) VstAccounts->SetExpanded(parent, true);
  }
  VstAccounts->EndUpdate();
  ShowHeaderImage(FGroupAccount ? 1 : -1);
  // A rebuild returns to ascending account numbers. Setting the header's column and direction does
  // not replace the sort, so both are done.
  VstAccounts->Header()->SetSortColumn(acAccountNo);
  VstAccounts->Header()->SetSortDirection(controls::TSortDirection::sdAscending);
  VstAccounts->SortTree(acAccountNo, controls::TSortDirection::sdAscending);
}

// Finds the row of an account or of a group alike, since both kinds keep their object in
// ObjectData.
TVirtualNode* TfrmAccounts::GetVstAccount(const void* Object) const {
  return controls::FindNodeByObjectData(VstAccounts, Object);
}

void TfrmAccounts::RemoveVstAccount(THVXReceiverAccount* Account) {
  TVirtualNode* node = GetVstAccount(Account);
  if (!node) return;
  // Read before the row is deleted, since the node cannot be used afterwards.
  TVirtualNode* parent = node->Parent;
  VstAccounts->DeleteNode(node);
  // A group row goes with its last account. While one account is left, the group row stays.
  if (parent && parent != VstAccounts->RootNode() && parent->ChildCount == 0) VstAccounts->DeleteNode(parent);
}

// Brings the group's accounts under GroupNode. When a group grows from one account to two, the
// first account's top-level row is removed and made anew below the group row, and the second is
// added beside it. Rows already in place are left alone, which keeps their Update state; new rows
// start at -1.
void TfrmAccounts::MoveVstAccount(TVirtualNode* GroupNode, THVXReceiverAccountGroup* Group) {
  for (THVXReceiverAccount* a : Group->AccountList()) {
    TVirtualNode* node = GetVstAccount(a);
    if (node && node->Parent == GroupNode) continue;
    if (node) RemoveVstAccount(a);
    AddRow(GroupNode, a)->ObjectDataEx = a;
  }
}

void TfrmAccounts::AddVstAccount(THVXReceiverAccount* Account) {
  if (!Account) return;
  TVirtualNode* focused = VstAccounts->FocusedNode();
  // The focused object is remembered, not its node: the calls below may delete that row and make
  // another for the same object.
  void* focusedObject = focused ? focused->ObjectData : nullptr;
  // Taking out an existing row first keeps the account to one row when it is added again, perhaps
  // under another group.
  RemoveVstAccount(Account);
  THVXReceiverAccountGroup* group = FDM.HVXReceiverAccountGroupList()->AddAccount(Account);
  TVirtualNode* added = nullptr;
  if (FGroupAccount && group && group->AccountList().size() > 1) {
    TVirtualNode* groupNode = GetVstAccount(group);
    if (!groupNode) groupNode = AddRow(nullptr, group);
    MoveVstAccount(groupNode, group);
    VstAccounts->SetExpanded(groupNode, true);
    added = GetVstAccount(Account);
  } else {
    added = AddRow(nullptr, Account);
    added->ObjectDataEx = Account;
  }
  // The earlier focus wins if its object still has a row. Otherwise the new row gets the focus,
  // but only when the tree has the keyboard focus.
  if (TVirtualNode* again = focusedObject ? GetVstAccount(focusedObject) : nullptr) {
    VstAccounts->SetSelected(again, true);
  } else if (added && VstAccounts->hasFocus()) {
    VstAccounts->SetFocusedNode(added);
  }
}

// Sorts the whole tree by the header's present column and direction, so the operator's chosen
// order is kept.
void TfrmAccounts::SortVstAccount(THVXReceiverAccount*) {
  VstAccounts->SortTree(VstAccounts->Header()->SortColumn(), VstAccounts->Header()->SortDirection());
}

// Sends the account to the recycle bin without asking; an account that has no row is left as it
// is.
void TfrmAccounts::DeleteVstAccount(THVXReceiverAccount* Account) {
  if (TVirtualNode* node = GetVstAccount(Account)) SendToRecycleBin(node);
}

// The account passes through the recycle bin and is then purged from it, so the order of the two
// calls matters. An account without a row is not purged.
void TfrmAccounts::PurgeAccount(THVXReceiverAccount* Account) {
  TVirtualNode* node = GetVstAccount(Account);
  if (!node) return;
  SendToRecycleBin(node);
  // A copy, so that the key handed to the purge does not lie inside the account being purged.
  foundation::TMemoryStream mac;
  mac.CopyFrom(*const_cast<foundation::TMemoryStream*>(&Account->AccountMACAddress()), 0);
  FDM.PurgeAccountFromRecycleBin(&mac, Account->AccountRegistrationType());
}

// The status is stored even when the account has no row. If it has one, a waiting Update button is
// dropped whatever the new status is, and the repaint shows the new look.
void TfrmAccounts::UpdateVstAccountStatus(THVXReceiverAccount* Account, receiver::TAccountStatus Status) {
  if (!Account) return;
  Account->AccountStatus = Status;
  if (TVirtualNode* node = GetVstAccount(Account)) {
    SetUpdateButtonState(node, -1);
    VstAccounts->viewport()->update();
  }
}

// Changes no data: the repaint makes the tree fetch the cell texts again.
void TfrmAccounts::UpdateAccout(int32_t AccountID) {
  if (GetVstAccount(FDM.GetAccount(AccountID))) VstAccounts->viewport()->update();
}

// Gives null unless exactly one row is selected and that row is an account.
THVXReceiverAccount* TfrmAccounts::SelectedAccount() const {
  if (VstAccounts->SelectedCount() != 1) return nullptr;
  const std::vector<TVirtualNode*> sel = VstAccounts->GetSortedSelection();
  return sel.empty() ? nullptr : AccountOf(sel.front());
}

// Runs just before the menu opens, so the operator's group, the selection and the connect rights
// are those of that moment. AccountsPopupRules makes the decision; this method gathers its input
// and applies the result.
void TfrmAccounts::UpdatePopupMenu() {
  const receiver::TOperatorGroup group = CurrentGroup();
  THVXReceiverAccount* one = SelectedAccount();
  bool connected = false;
  const bool canConnect = one && FDM.CurrentOperatorCanConnectAccount(one, connected);
  const TAccountsPopupState s =
      AccountsPopupRules(group, VstAccounts->SelectedCount(), VstAccounts->RootNodeCount(), one != nullptr, canConnect);
  mnuDeleteAccounts->setEnabled(s.DeleteEnabled);
  mnuSelectAllAccounts->setEnabled(s.SelectAllEnabled);
  mnuConnectToPanel->setVisible(s.ConnectVisible);
  mnuConnectToPanel->setEnabled(s.ConnectEnabled);
  mnuSeparator->setVisible(s.ConnectVisible);
  mnuAdvancedSettings->setVisible(s.AdvancedVisible);
}

void TfrmAccounts::SelectAllAccounts() {
  // Group rows are selected along with the accounts below them. DeleteSelectedAccounts copes with
  // this by skipping objects whose row has already gone.
  for (TVirtualNode* n = VstAccounts->GetFirst(); n; n = VstAccounts->GetNext(n)) VstAccounts->SetSelected(n, true);
}

void TfrmAccounts::DeleteSelectedAccounts() {
  const std::vector<TVirtualNode*> selected = VstAccounts->GetSortedSelection();
  if (selected.empty()) {
    ShowError(foundation::TranslateConst(354, "Please select the account(s) you want to move to recycle bin."));
    return;
  }
  // A single row gets a question naming its account or group. Several rows share one question,
  // after which they are sent without asking again.
  bool ask = true;
  if (selected.size() > 1) {
    int topLevel = 0;
    for (TVirtualNode* n : selected) topLevel += n->Parent == VstAccounts->RootNode() ? 1 : 0;
    char question[256];
    std::snprintf(question, sizeof question,
                  foundation::TranslateConst(171, "Are you sure you want to send %d accounts to recycle bin?").c_str(),
                  topLevel);
    if (!Confirm(question)) return;
    ask = false;
  }
  // The rows go as they are sent: collect the objects first.
  std::vector<void*> objects;
  for (TVirtualNode* n : selected) objects.push_back(n->ObjectData);
  for (void* object : objects) {
    // At this point the pointer is only compared. It is cast and read once a row still holding it
    // has been found, so a group whose row went with its accounts is not touched.
    TVirtualNode* node = GetVstAccount(object);
    if (!node) continue;  // went with its group
    if (THVXReceiverAccount* a = AccountOf(node)) {
      if (ask && !Confirm(WithNumber(foundation::TranslateConst(
                                         1816, "Are you sure you want to send account [%s] to recycle bin?"),
                                     a->AccountNoText().substr(0, 4))))
        continue;
      SendToRecycleBin(node);
    } else {
      auto* g = static_cast<THVXReceiverAccountGroup*>(object);
      if (ask && !Confirm(WithNumber(foundation::TranslateConst(
                                         1817, "Are you sure you want to send account group [%s] to recycle bin?"),
                                     GroupNumberText(*g))))
        continue;
      // Collected first, because sending a row deletes it and its NextSibling could not be read
      // afterwards. The last one sent takes the group row with it.
      std::vector<TVirtualNode*> children;
      for (TVirtualNode* c = node->FirstChild; c; c = c->NextSibling) children.push_back(c);
      for (TVirtualNode* c : children) SendToRecycleBin(c);
    }
  }
}

// The single way out of the tree into the recycle bin, used for one account, a group's accounts
// and a purge. Node is gone after RemoveVstAccount, so the rest works on the account. The
// tasDeleted status, which makes BuildTree skip the account, and the deletion date are set before
// the data module takes it over.
void TfrmAccounts::SendToRecycleBin(TVirtualNode* Node) {
  THVXReceiverAccount* a = AccountOf(Node);
  if (!a) return;
  RemoveVstAccount(a);
  const int left = FDM.HVXReceiverAccountGroupList()->RemoveAccount(a->AccountID());
  a->AccountStatus = receiver::tasDeleted;
  a->AccountDeletionDate = platform::Now();
  FDM.MoveAccountToRecycleBin(a, left);
}

// Puts the new profile in the account and raises the Update button, without saving. With profile
// 1, choosing 3 stores 3 and sets the row's state to 0, and the cell then offers its second
// editor. Choosing the current profile again, or a negative id, changes nothing.
void TfrmAccounts::ProfileChosen(TVirtualNode* Node, int ProfileID) {
  THVXReceiverAccount* a = AccountOf(Node);
  if (!a || ProfileID < 0 || ProfileID == a->AccountProfile) return;
  a->AccountProfile = static_cast<uint8_t>(ProfileID);
  SetUpdateButtonState(Node, 0);
  VstAccounts->viewport()->update();
}

// Decides how the waiting button appears. When the account's status no longer permits it, the
// row's state returns to -1, so later calls answer Dropped without looking at the status.
TAccountUpdateButton TfrmAccounts::ShowUpdatePart(TVirtualNode* Node) {
  THVXReceiverAccount* a = AccountOf(Node);
  if (!a || UpdateButtonState(Node) != 0) return TAccountUpdateButton::Dropped;
  const TAccountUpdateButton b = AccountUpdateButton(a->AccountStatus);
  if (b == TAccountUpdateButton::Dropped) SetUpdateButtonState(Node, -1);
  return b;
}

// The status becomes tasUpdating before DoInitAccountUpdate is called. The button's state is
// cleared only when that call returns true; otherwise it stays 0 and ShowUpdatePart goes on
// deciding by the status.
void TfrmAccounts::UpdatePressed(TVirtualNode* Node) {
  THVXReceiverAccount* a = AccountOf(Node);
  if (!a) return;
  a->AccountStatus = receiver::tasUpdating;
  if (FDM.DoInitAccountUpdate(a)) {
    SetUpdateButtonState(Node, -1);
    VstAccounts->viewport()->update();
  }
}

// The first click sorts ascending, a second descending, a third ascending again. Coming from
// another column starts with ascending.
void TfrmAccounts::StatusHeaderClicked() {
  controls::TVTHeader* h = VstAccounts->Header();
  controls::TSortDirection direction = controls::TSortDirection::sdAscending;
  if (h->SortColumn() == acStatus && h->SortDirection() == controls::TSortDirection::sdAscending)
    direction = controls::TSortDirection::sdDescending;
  h->SetSortColumn(acStatus);
  h->SetSortDirection(direction);
  VstAccounts->SortTree(acStatus, direction);
}

// Asks before connecting, except when the account is already connected. A double click on a group
// row, or without the right to connect, does nothing here.
void TfrmAccounts::AccountDoubleClicked() {
  if (!OnConnectAccountClick) return;
  const std::vector<TVirtualNode*> sel = VstAccounts->GetSortedSelection();
  THVXReceiverAccount* a = sel.empty() ? nullptr : AccountOf(sel.front());
  bool connected = false;
  if (!a || !FDM.CurrentOperatorCanConnectAccount(a, connected)) return;
  if (!connected && !Confirm(WithNumber(foundation::TranslateConst(986, "Do you want to connnect to the account [%s]?"),
                                        a->AccountNoText().substr(0, 4))))
    return;
  OnConnectAccountClick(this, a);
}

// An account has a hint in its status column only, while a group row shows the same hint in all
// columns: three lines parted by carriage returns, for instance the number 12AF, the panel's
// serial number and "3 device(s) registered".
QString TfrmAccounts::HintText(TVirtualNode* Node, int Column) const {
  if (!Node || !Node->ObjectData) return {};
  if (const THVXReceiverAccount* a = AccountOf(Node))
    return Column == acStatus ? QString::fromStdString(AccountStatusLook(*a, LastItemID).Hint) : QString();
  const auto* g = static_cast<const THVXReceiverAccountGroup*>(Node->ObjectData);
  const std::string number = GroupNumberText(*g);
  const std::string serial =
      receiver::SerialNoStreamToStr(const_cast<foundation::TMemoryStream*>(&g->PanelSerialNo()));
  return foundation::TranslateQ(43, "Account #") + QString(": %1").arg(QString::fromStdString(number)) + QChar(13) +
         foundation::TranslateQ(1814, "Panel Serial #") + QString(": %1").arg(QString::fromStdString(serial)) + QChar(13) +
         QString("%1 %2").arg(g->AccountList().size()).arg(foundation::TranslateQ(1820, "device(s) registered"));
}

// Forgetting the cell and its text matters as much as hiding the window: otherwise ShowHintAt
// would take the next move over that cell for a hint still on show.
void TfrmAccounts::HideHint() {
  FHintTimer->stop();
  FHintWindow->ReleaseHandle();
  FHintNode = nullptr;
  FHintColumn = -1;
  FActiveHint.clear();
}

void TfrmAccounts::ShowHintAt(const QPoint& Pos) {
  if (!VstAccounts->hasFocus()) return;
  const controls::THitInfo hit = VstAccounts->GetHitTestInfoAt(Pos);
  TVirtualNode* node = hit.HitNode;
  const int column = hit.HitColumn;
  const QString hint = node ? HintText(node, column) : QString();
  // An empty hint hides the one on show, so moving to a cell without a hint clears the last one.
  if (hint.trimmed().isEmpty()) {
    HideHint();
    return;
  }
  const QPoint global = VstAccounts->viewport()->mapToGlobal(Pos);
  // On the same cell the hint stays while the cursor is between 66 pixels left of it and its
  // right edge.
  if (node == FHintNode && column == FHintColumn && hint == FActiveHint && global.x() >= FHintRect.left() - 66 &&
      global.x() <= FHintRect.right())
    return;
  QRect r = FHintWindow->CalcHintRect(255, hint);
  // The hint opens 16 pixels right of and below the cursor. With the cursor at 500 its left edge
  // is at 516, so the hint stays while the cursor is between 450 and the hint's right edge,
  // provided the cell and text are the same.
  r.moveTopLeft(global + QPoint(16, 16));
  FHintWindow->ActivateHint(r, hint);
  FHintNode = node;
  FHintColumn = column;
  FActiveHint = hint;
  FHintRect = r;
  FHintTimer->start();
}

// Serves three objects: the header image, the tree's viewport for hints, and the tree for keys.
// Returning true ends an event here; the others go on to the object they were meant for.
bool TfrmAccounts::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == imgHeaderExpand) {
    // The image takes its presses itself: passed on, the header would sort column 0.
    const QEvent::Type type = Event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) return true;
    if (type == QEvent::MouseButtonRelease) {
      if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) HeaderImageClicked();
      return true;
    }
    return QWidget::eventFilter(Watched, Event);
  }
  if (Watched == VstAccounts->viewport()) {
    // The hint is handled on the side: the event is still passed on, because the tree needs its
    // own mouse moves.
    if (Event->type() == QEvent::MouseMove) ShowHintAt(static_cast<QMouseEvent*>(Event)->pos());
    if (Event->type() == QEvent::Leave) HideHint();
    return QWidget::eventFilter(Watched, Event);
  }
  if (Watched == VstAccounts && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Delete) {
      // The rule is checked now, not read from the menu item: the item is only evaluated when
      // the popup opens, and the operator may have changed since.
      const receiver::TOperatorGroup group = CurrentGroup();
      if (AccountsDeleteAllowed(group, VstAccounts->SelectedCount())) DeleteSelectedAccounts();
      // The key ends here even when deletion is not allowed, so the tree does not act on it
      // either.
      return true;
    }
    if (key == Qt::Key_Escape) {
      // Focus and selection are separate in the tree, so both are cleared, and the handler is then
      // told that no account is chosen.
      VstAccounts->SetFocusedNode(nullptr);
      VstAccounts->ClearSelection();
      if (OnSelectAccount) OnSelectAccount(this, nullptr);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace forms
