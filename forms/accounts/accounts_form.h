// TfrmAccounts: every registered account of the receiver in one tree grid, grouped by account
// number, with its state, profile, label and CSV logging; sends accounts to the recycle bin.
// The main window embeds it (no border) in its Accounts tab and keeps it current through the
// data module's account notifications. Rows point at the data module's account and group
// objects and never own them; an account's row goes before the data module frees it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "controls/tree/string_tree.h"
#include "forms/accounts/accounts_rules.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;

namespace controls {
class THalvionHintWindow;
}

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverAccount;
class THVXReceiverAccountGroup;
class THVXReceiverProfileList;
}  // namespace receiver

namespace forms {

// Fills Combo with every profile in list order ("NN - name"), each item carrying its profile
// id, and selects the item of ProfileID (none when no profile has that id).
void FillProfileCombo(QComboBox& Combo, const receiver::THVXReceiverProfileList& Profiles, int ProfileID);

class TfrmAccounts : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmAccounts(receiver::TDMHalvionReceiver& DM, QWidget* Parent = nullptr);
  ~TfrmAccounts() override;

  controls::TVirtualStringTree* VstAccounts = nullptr;
  QMenu* popupmenu_Accounts = nullptr;
  QAction* mnuConnectToPanel = nullptr;
  QAction* mnuAdvancedSettings = nullptr;
  QAction* mnuSeparator = nullptr;
  QAction* mnuDeleteAccounts = nullptr;
  QAction* mnuSelectAllAccounts = nullptr;

  int32_t LastItemID = 0;
  std::function<void(QObject* Sender, receiver::THVXReceiverAccount* Account)> OnSelectAccount;
  std::function<void(QObject* Sender, receiver::THVXReceiverAccount* Account)> OnConnectAccountClick;
  std::function<void(QObject* Sender, void* Object)> OnAdvancedSettingsClick;
  // The window's boxes (AppMessageDlg with caption "HRVS-7"); replaceable for tests.
  std::function<void(const std::string& Text)> ShowError;
  std::function<bool(const std::string& Question)> Confirm;

  bool GroupAccount() const { return FGroupAccount; }
  void SetGroupAccount(bool Value);

  void AddVstAccount(receiver::THVXReceiverAccount* Account);
  void UpdateVstAccount(receiver::THVXReceiverAccount* Account) { AddVstAccount(Account); }
  void SortVstAccount(receiver::THVXReceiverAccount* Account);
  void DeleteVstAccount(receiver::THVXReceiverAccount* Account);
  void PurgeAccount(receiver::THVXReceiverAccount* Account);
  void UpdateVstAccountStatus(receiver::THVXReceiverAccount* Account, receiver::TAccountStatus Status);
  controls::TVirtualNode* GetVstAccount(const void* Object) const;
  void UpdateAccout(int32_t AccountID);
  receiver::THVXReceiverAccount* SelectedAccount() const;
  void FillCaptions();
  void UpdateAccountTitle() {}
  // Takes the account's row (and its emptied group row) out of the tree, nothing else: for an
  // account the data module is about to free.
  void RemoveVstAccount(receiver::THVXReceiverAccount* Account);

  // The popup's items for the current operator and selection (run each time it opens).
  void UpdatePopupMenu();
  // The delete command (menu item and Delete key).
  void DeleteSelectedAccounts();
  void SelectAllAccounts();

  // A click on column 0's header: sorts by the status number (first click ascending, each
  // further click reverses).
  void StatusHeaderClicked();
  // Column 0's header image while grouping is on (-1 without grouping): 1 while the rows are
  // expanded, 0 while collapsed. A click on it toggles it and collapses (0) or expands (1)
  // every row instead of sorting; its hint names what the next click does.
  QLabel* imgHeaderExpand = nullptr;
  int HeaderImageIndex() const { return FHeaderImageIndex; }
  void HeaderImageClicked();
  QString HeaderImageHint() const;
  // Double click: asks to connect the first selected account (at once when a monitoring
  // window is connected to it) and fires OnConnectAccountClick.
  void AccountDoubleClicked();
  // The hint of a cell: a group row's three lines in any column; an account row's status
  // hint in column 0; empty otherwise.
  QString HintText(controls::TVirtualNode* Node, int Column) const;

  // The row's update-button state: -1 none, 0 a chosen profile waits for Update.
  int UpdateButtonState(controls::TVirtualNode* Node) const;
  // A profile chosen in the combo of the account's row.
  void ProfileChosen(controls::TVirtualNode* Node, int ProfileID);
  // The state of the row's Update part when it is about to be shown (drops it for 0 and 5).
  TAccountUpdateButton ShowUpdatePart(controls::TVirtualNode* Node);
  // The label edited in its cell, and the log check box changed: both saved at once.
  void LabelEdited(controls::TVirtualNode* Node, const std::string& Label);
  void LogToFileChanged(controls::TVirtualNode* Node, bool Value);
  // Update pressed: the account goes to the driver with its profile.
  void UpdatePressed(controls::TVirtualNode* Node);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildTree();
  void SetupTree();
  void SetupEditors();
  receiver::TOperatorGroup CurrentGroup() const;
  controls::TVirtualNode* AddRow(controls::TVirtualNode* Parent, void* Object);
  void MoveVstAccount(controls::TVirtualNode* GroupNode, receiver::THVXReceiverAccountGroup* Group);
  void SendToRecycleBin(controls::TVirtualNode* Node);
  receiver::THVXReceiverAccount* AccountOf(const controls::TVirtualNode* Node) const;
  void SetUpdateButtonState(controls::TVirtualNode* Node, int Value);

  void ShowHintAt(const QPoint& ViewportPos);
  void ShowHeaderImage(int Index);
  void PlaceHeaderImage();
  QString StatusCaption() const;
  void HideHint();

  receiver::TDMHalvionReceiver& FDM;
  controls::THalvionHintWindow* FHintWindow = nullptr;
  controls::TVirtualNode* FHintNode = nullptr;
  int FHintColumn = -1;
  QString FActiveHint;
  QRect FHintRect;
  QTimer* FHintTimer = nullptr;
  bool FGroupAccount = true;
  bool FAutoExpandAccountGroup = true;
  int FHeaderImageIndex = -1;
};

}  // namespace forms
