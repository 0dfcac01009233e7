/*
 * Builds the five editable trees on the settings dialog's event, security profile, operator and
 * account pages and ties them to the records held in Lists. Each row carries a pointer to one
 * record: the tree callbacks read cell texts and editor states straight from it, and edits go back
 * through the Set and Commit methods of Lists. The constructor creates the widgets empty, Fill
 * loads the rows, EndEdits closes open cell editors, and Validate checks profiles and then
 * operators. The dialog reaches these steps through the hooks at the end, which find or create the
 * pages object of that dialog.
 */
#include "forms/settings/settings_list_pages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/records/account_text.h"
#include "common/records/text_routines.h"
#include "controls/tree/column_search.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/tree_editors.h"
#include "controls/tree/tree_setup.h"
#include "forms/change_password_form.h"
#include "foundation/app_message.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_settings.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

using controls::TVirtualNode;
using controls::TVirtualStringTree;
using controls::TvtEditorType;
using receiver::THVXReceiverAccount;
using receiver::THVXReceiverOperator;
using receiver::THVXReceiverProfile;
using receiver::TReceiverEvent;

namespace {

// QString::toStdString encodes as UTF-8, and fromStdString on the way back expects the same, so
// texts outside ASCII survive the trip into Lists and out again.
std::string PageStd(const QString& Text) { return Text.toStdString(); }

// One row of the name table: the event ID, the ID of its translated text, and the English text
// handed to TranslateQ along with it.
struct TEventName {
  int32_t ID;
  int32_t TextID;
  const char* English;
};
// ReceiverEventName searches this from the top and takes the first match, so the order of rows is
// free but an ID must not appear twice. IDs 4119 and 4120 have no row because their names are put
// together in that function.
constexpr TEventName kEventNames[] = {
      {1, 379, "GSM Modem Connection Failure"},
      {2, 380, "GSM Modem Connection Restore"},
      {3, 381, "Automation Software Communication Failure"},
      {4, 382, "Automation Software Communication Restore"},
      {8, 389, "IP reporting enabled"},
      {9, 390, "IP reporting disabled"},
      {10, 391, "SMS reporting enabled"},
      {11, 392, "SMS reporting disabled"},
      {12, 393, "WAN internet connection failure"},
      {13, 394, "WAN internet connection restored"},
      {4101, 383, "Account backup"},
      {4102, 384, "Account Restoral"},
      {4103, 385, "Event backup"},
      {4104, 386, "Event Restoral"},
      {4105, 387, "Operator login"},
      {4106, 388, "Operator logout"},
      {4107, 992, "Connect to Panel"},
      {4108, 993, "Disconnect Panel"},
      {4109, 994, "Arm Area"},
      {4110, 995, "Disarm Area"},
      {4111, 996, "Bypass Zone"},
      {4112, 997, "Clear Bypass Zone"},
      {4113, 998, "Activate PGM"},
      {4114, 999, "Deactivate PGM"},
      {4115, 1000, "Settings Changed"},
      {4116, 1001, "Operator Disabled"},
      {4117, 1002, "Operator Enabled"},
      {4118, 1003, "Update Panel Time"},
      {4121, 1553, "Lock Door"},
      {4128, 1554, "Unlock Door (steady)"},
      {4129, 1555, "Unlock Door (timed)"},
      {4130, 1556, "Enable Door"},
      {4131, 1557, "Disable Door"},
      {4137, 2185, "Add Panel User"},
      {4144, 2186, "Modify Panel User"},
      {4145, 2187, "Delete Panel User"},
      {4146, 2188, "Add Receiver Operator"},
      {4147, 2189, "Modify Receiver Operator"},
      {4148, 2190, "Delete Receiver Operator"},
      {4149, 2191, "Enable Receiver Operator"},
      {4150, 2192, "Disable Receiver Operator"},
      {4151, 2193, "Reset Receiver Settings"},
      {4152, 2194, "Add Polling Profile"},
      {4153, 2195, "Modify Polling Profile"},
      {4160, 2196, "Delete Polling Profile"},
      {4161, 2197, "Update Account Polling Status"},
      {4162, 2198, "Modify Account settings"},
      {4163, 2199, "Delete Account"},
      {4164, 2200, "Purge Account"},
      {4165, 2201, "Restore Account"},
      {4166, 2202, "Backup Account"},
      {4167, 2235, "Disarm Delay"},
      {5, 396, "Account Supervision Restored"},
      {6, 395, "Account Supervision Lost"},
      {16, 1824, "Module supervision restored"},
      {17, 1823, "Module supervision lost"},
      {4097, 397, "Account Registered"},
      {4099, 398, "Account Deleted"},
      {4100, 399, "Account Restored"},
      {4132, 1849, "Module Deleted"},
      {4133, 1850, "Module Restored"},
      {4134, 1848, "Module Registered"},
      {4135, 1827, "Alarm with Video Verification"},
      {4136, 2141, "Account Imported"}
};

// The two remote events are joined from two translated texts, so with the English ones 4119 reads
// "Remote Operator login". An ID that is neither special nor in the table gives an empty string,
// and the event's row then shows no name.
QString ReceiverEventName(int32_t ID) {
  if (ID == 4119) return foundation::TranslateQ(1469, "Remote") + " " + foundation::TranslateQ(387, "Operator login");
  if (ID == 4120) return foundation::TranslateQ(1469, "Remote") + " " + foundation::TranslateQ(388, "Operator logout");
  for (const TEventName& n : kEventNames)
    if (n.ID == ID) return foundation::TranslateQ(n.TextID, n.English);
  return {};
}

// The editable unit list and the unit names shown.
QString UnitName(receiver::TTimeUnit Unit) { return QString::fromStdString(receiver::TimeUnitText(Unit)); }

// Operator levels in the editor's order (Guests, Low, Medium, High, Administrators).
constexpr receiver::TOperatorGroup kLevelOrder[] = {receiver::ogGuest, receiver::ogLow, receiver::ogMedium,
                                                    receiver::ogHigh, receiver::ogAdmin};
// The level combo is filled with these texts, and the commit code finds the chosen level again by
// comparing them, so no two levels may share one text.
QString GroupName(receiver::TOperatorGroup Group) { return QString::fromStdString(receiver::OperatorGroupText(Group)); }

// A value other than the three levels reads as None. The account page's combo loops from
// pgLowSecurity to pgHighSecurity and asks this function for each text, so None can be shown in a
// cell but is not meant to be picked, and the level values need to be consecutive.
QString PanelLevelName(int Level) {
  switch (Level) {
    case receiver::pgLowSecurity: return foundation::TranslateQ(1187, "Low Security");
    case receiver::pgMediumSecurity: return foundation::TranslateQ(1188, "Medium Security");
    case receiver::pgHighSecurity: return foundation::TranslateQ(1189, "High Security");
    default: return foundation::TranslateQ(458, "None");
  }
}

// An ID that is not in PanelLanguages reads as None, so an account with such a language still gets
// a readable cell.
QString LanguageName(int32_t LanguageID) {
  for (const TPanelLanguage& l : PanelLanguages())
    if (l.LanguageID == LanguageID) return foundation::TranslateQ(l.TextID, l.English);
  return foundation::TranslateQ(458, "None");
}

// ObjectData is an untyped pointer and the cast cannot check it, so T must be the record type that
// was stored in this tree. A null node, or a row whose pointer has been cleared, gives null, and
// the tree callbacks take that as nothing to show or edit.
template <class T>
T* RowObject(TVirtualNode* Node) {
  return Node ? static_cast<T*>(Node->ObjectData) : nullptr;
}

// Common setup for all five trees; the caller installs the callbacks afterwards. The column
// numbers used in those callbacks are positions in Columns, so inserting or moving a caption means
// renumbering that tree's callbacks too.
TVirtualStringTree* MakeTree(QWidget* Parent, const std::vector<std::pair<QString, int>>& Columns, int NodeHeight) {
  auto* tree = new TVirtualStringTree(Parent);
  controls::SetupVirtualStringTree(tree);
  for (const auto& [caption, width] : Columns) tree->Header()->AddColumn(caption, width);
  auto* o = tree->TreeOptions();
  // The flags are added to those already set by SetupVirtualStringTree; assigning them on their
  // own would drop the common options.
  o->SetMiscOptions(o->MiscOptions() + controls::TVTMiscOption::toEditable + controls::TVTMiscOption::toUseInternalObjects +
                    controls::TVTMiscOption::toGridExtensions);
  // Extended focus lets a column other than the main one hold the focus. The OnFocusChanged
  // handlers depend on it to open the editor of the very cell that was entered.
  o->SetSelectionOptions(o->SelectionOptions() + controls::TVTSelectionOption::toExtendedFocus);
  tree->SetDefaultNodeHeight(NodeHeight);
  return tree;
}

// Adds a row at root level, which is why RootNodeCount gives the number of records in
// UpdateCaptions. The row keeps the bare pointer and copies nothing, so the record must outlive
// the row, or the pointer must be cleared first as the delete methods do.
TVirtualNode* AddRow(TVirtualStringTree* Tree, void* Object) {
  TVirtualNode* node = Tree->AddChild(nullptr);
  node->ObjectData = Object;
  return node;
}

// Walks the whole tree and collects the records of the selected rows in row order. It is called
// when a level is committed, so that Lists receives the selection along with the edited record;
// with no row selected the vector is empty.
template <class T>
std::vector<T*> SelectedObjects(TVirtualStringTree* Tree) {
  std::vector<T*> result;
  for (TVirtualNode* n = Tree->GetFirst(); n; n = Tree->GetNext(n))
    if (Tree->Selected(n)) result.push_back(RowObject<T>(n));
  return result;
}

// Gives one asterisk per byte, so "1234" becomes "****" and an empty secret leaves the cell empty.
std::string MaskedText(const std::string& Secret) { return std::string(Secret.size(), '*'); }

// A click on a sortable header: that column, the direction reversed (a new column starts
// ascending when AscendingOnNewColumn).
void SortByHeader(TVirtualStringTree* Tree, int Column, bool AscendingOnNewColumn) {
  auto* header = Tree->Header();
  // Flips the direction last stored in the header, whichever column it was stored for. After
  // column 0 ascending, a click on column 1 therefore sorts descending, unless the next check sets
  // it back.
  auto direction = header->SortDirection() == controls::TSortDirection::sdAscending
                       ? controls::TSortDirection::sdDescending
                       : controls::TSortDirection::sdAscending;
  if (AscendingOnNewColumn && header->SortColumn() != Column) direction = controls::TSortDirection::sdAscending;
  // Column and direction are kept in the header because the next click compares against them.
  header->SetSortColumn(Column);
  header->SetSortDirection(direction);
  Tree->SortTree(Column, direction);
}

}  // namespace

