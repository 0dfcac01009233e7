// The settings dialog's four list pages (receiver events, security profiles, operators,
// accounts): string trees with in-cell editors over the copies of TSettingsLists. They
// plug into the dialog through TSettingsListHooks; SettingsListPagesHooks gives the hooks
// every dialog takes unless a caller sets others.
#pragma once

#include <QObject>
#include <cstdint>

#include "forms/settings/settings_form.h"
#include "forms/settings/settings_lists.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace controls {
class TVirtualStringTree;
struct TVirtualNode;
}  // namespace controls

namespace forms {

TSettingsListHooks SettingsListPagesHooks();

class TSettingsListPages : public QObject {
  Q_OBJECT
 public:
  explicit TSettingsListPages(TfrmSettings& Dialog);
  // The pages of the dialog (made on first use).
  static TSettingsListPages& Of(TfrmSettings& Dialog);

  TSettingsLists Lists;
  // Events
  QLineEdit* edtAccountNo = nullptr;
  controls::TVirtualStringTree* VSTEvents = nullptr;
  controls::TVirtualStringTree* VSTAccountEvents = nullptr;
  // Profiles
  controls::TVirtualStringTree* VSTSecurityProfiles = nullptr;
  QLabel* lWarning = nullptr;
  QPushButton* lblShowAdvanced = nullptr;
  QMenu* popupMenuVSTSecurityProfile = nullptr;
  // Operators
  controls::TVirtualStringTree* VSTOperators = nullptr;
  QMenu* pmVSTOperators = nullptr;
  // Accounts
  controls::TVirtualStringTree* VstAccounts = nullptr;

  void Fill();
  void EndEdits();
  // The profile check, then the operator check (message shown, page and cell focused).
  bool Validate();
  void SelectAccount(int32_t AccountID);
  bool Advanced() const { return FAdvanced; }
  void SetAdvanced(bool Value);
  void AddProfileRow();
  void AddOperatorRow();
  void DeleteProfileRow(controls::TVirtualNode* Node);
  void DeleteOperatorRow(controls::TVirtualNode* Node);
  void ResetProfileRow(controls::TVirtualNode* Node);
  void ShowOperatorCredentials(controls::TVirtualNode* Node, uint8_t ViewMode);

 private:
  void BuildEventsPage(QWidget* Page);
  void BuildProfilesPage(QWidget* Page);
  void BuildOperatorsPage(QWidget* Page);
  void BuildAccountsPage(QWidget* Page);
  void SetupEventTree(controls::TVirtualStringTree* Tree);
  void UpdateCaptions();
  void ShowSupervisionWarning();
  TfrmSettings& FDialog;
  bool FInitializing = false;
  bool FAdvanced = false;
};

}  // namespace forms
