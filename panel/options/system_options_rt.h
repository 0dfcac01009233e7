// The system options of the RT and Y43 panels: the WQ/RT container with an extended dialer
// report option group and one keypad option. TRT44SystemOptions is the same object under
// the RT44 panel's own class name. Every property is public.
#pragma once

#include "panel/options/system_options_containers.h"

namespace panel {

#define HRVS_SP_DIALER_REPORT_OPTIONS(X)                                \
  X(bool, BellSquawkUponAlarmEventConfirmation, false, public, plain)   \
  X(bool, BellSquawkUponClosedEventConfirmation, false, public, plain)  \
  X(bool, KeypadSquawkUponClosedEventConfirmation, false, public, plain)

// Its comparison overrides the virtual one, so that a comparison through the base class
// (a list's or a container's) sees the three additions too.
class TSPDialerReportOptions : public TMGDialerReportOptions {
  HRVS_OPTION_CLASS(TSPDialerReportOptions, TMGDialerReportOptions, HRVS_SP_DIALER_REPORT_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSPDialerReportOptions)
};

#define HRVS_SP_SYSTEM_OPTIONS_GROUPS(G) G(TSPDialerReportOptions, DialerReportOptions, plain)
#define HRVS_SP_SYSTEM_OPTIONS_VALUES(X) X(bool, LiveDisplayModeForWirelessKeypad, false, public, plain)

class TSPSystemOptions : public TMGSystemOptions {
  HRVS_OPTION_CLASS(TSPSystemOptions, TMGSystemOptions, HRVS_SP_SYSTEM_OPTIONS_VALUES)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSPSystemOptions)
  // The WQ/RT hand-out, then the same handler to DialerReportOptions.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  HRVS_SP_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_ACCESS_)

 protected:
  HRVS_SP_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_FIELD_)
};

class TRT44SystemOptions : public TSPSystemOptions {
  NX_CLASS(TRT44SystemOptions, TSPSystemOptions)
 public:
  TRT44SystemOptions() = default;
  explicit TRT44SystemOptions(foundation::IHvxIntfBase* OwnerObject) : TRT44SystemOptions() {
    SetOwner(OwnerObject);
  }
};

}  // namespace panel