// The dialog becomes the Qt parent and so deletes this object with itself. Lists knows nothing of
// the widgets: it gets its messages, its questions and two values from other pages through the
// four callbacks set here. The trees stay empty until Fill runs.
TSettingsListPages::TSettingsListPages(TfrmSettings& Dialog) : QObject(&Dialog), Lists(Dialog.DM()), FDialog(Dialog) {
  // Of looks the object up by this name. Changing it here alone would make every call of Of build
  // another set of pages in the same dialog.
  setObjectName("SettingsListPages");
  // Type travels as a plain int and is cast back here, so a caller must pass the value of a
  // TMsgDlgType, as Validate does.
  Lists.Message = [this](const std::string& Text, int Type) {
    foundation::AppMessageDlg(&FDialog, Text, foundation::TranslateConst(113, "HRVS-7"),
                              static_cast<foundation::TMsgDlgType>(Type), {foundation::TMsgDlgBtn::mbOK},
                              {foundation::TranslateConst(33, "Ok")});
  };
  // Returns true for mrYes alone; No, or any other result of the box, counts as a refusal.
  Lists.Confirm = [this](const std::string& Question) {
    return foundation::AppMessageDlg(&FDialog, Question, foundation::TranslateConst(113, "HRVS-7"),
                                     foundation::TMsgDlgType::mtConfirmation,
                                     {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo},
                                     {foundation::TranslateConst(21, "Yes"), foundation::TranslateConst(22, "No")}) ==
           foundation::mrYes;
  };
  // This and the next callback read the widgets at the moment Lists calls them, so Lists sees the
  // port text and the SMS check box as they stand in the dialog then, not as they were when the
  // pages were built.
  Lists.InputIPPortText = [this] { return PageStd(FDialog.edtInputIPPort->text()); };
  Lists.SMSReportingEnabled = [this] { return FDialog.cbxGPRSEnabled->isChecked(); };
  BuildEventsPage(Dialog.Page(spEvents));
  BuildProfilesPage(Dialog.Page(spProfiles));
  BuildOperatorsPage(Dialog.Page(spOperators));
  BuildAccountsPage(Dialog.Page(spAccounts));
}

// Creates the pages on first use, so it does not matter which hook comes first, and later calls
// get the same object. The object made with new has an owner: its constructor makes it a child of
// Dialog, which is also what lets the search among direct children find it.
TSettingsListPages& TSettingsListPages::Of(TfrmSettings& Dialog) {
  if (auto* pages = Dialog.findChild<TSettingsListPages*>("SettingsListPages", Qt::FindDirectChildrenOnly)) return *pages;
  return *new TSettingsListPages(Dialog);
}

// ---- Events page -----------------------------------------------------------------------------

