// TfrmConnectionSettings: the settings with which the receiver reaches an account's panel
// over IP (port, IP module password, panel user code) and the language of the panel's
// labels. OK writes them into the account and saves all accounts; modal result 1 says it did.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace controls {
class TumIPEdit;
}
namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverAccount;
}

namespace forms {

// The port text read as a panel IP port: optional blanks around decimal digits, 1 to 65535.
std::optional<uint16_t> ReadPanelIPPort(std::string_view Text);

class TfrmConnectionSettings : public QDialog {
  Q_OBJECT
 public:
  // Saves all accounts; a negative result is a failure.
  using TSaveAccounts = std::function<int32_t()>;

  TfrmConnectionSettings(QWidget* Owner, TSaveAccounts SaveAccounts);
  // Saves through the data module's SaveAccountsToDB.
  TfrmConnectionSettings(QWidget* Owner, receiver::TDMHalvionReceiver& DM);

  // Shows the account's values and enables OK; nil does nothing.
  void Init(receiver::THVXReceiverAccount* Account);

  int32_t LanguageID() const { return FLanguageID; }
  // Selects the first item carrying the id; an id no item carries keeps the selection.
  void SetLanguageID(int32_t Value);

  QTabWidget* RzPageControlMain = nullptr;
  QWidget* tabGeneral = nullptr;
  QWidget* tabAlarmLabel = nullptr;
  controls::TumIPEdit* umIPEdit1 = nullptr;
  QLineEdit* txtPort = nullptr;
  QLineEdit* txtIPPassword = nullptr;
  QLineEdit* edtUserCode = nullptr;
  QComboBox* cbxAlarmSystemLabel = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillLanguages();
  void btnOKClick();

  receiver::THVXReceiverAccount* FAccount = nullptr;
  int32_t FLanguageID = -1;
  TSaveAccounts FSaveAccounts;
};

}  // namespace forms
