/*
 * Stores panel events in the database and ties the thread that delivers them to the data module.
 * ConnectSaveEventThread installs a start and a stop slot; the start slot creates the thread with
 * one handler per panel family, and each handler leads to SavePanelEvent. That function builds a
 * row from the event, lets the family's detail routine and text lookup fill it, and queues the
 * insert with the database writer. The writer's Done callback then notifies the site manager of a
 * live event, or counts a buffered one towards the grid refresh.
 */
#include "receiver/datamodule/panel_event_saving.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "comm/events/custom_event.h"
#include "comm/events/event_list.h"
#include "foundation/keypad_charsets.h"
#include "platform/clock.h"
#include "platform/text_utf16.h"
#include "foundation/helpers.h"
#include "receiver/database/database_writer.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_details.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "panel/panel_base.h"
#include "receiver/datamodule/site_manager_services.h"
#include "receiver/eventtexts/panel_event_texts.h"

namespace receiver {

namespace {

// Parameter types read here.
constexpr uint16_t kParamEventSerial = 80, kParamEventLabel = 82, kParamOLADetail = 95;

// Without a site manager's labels: the numbered defaults ("Zone 5") in the language code
// page, no names, no serial number, no modules.
class TNumberedDefaultLabels : public IPanelLabelSource {
 public:
  foundation::AnsiString GetLCDZoneLabel(void*, const std::string& Default, int32_t ItemNo,
                                         uint16_t& CodePage) override {
    return Numbered(Default, ItemNo, CodePage);
  }
  foundation::AnsiString GetLCDAreaLabel(void*, const std::string& Default, int32_t ItemNo,
                                         uint16_t& CodePage) override {
    return Numbered(Default, ItemNo, CodePage);
  }
  foundation::AnsiString GetLCDUserLabel(void*, const std::string& Default, int32_t ItemNo,
                                         uint16_t& CodePage) override {
    return Numbered(Default, ItemNo, CodePage);
  }
  foundation::AnsiString GetLCDDoorLabel(void*, const std::string& Default, int32_t ItemNo,
                                         uint16_t& CodePage) override {
    return Numbered(Default, ItemNo, CodePage);
  }
  std::string GetUserFirstName(void*, const std::string& Default, int32_t) override { return Default; }
  std::string GetUserLastName(void*, const std::string& Default, int32_t) override { return Default; }
  std::string GetKeyswitchLabel(void*, const std::string& Default, int32_t Number) override {
    return Default + " " + std::to_string(Number);
  }
  foundation::AnsiString GetPanelSerialNo(void*) override { return {}; }
  uint32_t GetPanelProductID(void* PanelInfo) override {
    return PanelInfo ? static_cast<const TPanelInfo*>(PanelInfo)->ProductID : 0;
  }
  std::optional<TPanelModuleLabel> GetPanelModule(void*, const std::string&) override { return std::nullopt; }
  std::optional<TPanelModuleLabel> GetSelectedAccountModule(const std::string&) override { return std::nullopt; }