void TSettingsListPages::SetupEventTree(TVirtualStringTree* Tree) {
  // Both event trees use these handlers. Column 1 gets no text, since its check box carries the
  // state.
  Tree->OnGetText = [](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    const TReceiverEvent* e = RowObject<TReceiverEvent>(Node);
    if (!e) return;
    if (Column == 0) Text = ReceiverEventName(e->ID);
    if (Column == 2) Text = QString::fromStdString(e->ReportCID());
  };
  // A fixed event is refused in both columns, although OnGetExEditor still gives it a check box so
  // that its state can be seen.
  Tree->OnEditing = [](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    const TReceiverEvent* e = RowObject<TReceiverEvent>(Node);
    Allowed = e && e->Editable && (Column == 1 || Column == 2);
  };
  // Opens the editor as soon as an editable cell gets the focus, without a second click.
  // FInitializing holds this back while Fill rebuilds and sorts the rows.
  Tree->OnFocusChanged = [this, Tree](QObject*, TVirtualNode* Node, int Column) {
    if (!FInitializing && Node && Tree->CanEdit(Node, Column)) Tree->EditNode(Node, Column);
  };
  controls::TExEditors* ed = Tree->ExEditors();
  // Kind is set to vt_None first, so each path that picks nothing leaves the cell without an
  // editor. The check box is chosen without asking for Editable, while the code column gets a text
  // field for editable events only.
  ed->OnGetExEditor = [](QObject*, TVirtualNode* Node, int Column, TvtEditorType& Kind, int, controls::TvtEditorPaintSetup* Setup,
                         bool&) {
    const TReceiverEvent* e = RowObject<TReceiverEvent>(Node);
    Kind = TvtEditorType::vt_None;
    if (!e) return;
    if (Column == 1) {
      Kind = TvtEditorType::vc_CheckBox;
      Setup->HorzAlignment = controls::TAlignment::taCenter;
      Setup->SetChecked(e->Reported());
    } else if (Column == 2 && e->Editable) {
      Kind = TvtEditorType::Rz_Edit;
    }
  };
  ed->OnExEditorPrepare = [](QObject*, TVirtualNode*, int Column, QWidget* Editor, int, bool) {
    // A code has at most three characters. Together with the key filter below, typing 1A2F leaves
    // 1A2.
    if (auto* edit = qobject_cast<QLineEdit*>(Editor); edit && Column == 2) edit->setMaxLength(3);
  };
  ed->OnExEditorKeyPress = [](QObject*, TVirtualNode*, int Column, QWidget*, int, QChar& Key, bool& Cancel) {
    if (Column != 2) return;
    const ushort c = Key.unicode();
    // Cancel drops the key. Backspace has to pass or a code could not be corrected; besides it,
    // the digits and the capitals A to F get through.
    Cancel = !(c == '\b' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  };
  // For the check box the new state is read from the widget and Text is ignored. The cast relies
  // on OnGetExEditor giving column 1 a vc_CheckBox and nothing else, so the two must change
  // together.
  ed->OnExEditorNewText = [this](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, const QString& Text) {
    TReceiverEvent* e = RowObject<TReceiverEvent>(Node);
    if (!e) return;
    if (Column == 1)
      Lists.SetEventReported(*e, static_cast<controls::TVCCheckBox*>(Editor)->Checked());
    else if (Column == 2)
      Lists.SetEventCode(*e, PageStd(Text));
  };
}

// The receiver tree and the account tree have the same columns and handlers. Which of them an
// event lands in is decided in Fill by its category.
void TSettingsListPages::BuildEventsPage(QWidget* Page) {
  auto* layout = new QVBoxLayout(Page);
  auto* account = new QHBoxLayout;
  account->addWidget(new QLabel(foundation::TranslateQ(48, "Account #:"), Page));
  edtAccountNo = new QLineEdit(Page);
  edtAccountNo->setObjectName("edtAccountNo");
  edtAccountNo->setMaxLength(4);
  // Accepts zero to four hexadecimal digits, so an empty field is valid as well.
  edtAccountNo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), edtAccountNo));
  // Qt sends textEdited for input by the user but not for setText. Rewriting the text in capitals
  // here therefore does not call the handler again, and the setText in Fill does not write back to
  // Lists.
  connect(edtAccountNo, &QLineEdit::textEdited, this, [this](const QString& Text) {
    // setText moves the cursor to the end, so its position is saved and restored. Typing c between
    // A and 1 gives AC1 with the cursor still behind the C; without this the next digit would land
    // at the end.
    const int at = edtAccountNo->cursorPosition();
    edtAccountNo->setText(Text.toUpper());
    edtAccountNo->setCursorPosition(at);
    Lists.MonitoringAccountNo = PageStd(edtAccountNo->text());
  });
  account->addWidget(edtAccountNo);
  account->addStretch();
  layout->addLayout(account);
  const std::vector<std::pair<QString, int>> columns = {
      {foundation::TranslateQ(302, "Event"), 320}, {foundation::TranslateQ(303, "Reportable"), 90}, {"Event Code", 90}};
  layout->addWidget(new QLabel(foundation::TranslateQ(287, "Receiver Events"), Page));
  VSTEvents = MakeTree(Page, columns, 21);
  VSTEvents->setObjectName("VSTEvents");
  layout->addWidget(VSTEvents, 3);
  layout->addWidget(new QLabel(foundation::TranslateQ(286, "Account Events"), Page));
  VSTAccountEvents = MakeTree(Page, columns, 21);
  VSTAccountEvents->setObjectName("VSTAccountEvents");
  layout->addWidget(VSTAccountEvents, 2);
  SetupEventTree(VSTEvents);
  SetupEventTree(VSTAccountEvents);
}

// ---- Profiles page ---------------------------------------------------------------------------

