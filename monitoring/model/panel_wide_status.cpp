/*
 * Keeps the panel-wide status objects in step with their bit mirrors, reports their changes to the
 * owning TMonitoring and moves them through streams. A trouble setter goes through compare, store,
 * mirror and notifier in one call, while the panel status flags are stored by SetStatus and
 * reported later by Update. In a stream the class name follows the properties, and the mirrors,
 * where a class has them, come after it. Reading rebuilds the typed sets from those mirrors and
 * bypasses the setters.
 */
#include "monitoring/model/panel_wide_status.h"

#include "monitoring/model/monitoring.h"

namespace monitoring {

NX_DEFINE_CLASS(TPanelWriteProgressionStatus, NX_PROP(BytesSent), NX_PROP(TobalBytesToSend))
NX_DEFINE_CLASS(TMGlobalSystemStatus)
NX_DEFINE_CLASS(TMMonitoringPanelStatus)
NX_DEFINE_CLASS(TMMonitoringPanelEventStatus, NX_PROP(EventPointer), NX_PROP(EventBufferCycleCounter))

void TPanelWriteProgressionStatus::NotifyPanelProgressChanged() {
  // Asked for while the object is being read or written, the report is dropped, not kept for
  // later.
  if (Owner() && !streaming_) Owner()->DoPanelProgressChanged(*this);
}

// The set and its mirror are both updated before the owner is told, so a hook that reads or
// streams this object sees the new state. Slot has to be the position Read_Data uses for the same
// group, for example 4 for TroublesBus.
#define HRVS_TROUBLE_SETTER(Name, Field, Type, Slot, Members)                     \
  void TMGlobalSystemStatus::Set##Name(Type v) {                        \
    if (v == Field) return;                                             \
    Field = v;                                                          \
    RebuildMirror(mirrors_[Slot], Field, Members);                       \
    if (Owner()) Owner()->DoGlobalSystem##Name##Changed(Field);         \
  }
HRVS_TROUBLE_SETTER(TroublesGroup, group_, panel::TTroublesGroup, 0, panel::kTroubleGroupCount)
HRVS_TROUBLE_SETTER(TroublesSystem, system_, panel::TTroublesSystem, 1, panel::kTroubleSystemCount)
HRVS_TROUBLE_SETTER(TroublesDialer, dialer_, panel::TTroublesDialer, 2, panel::kTroubleDialerCount)
HRVS_TROUBLE_SETTER(TroublesModule, module_, const panel::TTroublesModule&, 3, panel::kTroubleModuleCount)
HRVS_TROUBLE_SETTER(TroublesBus, bus_, panel::TTroublesBus, 4, panel::kTroubleBusCount)
HRVS_TROUBLE_SETTER(TroublesGSM, gsm_, panel::TTroublesGSM, 5, panel::kTroubleGSMCount)
HRVS_TROUBLE_SETTER(TroublesIP, ip_, panel::TTroublesIP, 6, panel::kTroubleIPCount)
#undef HRVS_TROUBLE_SETTER

void TMMonitoringPanelStatus::SetStatus(const panel::TPanelStatus& value) {
  // An equal value leaves Changed alone, so a change still waiting for Update is not lost.
  if (value == status_) return;
  status_ = value;
  RebuildMirror(mirror_, status_, panel::kPanel_StatusCount);
  Changed = true;
}

void TMMonitoringPanelStatus::Update() {
  // Changed is cleared before the report, so a hook that calls SetStatus with another value leaves
  // it set for the next Update. Several changes between two Updates give one report, carrying the
  // last set.
  if (!Changed) return;
  Changed = false;
  if (Owner()) Owner()->DoMonitoringPanelStatusChanged(status_);
}

void TMMonitoringPanelEventStatus::Update() {
  if (Owner()) Owner()->DoMonitoringPanelEventStatusChanged(EventPointer, EventBufferCycleCounter);
}

// ---- streams ----

void TPanelWriteProgressionStatus::Write_Data(netmsg::TPSWriter& writer) const {
  streaming_ = true;
  inherited::Write_Data(writer);
  netmsg::WriteClassName(writer, *this);
  streaming_ = false;
}

void TPanelWriteProgressionStatus::Read_Data(netmsg::TPSReader& reader) {
  streaming_ = true;
  // The flag has to drop on a throw as well, or the object would stay silent for later progress
  // reports.
  try {
    inherited::Read_Data(reader);
    netmsg::CheckClassName(reader, *this);
  } catch (...) {
    streaming_ = false;
    throw;
  }
  streaming_ = false;
}

void TMGlobalSystemStatus::Write_Data(netmsg::TPSWriter& writer) const {
  inherited::Write_Data(writer);
  netmsg::WriteClassName(writer, *this);
  // The loop writes no slot numbers, so the array order alone tells the reader which group a
  // mirror belongs to.
  for (const TBitMirror& m : mirrors_) WriteMirror(writer, m);
}

// Adds to the sets (a new object's are empty) and raises nothing.
void TMGlobalSystemStatus::Read_Data(netmsg::TPSReader& reader) {
  inherited::Read_Data(reader);
  // On a different class name the mirrors and sets stay as they were, though the properties have
  // been read by then.
  if (!netmsg::CheckClassName(reader, *this)) return;
  mirrors_[0] = ReadMirror(reader);
  AddMirrorMembers(group_, mirrors_[0], panel::kTroubleGroupCount);
  mirrors_[1] = ReadMirror(reader);
  AddMirrorMembers(system_, mirrors_[1], panel::kTroubleSystemCount);
  mirrors_[2] = ReadMirror(reader);
  AddMirrorMembers(dialer_, mirrors_[2], panel::kTroubleDialerCount);
  mirrors_[3] = ReadMirror(reader);
  AddMirrorMembers(module_, mirrors_[3], panel::kTroubleModuleCount);
  mirrors_[4] = ReadMirror(reader);
  AddMirrorMembers(bus_, mirrors_[4], panel::kTroubleBusCount);
  mirrors_[5] = ReadMirror(reader);
  AddMirrorMembers(gsm_, mirrors_[5], panel::kTroubleGSMCount);
  mirrors_[6] = ReadMirror(reader);
  AddMirrorMembers(ip_, mirrors_[6], panel::kTroubleIPCount);
}

void TMMonitoringPanelStatus::Write_Data(netmsg::TPSWriter& writer) const {
  inherited::Write_Data(writer);
  netmsg::WriteClassName(writer, *this);
  WriteMirror(writer, mirror_);
}

void TMMonitoringPanelStatus::Read_Data(netmsg::TPSReader& reader) {
  inherited::Read_Data(reader);
  if (!netmsg::CheckClassName(reader, *this)) return;
  mirror_ = ReadMirror(reader);
  // Emptied first because AddMirrorMembers only adds. Changed is not touched, so a status that
  // came from a stream is not reported by itself.
  status_ = {};
  AddMirrorMembers(status_, mirror_, panel::kPanel_StatusCount);
}

}  // namespace monitoring
