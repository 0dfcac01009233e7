/*
 * Lets the operator choose how much of the event buffer to read and turns the answer into at most
 * one call of OnLoadEvents. The constructor builds the widgets without captions on the buttons;
 * Init adds the translated texts and the starting choice. OK maps the checked radio button to a
 * TLoadEventsChoice, has LoadEventsRequest turn that and the list index into two counts, passes
 * them to the callback and closes the dialog.
 */
#include "forms/load_event_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/logic/load_events.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

TfrmLoadEvent::TfrmLoadEvent(QWidget* Owner) : TFormDesktop(Owner, true) {
  setObjectName("frmLoadEvent");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Read Buffer Events");
  RzRadioGroup1 = new QGroupBox(this);
  btnNewEvents = new QRadioButton(RzRadioGroup1);
  btnLastEvents = new QRadioButton(RzRadioGroup1);
  btnAllEvents = new QRadioButton(RzRadioGroup1);
  cbxNumberOfEvents = new QComboBox(RzRadioGroup1);
  // The row number in this list is what LoadEventsRequest later takes as CountIndex, so the
  // entries must stay in the order of LoadEventsCounts: row 3 is "100".
  for (const std::string& count : LoadEventsCounts()) cbxNumberOfEvents->addItem(QString::fromStdString(count));
  auto* group = new QVBoxLayout(RzRadioGroup1);
  group->addWidget(btnNewEvents);
  auto* last = new QHBoxLayout;
  last->addWidget(btnLastEvents);
  last->addWidget(cbxNumberOfEvents);
  group->addLayout(last);
  group->addWidget(btnAllEvents);
  btnCancel = new QPushButton(this);
  btnOK = new QPushButton(this);
  btnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RzRadioGroup1);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());  // a single border

  // Only "Last" uses the number list.
  connect(btnLastEvents, &QRadioButton::toggled, cbxNumberOfEvents, &QComboBox::setEnabled);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

TfrmLoadEvent* TfrmLoadEvent::CreateUniqueInstance(QWidget* Form, bool& AlreadyExists) {
  if (TfrmLoadEvent* open = FindFormOfClass<TfrmLoadEvent>()) {
    AlreadyExists = true;
    return open;
  }
  // Init has not run on the new window yet.
  AlreadyExists = false;
  return new TfrmLoadEvent(Form);
}

void TfrmLoadEvent::Init() {
  TFormDesktop::Init();
  FillCaptions();
  setWindowTitle(foundation::TranslateQ(487, "Read Event Buffer"));
  RzRadioGroup1->setTitle(foundation::TranslateQ(488, "Transfer"));
  btnNewEvents->setText(foundation::TranslateQ(489, "New Events"));
  btnLastEvents->setText(foundation::TranslateQ(490, "Last"));
  btnAllEvents->setText(foundation::TranslateQ(491, "All the event buffer"));
  btnCancel->setText(foundation::TranslateQ(1733, "Cancel"));
  btnOK->setText(foundation::TranslateQ(33, "Ok"));
  btnNewEvents->setChecked(true);
  cbxNumberOfEvents->setCurrentIndex(0);
  // The list is disabled by hand because btnLastEvents sends no toggled signal when it was not
  // checked before.
  cbxNumberOfEvents->setEnabled(false);
}

void TfrmLoadEvent::btnOKClick() {
  // New events are the fallback when neither of the other two buttons is checked.
  const TLoadEventsChoice choice = btnLastEvents->isChecked()  ? TLoadEventsChoice::LastEvents
                                   : btnAllEvents->isChecked() ? TLoadEventsChoice::AllEvents
                                                               : TLoadEventsChoice::NewEvents;
  // The row matters for "Last" alone: row 2 gives 50 and 50. The callback runs before accept, so
  // Sender is still open during it; without a request or a callback the dialog just closes.
  if (const auto request = LoadEventsRequest(choice, cbxNumberOfEvents->currentIndex()); request && OnLoadEvents)
    OnLoadEvents(*this, request->NumOfEvents, request->NumOfAccessEvents);
  accept();
}

}  // namespace forms