void TSettingsListPages::BuildProfilesPage(QWidget* Page) {
  auto* layout = new QVBoxLayout(Page);
  layout->addWidget(new QLabel(foundation::TranslateQ(201, "Security Profiles"), Page));
  // The rule worked through: a polling time of 60 seconds calls for a supervision time above 60 +
  // 3 x 20 = 120 seconds.
  layout->addWidget(new QLabel(foundation::TranslateQ(360, "Polling Time + (3 x 20 sec) < Supervision Time"), Page));
  // Columns 2, 4, 5 and 6 hold a number with a time unit and get two editors each. Columns 3, 4, 6
  // and 7 are the advanced ones that SetAdvanced hides and shows.
  VSTSecurityProfiles = MakeTree(Page,
                                 {{foundation::TranslateQ(51, "ID"), 40},
                                  {foundation::TranslateQ(233, "Name"), 150},
                                  {foundation::TranslateQ(234, "Module Polling Time"), 170},
                                  {foundation::TranslateQ(235, "Polling Retries"), 100},
                                  {foundation::TranslateQ(236, "Polling Retry Delay"), 170},
                                  {foundation::TranslateQ(237, "Supervision Time"), 170},
                                  {foundation::TranslateQ(238, "Event Retry Delay"), 170},
                                  {foundation::TranslateQ(239, "Event Retries"), 100},
                                  {foundation::TranslateQ(240, "Accounts with this profile"), 160}},
                                 21);
  VSTSecurityProfiles->setObjectName("VSTSecurityProfiles");
  layout->addWidget(VSTSecurityProfiles, 1);
  // Starts hidden, and ShowSupervisionWarning puts in the full sentence before the label is seen.
  lWarning = new QLabel(foundation::TranslateQ(292, "Warning"), Page);
  lWarning->setObjectName("lWarning");
  lWarning->setStyleSheet("color: red");
  lWarning->hide();
  layout->addWidget(lWarning);
  layout->addWidget(new QLabel(foundation::TranslateQ(234, "Module Polling Time"), Page));
  layout->addWidget(new QLabel(
      foundation::TranslateQ(361, "The reporting device polls the receiver (HRVS-7) at intervals defined by the Module Polling Time.") +
          "\n" +
          foundation::TranslateQ(362, "If the receiver does not acknowledge, the reporting device will attempt to retry (3 times at "
                        "intervals of 20 seconds).") +
          "\n" + foundation::TranslateQ(288, "In advanced mode, the number of retries and retry delay can be modified."),
      Page));
  layout->addWidget(new QLabel(foundation::TranslateQ(289, "Receiver Supervision Time"), Page));
  layout->addWidget(new QLabel(foundation::TranslateQ(290, "If the receiver does not receive any polling within the Receiver "
                                             "Supervision Time, the receiver can report a supervision loss."),
                               Page));
  lblShowAdvanced = new QPushButton(foundation::TranslateQ(291, "Show Advanced"), Page);
  lblShowAdvanced->setObjectName("lblShowAdvanced");
  lblShowAdvanced->setFlat(true);
  // Edits are ended before the columns change, so no editor stays open over a column that is about
  // to be hidden.
  connect(lblShowAdvanced, &QPushButton::clicked, this, [this] {
    EndEdits();
    SetAdvanced(!FAdvanced);
  });
  layout->addWidget(lblShowAdvanced, 0, Qt::AlignLeft);
  // One menu serves all rows. It is emptied and refilled on each right-click because its entries
  // act on the clicked row.
  popupMenuVSTSecurityProfile = new QMenu(Page);

  TVirtualStringTree* tree = VSTSecurityProfiles;
  tree->ScrollingPanel()->SetPanelVisible(true);
  tree->OnPanelClick = [this](QObject*) { AddProfileRow(); };
  tree->OnGetText = [](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    const THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
    if (!p) return;
    // Number and unit are joined for display only; the two editors of such a cell get them
    // separately from OnExEditorGetText.
    auto timed = [](uint32_t Value, receiver::TTimeUnit Unit) { return QString::number(Value) + " " + UnitName(Unit); };
    switch (Column) {
      // Pads to two digits: ID 7 reads 07 and ID 12 stays 12.
      case 0: Text = QString::number(p->ProfileID()).rightJustified(2, '0'); break;
      case 1: Text = QString::fromStdString(p->ProfileName()); break;
      case 2: Text = timed(p->PollingInterval(), p->PollingTimeUnit()); break;
      case 3: Text = QString::number(p->PollingRetries()); break;
      case 4: Text = timed(p->PollingRetryTimeOut(), p->PollingRetryTimeUnit()); break;
      case 5: Text = timed(p->SupervisionTimeOut(), p->SupervisionTimeUnit()); break;
      case 6: Text = timed(p->EventTimeOut(), p->EventTimeoutUnit()); break;
      case 7: Text = QString::number(p->EventRetries()); break;
      case 8: Text = QString::number(p->AccountsCount); break;
      default: break;
    }
  };
  tree->OnPaintText = [tree](QObject*, QPainter& Canvas, TVirtualNode* Node, int Column, controls::TVSTTextType) {
    const THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
    // Only the supervision time turns red, not the whole row. Highlighted is a flag of the record
    // that this page reads but does not set.
    if (p && Column == 5 && p->Highlighted) Canvas.setPen(Qt::red);
    (void)tree;
  };
  tree->OnCompareNodes = [](QObject*, TVirtualNode* A, TVirtualNode* B, int Column, int& Result) {
    const THVXReceiverProfile* a = RowObject<THVXReceiverProfile>(A);
    const THVXReceiverProfile* b = RowObject<THVXReceiverProfile>(B);
    if (!a || !b) return;
    // Sorting by column 1 compares names; any other column falls back to the ID, which is turned
    // into text so that both cases use the same comparison.
    Result = Column == 1 ? NaturalCompareText(a->ProfileName(), b->ProfileName())
                         : NaturalCompareText(std::to_string(a->ProfileID()), std::to_string(b->ProfileID()));
  };
  // Sorting is limited to ID and name, and it is held back while the search box of that column is
  // showing, so a click there does not reorder the rows. Passing false means that a newly clicked
  // column takes the reverse of the last direction.
  tree->OnHeaderClick = [tree](QObject*, const controls::TVTHeaderHitInfo& Hit) {
    if (Hit.Button == Qt::LeftButton && (Hit.Column == 0 || Hit.Column == 1) &&
        !tree->ColumnSearch()->SearchBoxShowing(Hit.Column))
      SortByHeader(tree, Hit.Column, false);
  };
  // Whether a cell may be edited depends on the profile's ID as well as the column. OnGetExEditor
  // asks the same function, so a refused cell gets no editor either.
  tree->OnEditing = [](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    const THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
    Allowed = p && ProfileCellEditable(p->ProfileID(), Column);
  };
  tree->OnFocusChanged = [this, tree](QObject*, TVirtualNode* Node, int Column) {
    if (!FInitializing && Node && tree->CanEdit(Node, Column)) tree->EditNode(Node, Column);
  };
  // Any open edit is ended before the menu appears, since the menu's actions may reset or delete
  // the row being edited. The selection is then narrowed to the clicked row, so the row marked on
  // screen is the one the menu acts on.
  tree->OnRightClick = [this, tree](QObject*, int16_t X, int16_t Y, const controls::THitInfo& Hit) {
    THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Hit.HitNode);
    if (!p) return;
    tree->EndEditNode();
    tree->ClearSelection();
    tree->SetSelected(Hit.HitNode, true);
    tree->SetFocusedNode(Hit.HitNode);
    popupMenuVSTSecurityProfile->clear();
    // popup returns at once and the action fires later, when Hit may no longer exist. The actions
    // therefore capture a copy of the node pointer.
    TVirtualNode* node = Hit.HitNode;
    QAction* reset = popupMenuVSTSecurityProfile->addAction(foundation::TranslateQ(293, "Reset to Default"), this,
                                                            [this, node] { ResetProfileRow(node); });
    // Reset and delete exclude each other: an ID up to kLastBuiltInProfile can be reset but not
    // deleted, and a higher one can be deleted but not reset.
    reset->setEnabled(p->ProfileID() <= receiver::kLastBuiltInProfile);
    QAction* remove = popupMenuVSTSecurityProfile->addAction(foundation::TranslateQ(1465, "Delete Security Profile"), this,
                                                             [this, node] { DeleteProfileRow(node); });
    remove->setEnabled(p->ProfileID() > receiver::kLastBuiltInProfile);
    popupMenuVSTSecurityProfile->popup(tree->viewport()->mapToGlobal(QPoint(X, Y)));
  };
  controls::TExEditors* ed = tree->ExEditors();
  // In the two-part columns editor 0 takes the number and editor 1 the unit. The Ref argument of
  // the callbacks below tells them apart.
  ed->OnGetExEditorCount = [](QObject*, TVirtualNode*, int Column, unsigned& Count) {
    Count = Column == 2 || Column == 4 || Column == 5 || Column == 6 ? 2 : 1;
  };
  ed->OnGetExEditor = [](QObject*, TVirtualNode* Node, int Column, TvtEditorType& Kind, int Ref,
                         controls::TvtEditorPaintSetup*, bool&) {
    const THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
    Kind = TvtEditorType::vt_None;
    if (!p || !ProfileCellEditable(p->ProfileID(), Column)) return;
    if (Column == 1) Kind = TvtEditorType::Rz_Edit;
    if (Column == 3 || Column == 7) Kind = TvtEditorType::Rz_NumericEdit;
    if (Column == 2 || Column == 4 || Column == 5 || Column == 6)
      Kind = Ref == 0 ? TvtEditorType::Rz_NumericEdit : TvtEditorType::Rz_ComboBox;
  };
  // Splits the cell between the two editors: the unit combo takes the right-hand 100 and the
  // number the rest. In a column 170 wide the number gets margin 0 and width 70, the combo margin
  // 70 and width 100. These columns must stay wider than 100 to leave room for the number.
  ed->OnGetExEditorSizing = [](QObject*, TVirtualNode*, int Column, TvtEditorType, int ColWidth, int, int Ref,
                               int& Margin, int&, int&, int& Width) {
    if (Column != 2 && Column != 4 && Column != 5 && Column != 6) return;
    Margin = Ref == 0 ? 0 : ColWidth - 100;
    Width = Ref == 0 ? ColWidth - 100 : 100;
  };
  // Gives each of the two editors its own half of the value. Columns with a single editor leave
  // through the default case, and Text stays as the tree passed it.
  ed->OnExEditorGetText = [](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int Ref, QString& Text) {
    const THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
    if (!p || !Editor) return;
    uint32_t value = 0;
    receiver::TTimeUnit unit = receiver::tuSecond;
    switch (Column) {
      case 2: value = p->PollingInterval(), unit = p->PollingTimeUnit(); break;
      case 4: value = p->PollingRetryTimeOut(), unit = p->PollingRetryTimeUnit(); break;
      case 5: value = p->SupervisionTimeOut(), unit = p->SupervisionTimeUnit(); break;
      case 6: value = p->EventTimeOut(), unit = p->EventTimeoutUnit(); break;
      default: return;
    }
    Text = Ref == 0 ? QString::number(value) : UnitName(unit);
  };
  // The units are the same for every row, so a combo that already has entries is left alone. No
  // entry is marked as current here, because OnExEditorGetText supplies the unit's text. The names
  // must be ones that TextToTimeUnit can turn back on commit.
  ed->OnExEditorPrepare = [](QObject*, TVirtualNode*, int, QWidget* Editor, int, bool) {
    if (auto* combo = qobject_cast<QComboBox*>(Editor); combo && combo->count() == 0)
      for (receiver::TTimeUnit u : {receiver::tuSecond, receiver::tuMinute, receiver::tuHour})
        controls::ComboAddItem(combo, UnitName(u), false);
  };
  // Filters the number editors only. The name and the unit combos take any key; a number takes
  // digits and backspace, so neither a sign nor a decimal point can be typed.
  ed->OnExEditorKeyPress = [](QObject*, TVirtualNode*, int Column, QWidget*, int Ref, QChar& Key, bool& Cancel) {
    if (Column == 1 || Ref != 0) return;
    Cancel = !(Key.unicode() == '\b' || Key.isDigit());
  };
  // Ref is 1 only for the unit combos. Everything else, the name and the plain counts included,
  // goes to CommitProfileText, which tells the fields apart by column number.
  ed->OnExEditorNewText = [this](QObject*, TVirtualNode* Node, int Column, QWidget*, int Ref, const QString& Text) {
    THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
    if (!p) return;
    if (Ref == 1)
      Lists.CommitProfileUnit(*p, Column, receiver::TextToTimeUnit(PageStd(Text)));
    else
      Lists.CommitProfileText(*p, Column, PageStd(Text));
    // A commit can touch more than the edited cell, as the warning speaks of an adjusted
    // supervision time. So the label is brought up to date and the whole tree is repainted after
    // each one.
    ShowSupervisionWarning();
    VSTSecurityProfiles->viewport()->update();
  };
}

