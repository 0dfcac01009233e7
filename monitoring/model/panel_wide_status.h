// What belongs to the panel as a whole: the progress of a programming write, the trouble
// groups, the panel status flags and the position of the panel's event buffer.
#pragma once

#include "monitoring/model/status_items.h"

namespace monitoring {

// The two counters are plain fields that raise nothing when written. Set both, then call
// NotifyPanelProgressChanged, which hands the whole object to the owner's hook.
class TPanelWriteProgressionStatus : public TMStatusItem {
  NX_CLASS(TPanelWriteProgressionStatus, netmsg::TPSPersistent)
 public:
  TPanelWriteProgressionStatus() = default;
  // TMonitoring passes itself here while it is still being constructed, so nothing in this
  // constructor may call into the owner.
  explicit TPanelWriteProgressionStatus(TMonitoring* owner) { SetOwner(owner); }
  int32_t BytesSent = 0;
  // The same spelling is listed as a property in NX_DEFINE_CLASS, so the two have to change
  // together.
  int32_t TobalBytesToSend = 0;
  void NotifyPanelProgressChanged();
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
 private:
  // Mutable because Write_Data is const and still has to raise it.
  mutable bool streaming_ = false;
};

// Holds each trouble group twice: as a typed set for callers and as a bit mirror for the stream.
// The setters keep the two in step, so the fields should not be written directly.
class TMGlobalSystemStatus : public TMStatusItem {
  NX_CLASS(TMGlobalSystemStatus, netmsg::TPSPersistent)
 public:
  TMGlobalSystemStatus() = default;
  explicit TMGlobalSystemStatus(TMonitoring* owner) { SetOwner(owner); }
  panel::TTroublesGroup TroublesGroup() const { return group_; }
  void SetTroublesGroup(panel::TTroublesGroup v);
  panel::TTroublesSystem TroublesSystem() const { return system_; }
  void SetTroublesSystem(panel::TTroublesSystem v);
  panel::TTroublesDialer TroublesDialer() const { return dialer_; }
  void SetTroublesDialer(panel::TTroublesDialer v);
  const panel::TTroublesModule& TroublesModule() const { return module_; }
  void SetTroublesModule(const panel::TTroublesModule& v);
  panel::TTroublesBus TroublesBus() const { return bus_; }
  void SetTroublesBus(panel::TTroublesBus v);
  panel::TTroublesGSM TroublesGSM() const { return gsm_; }
  void SetTroublesGSM(panel::TTroublesGSM v);
  panel::TTroublesIP TroublesIP() const { return ip_; }
  void SetTroublesIP(panel::TTroublesIP v);
  // The mirrors in stream order: Group, System, Dialer, Module, Bus, GSM, IP.
  const TBitMirror& Mirror(int i) const { return mirrors_[i]; }

  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
 private:
  // The index is the slot used by the setters and by Read_Data: entry 3, sized 33, belongs to
  // TroublesModule. Reordering the entries would give groups the wrong mirror.
  TBitMirror mirrors_[7] = {TBitMirror(11), TBitMirror(18), TBitMirror(11), TBitMirror(33),
                            TBitMirror(9), TBitMirror(8), TBitMirror(6)};
  panel::TTroublesGroup group_;
  panel::TTroublesSystem system_;
  panel::TTroublesDialer dialer_;
  panel::TTroublesModule module_;
  panel::TTroublesBus bus_;
  panel::TTroublesGSM gsm_;
  panel::TTroublesIP ip_;
};

// Splits storing from reporting, so a decoder can set the status several times and raise one hook
// with Update.
class TMMonitoringPanelStatus : public TMStatusItem {
  NX_CLASS(TMMonitoringPanelStatus, netmsg::TPSPersistent)
 public:
  TMMonitoringPanelStatus() = default;
  explicit TMMonitoringPanelStatus(TMonitoring* owner) { SetOwner(owner); }
  const panel::TPanelStatus& Status() const { return status_; }
  // A real change sets Changed; reported only by Update.
  void SetStatus(const panel::TPanelStatus& value);
  bool Changed = false;
  void Update();
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;

 private:
  // The initial size only; Read_Data replaces the whole mirror with the one from the stream.
  TBitMirror mirror_ = TBitMirror(71);
  panel::TPanelStatus status_;
};

// Has no stream methods of its own: both numbers are listed as properties. Set both before Update,
// since one hook call carries the pair.
class TMMonitoringPanelEventStatus : public TMStatusItem {
  NX_CLASS(TMMonitoringPanelEventStatus, netmsg::TPSPersistent)
 public:
  TMMonitoringPanelEventStatus() = default;
  explicit TMMonitoringPanelEventStatus(TMonitoring* owner) { SetOwner(owner); }
  int64_t EventPointer = 0;
  int64_t EventBufferCycleCounter = 0;
  // Raises every time.
  void Update();
};

}  // namespace monitoring
