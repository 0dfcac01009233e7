// TfrmLoadEvent: asks which of a panel's buffered events to read (new ones, the last N, or
// the whole buffer) and hands the choice to OnLoadEvents. One open at a time; it frees
// itself when closed.
#pragma once

#include <functional>

#include "forms/form_bases.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace forms {

class TfrmLoadEvent : public TFormDesktop {
  Q_OBJECT
 public:
  using TLoadEventsNotify = std::function<void(TfrmLoadEvent& Sender, int NumOfEvents, int NumOfAccessEvents)>;

  // The open dialog (AlreadyExists true) or a new one owned by Form (or no owner).
  static TfrmLoadEvent* CreateUniqueInstance(QWidget* Form, bool& AlreadyExists);

  void Init() override;

  TLoadEventsNotify OnLoadEvents;

  QGroupBox* RzRadioGroup1 = nullptr;
  QRadioButton* btnNewEvents = nullptr;
  QRadioButton* btnLastEvents = nullptr;
  QRadioButton* btnAllEvents = nullptr;
  QComboBox* cbxNumberOfEvents = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  explicit TfrmLoadEvent(QWidget* Owner);
  void btnOKClick();
};

}  // namespace forms