// The flag is read afresh after each commit, so the label disappears again once Lists no longer
// reports an adjustment.
void TSettingsListPages::ShowSupervisionWarning() {
  lWarning->setText(foundation::TranslateQ(1437, "* Auto-adjusted Supervision Time to its minimum required value."));
  lWarning->setVisible(Lists.SupervisionWarning);
}

// Switches columns 3, 4, 6 and 7; the basic view keeps ID, name, polling time, supervision time
// and the account count. The button names what the next click will do, so it reads "Hide Advanced"
// while the columns are visible.
void TSettingsListPages::SetAdvanced(bool Value) {
  FAdvanced = Value;
  lblShowAdvanced->setText(Value ? foundation::TranslateQ(378, "Hide Advanced") : foundation::TranslateQ(291, "Show Advanced"));
  for (int c : {3, 4, 6, 7}) {
    auto* column = VSTSecurityProfiles->Header()->Column(c);
    // The options are read, changed by one flag and written back, so the column's other options
    // are kept.
    auto options = column->Options();
    column->SetOptions(Value ? options + controls::TVTColumnOption::coVisible : options - controls::TVTColumnOption::coVisible);
  }
}

// Lists creates the record first; a null result means there is no new profile, and the tree is
// left as it was. The sort by ID comes before the focus is set and puts the new row in its place
// even if the user had sorted by name.
void TSettingsListPages::AddProfileRow() {
  VSTSecurityProfiles->EndEditNode();
  THVXReceiverProfile* p = Lists.AddProfile();
  if (!p) return;
  TVirtualNode* node = AddRow(VSTSecurityProfiles, p);
  VSTSecurityProfiles->SortTree(0, controls::TSortDirection::sdAscending);
  VSTSecurityProfiles->ClearSelection();
  VSTSecurityProfiles->SetFocusedNode(node);
  VSTSecurityProfiles->SetSelected(node, true);
  UpdateCaptions();
}

// The reset changes the record behind the tree's back, so the tree has to be told to repaint.
void TSettingsListPages::ResetProfileRow(TVirtualNode* Node) {
  if (THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node)) Lists.ResetProfile(*p);
  VSTSecurityProfiles->viewport()->update();
}

// The row is cut off from its record before Lists deletes it, so a repaint or sort in between
// finds null rather than a pointer to a deleted record. If Lists declines, the pointer is put back
// and the row stays. Only after a successful delete does the node go and the count in the caption
// drop.
void TSettingsListPages::DeleteProfileRow(TVirtualNode* Node) {
  THVXReceiverProfile* p = RowObject<THVXReceiverProfile>(Node);
  if (!p) return;
  // Copied out beforehand, because p must not be read once the delete has succeeded.
  const int32_t id = p->ProfileID();
  Node->ObjectData = nullptr;
  if (!Lists.DeleteProfile(id)) {
    Node->ObjectData = p;
    return;
  }
  VSTSecurityProfiles->DeleteNode(Node);
  UpdateCaptions();
}

// ---- Operators page ---------------------------------------------------------------------------