 private:
  static foundation::AnsiString Numbered(const std::string& Default, int32_t ItemNo, uint16_t& CodePage) {
    CodePage = LanguageCodePage();
    return foundation::UnicodeToAnsiCP(Default + " " + std::to_string(ItemNo), CodePage);
  }
};

// A label parameter carries the panel's LCD bytes one character each: back to the bytes.
foundation::AnsiString LcdTextBytes(const std::string& Text) {
  // Characters above 0x7F take two or more bytes in UTF-8, so the text is widened first: U+00E9
  // comes back as the single byte 0xE9. A unit above 0xFF cannot be an LCD byte and turns into a
  // question mark.
  const std::u16string wide = platform::Utf8ToUtf16(Text);
  std::string bytes;
  bytes.reserve(wide.size());
  for (char16_t c : wide) bytes += static_cast<char>(c <= 0xFF ? c : u'?');
  return foundation::AnsiString(bytes);
}

// The Y43 and WQ1550 details' input: the event's label (as LCD bytes, with its display
// text, when the panel's model is loaded), its serial number and its area.
TEventLabelInput LabelInput(const comm::TNXCustomEvent& Event, const TPanelInfo& Info, TPanelFamily Family) {
  TEventLabelInput input;
  // Without a loaded model both label texts stay empty, and the detail routines then ask the label
  // source instead.
  if (const panel::THalvion_Panel* model = Info.LinkedPanel()) {
    uint16_t languageID = 0;
    input.Label = LcdTextBytes(Event.ParamList().GetParamString(kParamEventLabel, languageID));
    input.DisplayLabel = foundation::LcdBytesToText(input.Label, model->CharsetMap(), model->CodePage(), true);
    input.LabelCodePage = 0;
  } else {
    input.LabelCodePage = LanguageCodePage();
  }
  input.SerialText = Event.ParamList().GetParamSerialNo(kParamEventSerial);
  // A Y43 event counts areas from 0, so AreaNo 2 becomes 3, which AreaText shows as "1+2".
  input.AreaNo = Family == TPanelFamily::Y43 ? Event.AreaNo + 1 : Event.AreaNo;
  return input;
}

// Keeps the fraction of the day: 45000.75 gives 0.75. The absolute value keeps the time positive
// for a negative date, so -1.25 gives 0.25.
platform::DateTime TimeOfDay(platform::DateTime DateTime) { return std::fabs(DateTime - std::trunc(DateTime)); }

void SetNumbers(TPanelEventRow& Row, const TPanelEventNumbers& Numbers) {
  Row.EventGroup = Numbers.EventGroup;
  Row.EventFeature = Numbers.EventFeature;
  Row.EventType = Numbers.EventType;
  Row.EventType1 = Numbers.EventType1;
  Row.EventType2 = Numbers.EventType2;
  Row.EventType3 = Numbers.EventType3;
  Row.EventType4 = Numbers.EventType4;
}

// Both slot functions share this through a shared_ptr, because a std::function needs a copyable
// callable and a captured unique_ptr would prevent that.
struct TSaveEventParts {
  std::unique_ptr<TDMSaveEventThread> Thread;
};

}  // namespace

// Saved reports that the row was queued, not that it is in the database; a later write failure is
// reported through OnFailed. The Done callback still reads Event, so KeepAlive must hold whatever
// owns the event until then.
void SavePanelEvent(TDMHalvionReceiver& DM, TPanelFamily Family, comm::TNXCustomEvent& Event, bool& Saved,
                    std::shared_ptr<void> KeepAlive, std::function<void()> OnFailed) {
  Saved = false;
  const auto* info = static_cast<const TPanelInfo*>(Event.PanelInfoRef);
  TPanelEventTables* tables = DM.PanelEventTables;
  // An event without a panel, a table list or a family is left with Saved false, and OnFailed is
  // not called.
  if (info == nullptr || tables == nullptr || Family == TPanelFamily::None) return;
  TPanelEventTable* table = tables->GetPanelEventTable(info->Guid);
  if (table == nullptr) return;

  TEventCodePages& pages = tables->CodePages;
  // The code pages belong to the shared tables object, so entries from the previous event have to
  // be reset before the details write theirs.
  pages.Reset(LanguageCodePage());
  // TimeOffset counts seconds and date-times count days: 3600 becomes about 0.0417.
  const double offsetDays = Event.TimeOffset / 86400.0;
  TPanelEventRow row;
  row.AccountNo = static_cast<int32_t>(Event.AccountNo);
  row.FK_PanelItemNo = static_cast<int32_t>(Event.PanelItemNo);
  row.EventStatus = 0;
  row.EventPanelTime = Event.DateTime;
  row.EventPCTime = platform::Now();
  // The offset goes into the time of day for OLA only, while the displayed date-time gets it for
  // every family.
  row.EventTime = TimeOfDay(Event.DateTime) + (Family == TPanelFamily::OLA ? offsetDays : 0.0);
  row.EventDateTimeDisplayed = Event.DateTime + offsetDays;
  row.EventBuffered = Event.Buffered;
  row.EventBank = Event.Bank;
  row.EventReportTime = Event.ReportTime;
  row.EventSpecialOptions = Event.SpecialOptions;
  row.EventReportedTo = Event.ReportedTo;
  row.EventRawData.assign(reinterpret_cast<const char*>(Event.RawData().Memory()),
                          static_cast<size_t>(Event.RawData().Size()));

  ISiteManager* siteManager = DM.SiteManager;
  IPanelLabelSource* source = siteManager ? siteManager->PanelLabels() : nullptr;
  static TNumberedDefaultLabels defaults;
  IPanelLabelSource& labels = source ? *source : defaults;
  TPanelEventNumbers numbers;
  switch (Family) {
    case TPanelFamily::Y43:
      FillY43EventDetails(row, pages, Event, labels, LabelInput(Event, *info, Family));
      row.EventName = Y43EventToText(Event.GroupID, Event.SubGroupID, numbers);
      break;
    case TPanelFamily::WQ1550:
      // The details come before the name because they may set the event's SubGroupID to 0, and the
      // text lookup has to see that value.
      FillWQ1550EventDetails(row, pages, Event, labels, LabelInput(Event, *info, Family));
      row.EventName = WQ1550EventToText(Event.GroupID, Event.SubGroupID, numbers);
      break;
    case TPanelFamily::OLA: {
      FillOLAEventDetails(row, pages, Event, labels);
      const uint32_t detail =
          Event.GroupID == 33 || Event.GroupID == 34 ? Event.ParamList().GetParamNumber(kParamOLADetail) : 0;
      row.EventName = OLAEventToText(Event.GroupID, Event.SubGroupID, detail, numbers);
      // What the panel description knows fills the columns the details left empty.
      if (row.EventData[0].empty()) row.EventData[0] = foundation::UnicodeToAnsiCP(info->Name, LanguageCodePage());
      if (row.EventSerialNo.empty()) row.EventSerialNo = foundation::AnsiString(info->SerialNo);
      if (row.EventData[2].empty()) row.EventData[2] = foundation::UnicodeToAnsiCP(info->Location, LanguageCodePage());
      break;
    }
    case TPanelFamily::None: return;
  }
  SetNumbers(row, numbers);
  row.EventNameID = static_cast<int32_t>(Event.EventID);
  // Packing has to wait until the details have set their pages, and must come before the row is
  // moved away below.
  pages.ToExtraData();
  row.EventExtra = pages.ExtraData;
  TDatabaseWriter* writer = DM.EventWriter();
  if (writer == nullptr) throw std::runtime_error("the database writer is not there");
  // Shared between the two callbacks, because Done reads EventID from the same row object that
  // Insert was given.
  auto queued = std::make_shared<TPanelEventRow>(std::move(row));
  TDatabaseWrite write;
  // The guid is copied into the callback, so the write does not depend on the panel description
  // still being there.
  write.Write = [queued, guid = info->Guid](TSQLiteConnection& Db) { TPanelEventRows(Db, guid).Insert(*queued); };
  write.Done = [module = &DM, alive = DM.AliveToken(), queued, event = &Event, keep = std::move(KeepAlive),
                failed = std::move(OnFailed)](bool Committed, const std::string& Error) {
    // With the data module gone its pointer must not be used, and the failure callback is not
    // called either.
    if (alive.expired()) return;
    if (!Committed) {
      foundation::DebugOutput("Save-event thread: a panel event could not be saved: " + Error);
      if (failed) failed();
      return;
    }
    TDMHalvionReceiver& dm = *module;
    if (!event->Buffered) {
      if (dm.SiteManager) dm.SiteManager->NotifyNewEventSavedToDatabase(queued->EventID, *event);
    } else {
      ++dm.BufferedCount;
      // Refreshes the grid when stored and ignored events together reach the total: with a total
      // of 10 and 2 ignored, that is after the eighth stored one. Being a test for equality, it
      // needs the total to be set before that write ends.
      if (dm.BufferedCount + dm.IgnoredEventCount == dm.TotalBufferedCount) {
        if (dm.Events.OnRefreshEventGrid) dm.Events.OnRefreshEventGrid(dm);
        dm.IgnoredEventCount = 0;
      }
    }
  };
  Saved = writer->Add(std::move(write));
}

void ConnectSaveEventThread(TDMHalvionReceiver& DM, uint32_t StopMs) {
  auto parts = std::make_shared<TSaveEventParts>();
  TDMHalvionReceiver* module = &DM;
  DM.Slots.StartSaveEventThread = [parts](TDMHalvionReceiver& Module) {
    // The event lists' classes, re-created by name from the delivered streams.
    comm::RegisterCommEventClasses();
    TDMHalvionReceiver* owner = &Module;
    parts->Thread = std::make_unique<TDMSaveEventThread>(Module.MainThread());
    const auto routine = [owner](TPanelFamily Family) {
      return [owner, Family](TDMSaveEventThread& Sender, comm::TNXCustomEvent& Event, bool& Saved) {
        SavePanelEvent(*owner, Family, Event, Saved, Sender.CurrentDelivery(), Sender.FailureCounter());
      };
    };
    parts->Thread->OnSaveEventY43 = routine(TPanelFamily::Y43);
    parts->Thread->OnSaveEventWQ1550 = routine(TPanelFamily::WQ1550);
    parts->Thread->OnSaveEventOLA = routine(TPanelFamily::OLA);
    if (!parts->Thread->Start()) throw std::runtime_error("the save-event thread cannot start");
    // Set only after a successful start, so the data module is not pointed at a thread that failed
    // to start.
    Module.SaveEventThread = parts->Thread.get();
  };
  DM.Slots.StopSaveEventThread = [parts, module, StopMs] {
    if (!parts->Thread) return;
    module->SaveEventThread = nullptr;  // nothing new is queued
    TDMSaveEventThread* thread = parts->Thread.get();
    thread->Stop(StopMs);
    // The main thread goes on running tasks here, because the worker may be waiting for a
    // hand-over that only this thread can run; joining at once could block both. The wait outlasts
    // the stop time by a second: a StopMs of 5000 allows up to 6000.
    module->MainThread().ProcessUntil([thread] { return thread->Closed(); }, StopMs + 1000);
    // A hand-over still waited for is refused, so that the join returns.
    if (!thread->Closed()) module->MainThread().RefuseHandOvers();
    thread->Close();
    parts->Thread.reset();
  };
}

}  // namespace receiver
