// The detail columns of a panel event's row, one routine per panel family: the labels of
// the zone, area, user, door, keyswitch or module the event names (EventData1 ... 6), the
// item numbers (EventTypeNumber1, 2) and the serial number. Each single-byte text goes in
// with the code page it is read back with; the caller has reset the code pages to the
// language code page before and packs them into EventExtra after.
#pragma once

#include <cstdint>
#include <string>

#include "comm/events/custom_event.h"
#include "foundation/ansi_text.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/datamodule/panel_label_source.h"

namespace receiver {

// What the Y43 and WQ1550 routines are given besides the event.
struct TEventLabelInput {
  foundation::AnsiString Label;  // the event's label as single-byte LCD text
  std::string DisplayLabel;      // the same as display text (UTF-8)
  uint16_t LabelCodePage = 0;    // the code page of Label (0: raw LCD bytes)
  std::string SerialText;        // the event's serial-number parameter 80
  int32_t AreaNo = 0;            // Y43: the event's AreaNo + 1; WQ1550: AreaNo
};

// The code page that the texts of the details are converted to: the language's.
uint16_t LanguageCodePage();

// "Area" and ": 1+2" for area 3, else ": " and the number, in the language code page.
foundation::AnsiString AreaText(int32_t AreaNo);

void FillY43EventDetails(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                         IPanelLabelSource& Labels, const TEventLabelInput& Input);
// A group 22 event whose SubGroupID is 77 or more gets SubGroupID 0 in the event itself.
void FillWQ1550EventDetails(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                            IPanelLabelSource& Labels, const TEventLabelInput& Input);
// Reads the event's parameters itself.
void FillOLAEventDetails(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                         IPanelLabelSource& Labels);
// The module columns of a module event (groups 38, 39, 58, 59) from a module serial number.
void FillOLAModuleLabels(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                         IPanelLabelSource& Labels, const std::string& SerialText);

}  // namespace receiver