void TSettingsListPages::BuildOperatorsPage(QWidget* Page) {
  auto* layout = new QVBoxLayout(Page);
  VSTOperators = MakeTree(Page,
                          {{foundation::TranslateQ(190, "Enabled"), 70},
                           {foundation::TranslateQ(219, "User Name"), 170},
                           {foundation::TranslateQ(1195, "Login Name"), 140},
                           {foundation::TranslateQ(1196, "Login Password"), 110},
                           {foundation::TranslateQ(1190, "Security Level"), 140},
                           {foundation::TranslateQ(979, "Email Address"), 200},
                           {"#", 40}},
                          21);
  VSTOperators->setObjectName("VSTOperators");
  layout->addWidget(VSTOperators);
  pmVSTOperators = new QMenu(Page);
  TVirtualStringTree* tree = VSTOperators;
  tree->ScrollingPanel()->SetPanelVisible(true);
  // The panel of this tree works as an add button; UpdateCaptions writes its text with the current
  // count.
  tree->OnPanelClick = [this](QObject*) { AddOperatorRow(); };
  tree->OnGetText = [](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    const THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
    if (!op) return;
    switch (Column) {
      case 1: Text = QString::fromStdString(op->FullName()); break;
      case 2: Text = QString::fromStdString(op->UserName()); break;
      // A fixed caption takes the place of the password, and the dialog for changing it opens from
      // the context menu.
      case 3: Text = foundation::TranslateQ(253, "Change..."); break;
      // Operator 0 is shown as administrator whatever group its record holds.
      case 4: Text = GroupName(op->OperatorID == 0 ? receiver::ogAdmin : op->Group()); break;
      case 5: Text = QString::fromStdString(op->EmailAddress()); break;
      // Numbers on screen start at 1, so OperatorID 0 reads 1 and 255 reads 256.
      case 6: Text = QString::number(op->OperatorID + 1); break;
      default: break;
    }
  };
  // The column is ignored and rows are always ordered by OperatorID. That agrees with the sort by
  // column 6 in Fill, which shows the same number plus one.
  tree->OnCompareNodes = [](QObject*, TVirtualNode* A, TVirtualNode* B, int, int& Result) {
    const THVXReceiverOperator* a = RowObject<THVXReceiverOperator>(A);
    const THVXReceiverOperator* b = RowObject<THVXReceiverOperator>(B);
    if (a && b) Result = a->OperatorID < b->OperatorID ? -1 : a->OperatorID > b->OperatorID ? 1 : 0;
  };
  // Besides ID and column, the answer depends on Lists.CanEdit for this operator, so two rows can
  // differ in the same column.
  tree->OnEditing = [this](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    const THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
    Allowed = op && OperatorCellEditable(Lists.CanEdit(*op), op->OperatorID, Column);
  };
  tree->OnFocusChanged = [this, tree](QObject*, TVirtualNode* Node, int Column) {
    if (!FInitializing && Node && tree->CanEdit(Node, Column)) tree->EditNode(Node, Column);
  };
  tree->OnRightClick = [this, tree](QObject*, int16_t X, int16_t Y, const controls::THitInfo& Hit) {
    THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Hit.HitNode);
    if (!op) return;
    tree->EndEditNode();
    tree->ClearSelection();
    tree->SetSelected(Hit.HitNode, true);
    tree->SetFocusedNode(Hit.HitNode);
    pmVSTOperators->clear();
    TVirtualNode* node = Hit.HitNode;
    // Operator 0 cannot be deleted: its menu entry is shown but disabled.
    pmVSTOperators->addAction(foundation::TranslateQ(1463, "Delete operator"), this, [this, node] { DeleteOperatorRow(node); })
        ->setEnabled(op->OperatorID != 0);
    // The view mode is a set of bits, to which ShowOperatorCredentials may add one more.
    pmVSTOperators->addAction(foundation::TranslateQ(1464, "Change password"), this, [this, node] {
      ShowOperatorCredentials(node, uc_ViewCurrentPassword | uc_ViewNewPassword);
    });
    pmVSTOperators->popup(tree->viewport()->mapToGlobal(QPoint(X, Y)));
  };
  controls::TExEditors* ed = tree->ExEditors();
  ed->OnGetExEditor = [this](QObject*, TVirtualNode* Node, int Column, TvtEditorType& Kind, int,
                             controls::TvtEditorPaintSetup* Setup, bool&) {
    const THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
    Kind = TvtEditorType::vt_None;
    if (!op) return;
    // The check box is set up before the edit test, so the enabled state can be seen even on rows
    // that may not be edited; OnEditing still decides about changes.
    if (Column == 0) {
      Kind = TvtEditorType::vc_CheckBox;
      Setup->HorzAlignment = controls::TAlignment::taCenter;
      Setup->SetChecked(op->Enabled());
      return;
    }
    // Past this point only columns 1, 2 and 4 get an editor. Password caption, email address and
    // number keep vt_None.
    if (!OperatorCellEditable(Lists.CanEdit(*op), op->OperatorID, Column)) return;
    if (Column == 1 || Column == 2) Kind = TvtEditorType::Rz_Edit;
    if (Column == 4) Kind = TvtEditorType::Rz_ComboBox;
  };
  // The login name is limited to kOperatorUserNameMax characters while it is typed. The level
  // combo is cleared and refilled each time, since the entry to mark depends on the operator of
  // this row.
  ed->OnExEditorPrepare = [](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, bool) {
    const THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
    if (auto* edit = qobject_cast<QLineEdit*>(Editor); edit && Column == 2) edit->setMaxLength(int(receiver::kOperatorUserNameMax));
    auto* combo = qobject_cast<QComboBox*>(Editor);
    if (!combo || !op || Column != 4) return;
    controls::ComboClear(combo);
    for (receiver::TOperatorGroup g : kLevelOrder) controls::ComboAddItem(combo, GroupName(g), g == op->Group());
  };
  ed->OnExEditorNewText = [this](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, const QString& Text) {
    THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
    if (!op) return;
    switch (Column) {
      case 0: Lists.CommitOperatorEnabled(*op, static_cast<controls::TVCCheckBox*>(Editor)->Checked()); break;
      case 1: Lists.CommitOperatorFullName(*op, PageStd(Text)); break;
      case 2: Lists.CommitOperatorLoginName(*op, PageStd(Text)); break;
      case 4:
        // The combo hands back the text shown, so the level is found by comparing it with the same
        // names that filled the list; a text matching none commits nothing. The selected operators
        // go along with the edited one.
        for (receiver::TOperatorGroup g : kLevelOrder)
          if (GroupName(g) == Text) Lists.CommitOperatorLevel(*op, g, SelectedObjects<THVXReceiverOperator>(VSTOperators));
        break;
      default: break;
    }
    // Repaints all rows, not just the edited one, because a level commit is given the whole
    // selection.
    VSTOperators->viewport()->update();
  };
}

// A null result from Lists means there is no new operator, and no row is added. The focused column
// is set before the node, so that the focus arrives on the full name cell, ready for typing.
// Unlike AddProfileRow, no sort follows.
void TSettingsListPages::AddOperatorRow() {
  VSTOperators->EndEditNode();
  VSTOperators->ClearSelection();
  THVXReceiverOperator* op = Lists.AddOperator();
  if (!op) return;
  TVirtualNode* node = AddRow(VSTOperators, op);
  VSTOperators->SetFocusedColumn(1);
  VSTOperators->SetFocusedNode(node);
  VSTOperators->SetSelected(node, true);
  UpdateCaptions();
}

// Uses the same order as DeleteProfileRow: detach the row, delete the record, then either restore
// the pointer or remove the node. It does not test for operator 0 itself but relies on the
// disabled menu entry and on Lists.
void TSettingsListPages::DeleteOperatorRow(TVirtualNode* Node) {
  THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
  if (!op) return;
  const int32_t id = op->OperatorID;
  Node->ObjectData = nullptr;
  if (!Lists.DeleteOperator(id)) {
    Node->ObjectData = op;
    return;
  }
  VSTOperators->DeleteNode(Node);
  UpdateCaptions();
}

// Does nothing when Lists does not allow this operator to be edited, although the menu entry stays
// enabled. exec blocks until the form closes and its result is not used.
void TSettingsListPages::ShowOperatorCredentials(TVirtualNode* Node, uint8_t ViewMode) {
  THVXReceiverOperator* op = RowObject<THVXReceiverOperator>(Node);
  if (!op || !Lists.CanEdit(*op)) return;
  // The secret question is added only when the operator being edited is the one currently logged
  // in.
  if (op->OperatorID == FDialog.DM().CurrentOperatorID()) ViewMode |= uc_ViewSecretQuestion;
  TfrmChangePassword credentials(&FDialog, FDialog.DM());
  credentials.Init(op, ViewMode, true);
  credentials.exec();
  // Cleared however the form was closed, so the mark does not outlast it.
  op->ChangingPassword = false;
  VSTOperators->viewport()->update();
}

// ---- Accounts page -----------------------------------------------------------------------------

