#include "monitoring/model/panel_wide_status.h"

#include "monitoring/model/monitoring.h"

namespace monitoring {

NX_DEFINE_CLASS(TPanelWriteProgressionStatus, NX_PROP(BytesSent), NX_PROP(TobalBytesToSend))
NX_DEFINE_CLASS(TMGlobalSystemStatus)
NX_DEFINE_CLASS(TMMonitoringPanelStatus)
NX_DEFINE_CLASS(TMMonitoringPanelEventStatus, NX_PROP(EventPointer), NX_PROP(EventBufferCycleCounter))

void TPanelWriteProgressionStatus::NotifyPanelProgressChanged() {
  if (Owner()) Owner()->DoPanelProgressChanged(*this);
}

#define HRVS_TROUBLE_SETTER(Name, Field, Type)                          \
  void TMGlobalSystemStatus::Set##Name(Type v) {                        \
    if (v == Field) return;                                             \
    Field = v;                                                          \
    if (Owner()) Owner()->DoGlobalSystem##Name##Changed(Field);         \
  }
HRVS_TROUBLE_SETTER(TroublesGroup, group_, panel::TTroublesGroup)
HRVS_TROUBLE_SETTER(TroublesSystem, system_, panel::TTroublesSystem)
HRVS_TROUBLE_SETTER(TroublesDialer, dialer_, panel::TTroublesDialer)
HRVS_TROUBLE_SETTER(TroublesModule, module_, const panel::TTroublesModule&)
HRVS_TROUBLE_SETTER(TroublesBus, bus_, panel::TTroublesBus)
HRVS_TROUBLE_SETTER(TroublesGSM, gsm_, panel::TTroublesGSM)
HRVS_TROUBLE_SETTER(TroublesIP, ip_, panel::TTroublesIP)
#undef HRVS_TROUBLE_SETTER

void TMMonitoringPanelStatus::SetStatus(const panel::TPanelStatus& value) {
  if (value == status_) return;
  status_ = value;
  Changed = true;
}

void TMMonitoringPanelStatus::Update() {
  if (!Changed) return;
  Changed = false;
  if (Owner()) Owner()->DoMonitoringPanelStatusChanged(status_);
}

void TMMonitoringPanelEventStatus::Update() {
  if (Owner()) Owner()->DoMonitoringPanelEventStatusChanged(EventPointer, EventBufferCycleCounter);
}

}  // namespace monitoring
