// TfrmChangePassword ("Operator Credentials"): defines or changes one operator's password,
// secret question and answer, and e-mail address, in the operator object only; the caller
// saves the operator when the dialog ends with OK.
#pragma once

#include <QDialog>
#include <cstdint>

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverOperator;
}  // namespace receiver

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace forms {

enum TUserCredentialViewMode : uint8_t {
  uc_ViewCurrentPassword = 1,
  uc_ViewNewPassword = 2,
  uc_ViewSecretQuestion = 4,
  uc_ViewEmailNotification = 8,
};

// The secret questions: (question id, text id, English text).
struct TSecretQuestion {
  int32_t ID;
  int32_t TextID;
  const char* English;
};
const TSecretQuestion* SecretQuestions(int& Count);
void FillSecretQuestions(QComboBox* List);

// What the users table keeps (characters); the edits take no more.
inline constexpr int kCredentialPasswordMax = 10;
inline constexpr int kCredentialAnswerMax = 255;
inline constexpr int kCredentialEmailMax = 50;

class TfrmChangePassword : public QDialog {
  Q_OBJECT
 public:
  TfrmChangePassword(QWidget* Owner, receiver::TDMHalvionReceiver& DM);

  void Init(receiver::THVXReceiverOperator* Op, uint8_t ViewMode, bool CanCancel);

  QLabel* lblTitle = nullptr;
  QWidget* pnlCurrentPassword = nullptr;
  QWidget* pnlNewPassword = nullptr;
  QWidget* pnlSecretQuestion = nullptr;
  QWidget* pnlChageEmail = nullptr;
  QLineEdit* edtCurrentPassword = nullptr;
  QLineEdit* edtNewPassword = nullptr;
  QLineEdit* edtConfirmPassword = nullptr;
  QComboBox* cbxSecretQuestion = nullptr;
  QLineEdit* edtSecretAnswer = nullptr;
  QLineEdit* edtEmailAddress = nullptr;
  QLineEdit* edtConfirmEmailAddress = nullptr;
  QPushButton* btnTestEmail = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  bool CheckEmail();
  void btnOKClick();
  void ShowError(int32_t TextID, const char* English, QWidget* Focus);

  receiver::TDMHalvionReceiver& FDM;
  receiver::THVXReceiverOperator* fOp = nullptr;
  bool FCanCancel = true;
};

}  // namespace forms