void TSettingsListPages::BuildAccountsPage(QWidget* Page) {
  auto* layout = new QVBoxLayout(Page);
  // Columns 2 and 7 are check boxes, 3 and 9 are combos, and the remaining editable ones are text
  // fields.
  VstAccounts = MakeTree(Page,
                         {{"#", 50},
                          {foundation::TranslateQ(43, "Account #"), 80},
                          {foundation::TranslateQ(992, "Connect to Panel"), 110},
                          {foundation::TranslateQ(1190, "Security Level"), 120},
                          {foundation::TranslateQ(263, "IP Port"), 70},
                          {foundation::TranslateQ(1495, "IP/MDX Password"), 110},
                          {foundation::TranslateQ(1192, "User Code"), 90},
                          {foundation::TranslateQ(1477, "SMS Callback"), 90},
                          {foundation::TranslateQ(1478, "Phone #"), 110},
                          {foundation::TranslateQ(1517, "Alarm System Label"), 120},
                          {foundation::TranslateQ(1401, "Label"), 150}},
                         23);
  VstAccounts->setObjectName("VstAccounts");
  layout->addWidget(VstAccounts);
  TVirtualStringTree* tree = VstAccounts;
  // Columns 2 and 7 are left out because their state is drawn as a check box.
  tree->OnGetText = [](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Text) {
    const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(Node);
    if (!a) return;
    switch (Column) {
      case 0: Text = QString::number(a->AccountID()); break;
      // Shows the first four characters at most; substr returns a shorter number whole.
      case 1: Text = QString::fromStdString(a->AccountNoText().substr(0, 4)); break;
      case 3: Text = PanelLevelName(a->PanelSecurityLevel()); break;
      case 4: Text = QString::number(a->PanelIPPort()); break;
      case 5: Text = QString::fromStdString(MaskedText(a->PanelIPPassword())); break;
      case 6: Text = QString::fromStdString(MaskedText(a->PanelUserCode())); break;
      case 8: Text = QString::fromStdString(a->AccountLastPhoneNumber()); break;
      case 9: Text = LanguageName(a->LanguageID()); break;
      case 10: {
        const std::string& label = a->AccountLabel();
        // An empty label counts as blank, since all_of is true for an empty range, and so does one
        // made only of spaces and control characters. The cast matters for UTF-8: where char is
        // signed, bytes above 127 would be negative and pass as blank.
        const bool blank = std::all_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
        Text = blank ? QStringLiteral("N/A") : QString::fromStdString(label);
        break;
      }
      default: break;
    }
  };
  tree->OnCompareNodes = [tree](QObject*, TVirtualNode* A, TVirtualNode* B, int Column, int& Result) {
    const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(A);
    const THVXReceiverAccount* b = RowObject<THVXReceiverAccount>(B);
    if (!a || !b) return;
    // IDs are compared as numbers; as texts, 10 would come before 9.
    if (Column <= 0) {
      Result = a->AccountID() < b->AccountID() ? -1 : a->AccountID() > b->AccountID() ? 1 : 0;
      return;
    }
    // Compares what the cells show, ignoring case. The password and code columns are therefore
    // ordered by their asterisks and not by the real texts, and the check box columns, having no
    // text, compare as equal.
    Result = tree->Text(A, Column).compare(tree->Text(B, Column), Qt::CaseInsensitive);
  };
  // A negative column means that no column was hit. Passing true makes a newly clicked column
  // start ascending, unlike on the profiles page.
  tree->OnHeaderClick = [tree](QObject*, const controls::TVTHeaderHitInfo& Hit) {
    if (Hit.Button == Qt::LeftButton && Hit.Column >= 0) SortByHeader(tree, Hit.Column, true);
  };
  tree->OnEditing = [](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(Node);
    Allowed = a && AccountCellEditable(*a, Column);
  };
  tree->OnFocusChanged = [this, tree](QObject*, TVirtualNode* Node, int Column) {
    if (!FInitializing && Node && tree->CanEdit(Node, Column)) tree->EditNode(Node, Column);
  };
  controls::TExEditors* ed = tree->ExEditors();
  ed->OnGetExEditor = [](QObject*, TVirtualNode* Node, int Column, TvtEditorType& Kind, int,
                         controls::TvtEditorPaintSetup* Setup, bool&) {
    const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(Node);
    Kind = TvtEditorType::vt_None;
    if (!a) return;
    // Column 7 has a check box only for accounts that IsSMSCallbackModule accepts. For the others
    // it is shut out of the last branch as well, so the cell stays without an editor and does not
    // turn into a text field.
    if (Column == 2 || (Column == 7 && IsSMSCallbackModule(*a))) {
      Kind = TvtEditorType::vc_CheckBox;
      Setup->HorzAlignment = controls::TAlignment::taCenter;
      Setup->SetChecked(Column == 2 ? a->PanelControlEnabled() : a->UseCallBack());
    } else if (Column == 3 || Column == 9) {
      Kind = TvtEditorType::Rz_ComboBox;
    } else if (AccountCellEditable(*a, Column) && Column != 7) {
      Kind = TvtEditorType::Rz_Edit;
    }
  };
  ed->OnExEditorGetText = [](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, QString& Text) {
    const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(Node);
    if (!a || !Editor) return;
    // The editors start from the real texts; the cells show them masked.
    if (Column == 5) Text = QString::fromStdString(a->PanelIPPassword());
    if (Column == 6) Text = QString::fromStdString(a->PanelUserCode());
    // Uses the stored label and not the cell's "N/A", so that opening and leaving the editor of a
    // blank label does not store that text.
    if (Column == 10) Text = QString::fromStdString(a->AccountLabel());
  };
  ed->OnExEditorPrepare = [](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, bool) {
    const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(Node);
    // The editor holds the real password or code, so its echo mode has to hide what the cell hides
    // with asterisks.
    if (auto* edit = qobject_cast<QLineEdit*>(Editor); edit && (Column == 5 || Column == 6))
      edit->setEchoMode(QLineEdit::Password);
    auto* combo = qobject_cast<QComboBox*>(Editor);
    if (!combo || !a) return;
    // Emptied each time, because the entry to mark differs from account to account.
    controls::ComboClear(combo);
    if (Column == 3)
      for (int level = receiver::pgLowSecurity; level <= receiver::pgHighSecurity; ++level)
        controls::ComboAddItem(combo, PanelLevelName(level), level == a->PanelSecurityLevel());
    if (Column == 9)
      for (const TPanelLanguage& l : PanelLanguages())
        controls::ComboAddItem(combo, foundation::TranslateQ(l.TextID, l.English), l.LanguageID == a->LanguageID());
  };
  ed->OnExEditorNewText = [this](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, const QString& Text) {
    THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(Node);
    if (!a) return;
    switch (Column) {
      case 2: Lists.CommitAccountControl(*a, static_cast<controls::TVCCheckBox*>(Editor)->Checked()); break;
      case 7: Lists.CommitAccountCallBack(*a, static_cast<controls::TVCCheckBox*>(Editor)->Checked()); break;
      case 3:
        // The level is found again by its shown text, the same one the combo was filled with, and
        // committed together with the selected accounts.
        for (int level = receiver::pgLowSecurity; level <= receiver::pgHighSecurity; ++level)
          if (PanelLevelName(level) == Text)
            Lists.CommitAccountLevel(*a, static_cast<receiver::TPanelSecurityGroup>(level),
                                     SelectedObjects<THVXReceiverAccount>(VstAccounts));
        break;
      case 4: Lists.CommitAccountPort(*a, PageStd(Text)); break;
      case 9:
        // The loop does not stop at a match, so each language needs a shown name of its own.
        for (const TPanelLanguage& l : PanelLanguages())
          if (foundation::TranslateQ(l.TextID, l.English) == Text) Lists.CommitAccountLanguage(*a, l.LanguageID);
        break;
      // The remaining text columns share one method, which picks the field by column number.
      default: Lists.CommitAccountText(*a, Column, PageStd(Text)); break;
    }
    VstAccounts->viewport()->update();
  };
}

// ---- Fill, checks, captions ------------------------------------------------------------------

void TSettingsListPages::UpdateCaptions() {
  // The counts are taken from the rows, so this has to run after a row is added or removed; five
  // profiles read "(5/32)...". The limits 32 and 256 are only caption text here, and whether
  // another record can be added is up to Lists.
  VSTSecurityProfiles->ScrollingPanel()->SetPanelCaption(foundation::TranslateQ(254, "Add item") + " (" +
                                                         QString::number(VSTSecurityProfiles->RootNodeCount()) + "/32)...");
  VSTOperators->ScrollingPanel()->SetPanelCaption(foundation::TranslateQ(1418, "Add operator") + " (" +
                                                  QString::number(VSTOperators->RootNodeCount()) + "/256)...");
}

// Loads the records into Lists and then rebuilds every tree from them. FInitializing is set for
// the whole method, so focus changes caused by clearing, adding or sorting rows open no editors.
void TSettingsListPages::Fill() {
  FInitializing = true;
  Lists.Fill();
  edtAccountNo->setText(QString::fromStdString(Lists.MonitoringAccountNo));
  // BeginUpdate holds back repainting while the rows are replaced. Each call needs the matching
  // EndUpdate in the loop below, so the two lists of trees must stay the same.
  for (TVirtualStringTree* tree : {VSTEvents, VSTAccountEvents, VSTSecurityProfiles, VSTOperators, VstAccounts}) {
    tree->BeginUpdate();
    tree->Clear();
  }
  for (int i = 0; i < Lists.ReceiverEvents.Count(); ++i) {
    TReceiverEvent* e = Lists.ReceiverEvents.GetItem(i);
    // Events that are not visible get no row but stay in Lists. Of the others, the account
    // category goes to the account tree and everything else to the receiver tree.
    if (!e->Visible) continue;
    AddRow(e->Category == receiver::ecAccount ? VSTAccountEvents : VSTEvents, e);
  }
  for (int i = 0; i < Lists.Profiles.Count(); ++i) AddRow(VSTSecurityProfiles, Lists.Profiles.GetItem(i));
  for (int i = 0; i < Lists.Operators.Count(); ++i) AddRow(VSTOperators, Lists.Operators.GetItem(i));
  // Only accounts that AccountListed accepts get a row, so row positions need not match the
  // indexes in Lists.Accounts.
  for (int i = 0; i < Lists.Accounts.Count(); ++i)
    if (AccountListed(*Lists.Accounts.GetItem(i))) AddRow(VstAccounts, Lists.Accounts.GetItem(i));
  for (TVirtualStringTree* tree : {VSTEvents, VSTAccountEvents, VSTSecurityProfiles, VSTOperators, VstAccounts})
    tree->EndUpdate();
  VSTSecurityProfiles->SortTree(0, controls::TSortDirection::sdAscending);
  VSTOperators->SortTree(6, controls::TSortDirection::sdAscending);
  VstAccounts->SortTree(0, controls::TSortDirection::sdAscending);
  // Every fill starts again in the basic view with no warning shown.
  SetAdvanced(false);
  lWarning->hide();
  UpdateCaptions();
  FInitializing = false;
}

// EndEditNode finishes an edit and does not cancel it, so text still in an editor reaches Lists
// through OnExEditorNewText. This has to run before Lists is checked, asked for changes or
// applied, or the last typed value would be missing.
void TSettingsListPages::EndEdits() {
  for (TVirtualStringTree* tree : {VSTEvents, VSTAccountEvents, VSTSecurityProfiles, VSTOperators, VstAccounts})
    tree->EndEditNode();
}

// Profiles are checked before operators, and the first problem ends the check: its page is shown,
// the user gets a message and the result is false. Operators are looked at only when no profile is
// invalid.
bool TSettingsListPages::Validate() {
  if (THVXReceiverProfile* invalid = Lists.FirstInvalidProfile()) {
    // A nonzero result marks the polling time as the wrong value. If it is zero, the profile was
    // rejected for something else, and the polling retry delay is pointed out.
    const bool polling = invalid->ValidatePollingTime(invalid->PollingInterval()) != 0;
    FDialog.ShowPage(spProfiles);
    // The retry delay sits in column 4, which the basic view hides, so the advanced columns are
    // switched on before the focus goes there. For a polling time the argument equals FAdvanced
    // and the view stays as it is.
    if (polling || !FAdvanced) SetAdvanced(FAdvanced || !polling);
    TVirtualNode* node = controls::FindNodeByObjectData(VSTSecurityProfiles, invalid);
    VSTSecurityProfiles->SetFocusedColumn(polling ? 2 : 4);
    VSTSecurityProfiles->SetFocusedNode(node);
    VSTSecurityProfiles->setFocus();
    Lists.Message(polling ? foundation::TranslateConst(241, "Module polling time must be at least 20s and at max 24h.")
                          : foundation::TranslateConst(2177, "Polling retry delay must be at least 20s and at max 24h."),
                  static_cast<int>(foundation::TMsgDlgType::mtInformation));
    return false;
  }
  // An empty string means that all operators passed; otherwise it is the message to show.
  const std::string failure = Lists.ValidateOperators();
  if (failure.empty()) return true;
  FDialog.ShowPage(spOperators);
  Lists.Message(failure, static_cast<int>(foundation::TMsgDlgType::mtWarning));
  return false;
}

// Goes through the rows and not through Lists, so only an account that is listed can be selected.
// If no row has this ID, the present selection and focus are left alone.
void TSettingsListPages::SelectAccount(int32_t AccountID) {
  for (TVirtualNode* n = VstAccounts->GetFirst(); n; n = VstAccounts->GetNext(n))
    if (const THVXReceiverAccount* a = RowObject<THVXReceiverAccount>(n); a && a->AccountID() == AccountID) {
      VstAccounts->ClearSelection();
      VstAccounts->SetSelected(n, true);
      VstAccounts->SetFocusedNode(n);
      return;
    }
}

// Every hook goes through Of, so the pages are built by whichever one the dialog calls first. Init
// is the one that loads the records and rows, so the others have nothing to work on before it.
TSettingsListHooks SettingsListPagesHooks() {
  TSettingsListHooks hooks;
  hooks.Init = [](TfrmSettings& Dialog) { TSettingsListPages::Of(Dialog).Fill(); };
  hooks.EndEdits = [](TfrmSettings& Dialog) { TSettingsListPages::Of(Dialog).EndEdits(); };
  // Runs the whole of Validate, so the profiles are checked here as well as the operators.
  hooks.ValidateOperators = [](TfrmSettings& Dialog) { return TSettingsListPages::Of(Dialog).Validate(); };
  // This and the apply hooks go straight to Lists and do not close open editors, so EndEdits has
  // to come before them for a value still being typed to count.
  hooks.ListsChanged = [](TfrmSettings& Dialog) { return TSettingsListPages::Of(Dialog).Lists.Changed(); };
  hooks.ApplyMonitoringAccount = [](TfrmSettings& Dialog) { TSettingsListPages::Of(Dialog).Lists.ApplyMonitoringAccount(); };
  hooks.ApplyReceiverEvents = [](TfrmSettings& Dialog) { TSettingsListPages::Of(Dialog).Lists.ApplyReceiverEvents(); };
  hooks.ApplyLists = [](TfrmSettings& Dialog) { return TSettingsListPages::Of(Dialog).Lists.ApplyLists(); };
  hooks.SelectAccount = [](TfrmSettings& Dialog, int32_t AccountID) {
    TSettingsListPages::Of(Dialog).SelectAccount(AccountID);
  };
  return hooks;
}

}  // namespace forms
