/*
 * Holds the code of the WQ1550 option groups and of the container that owns them. Most of it is
 * generated from the header's lists; written by hand are the area switch, which tells a callback,
 * and the copy and compare functions of the arming group and the container. The container walks
 * its group list to pass on the handler, copy and compare, then treats its own values separately.
 */
#include "panel/options/system_options_wq1550.h"

namespace panel {

HRVS_OPTION_DEFINE(TWQ1550GeneralOptionsA, HRVS_WQ1550_GENERAL_OPTIONS_A)
HRVS_OPTION_DEFINE(TWQ1550GeneralOptionsC, HRVS_WQ1550_GENERAL_OPTIONS_C)
HRVS_OPTION_DEFINE(TWQ1550GeneralOptionsD, HRVS_WQ1550_GENERAL_OPTIONS_D)
HRVS_OPTION_DEFINE(TWQ1550ZoneOptionsA, HRVS_WQ1550_ZONE_OPTIONS_A)
HRVS_OPTION_DEFINE(TWQ1550ZoneOptionsB, HRVS_WQ1550_ZONE_OPTIONS_B)
HRVS_OPTION_DEFINE(TWQ1550DialerOptionsA, HRVS_WQ1550_DIALER_OPTIONS_A)
HRVS_OPTION_DEFINE(TWQ1550DialerOptionsB, HRVS_WQ1550_DIALER_OPTIONS_B)
HRVS_OPTION_DEFINE(TWQ1550DialerOptionsC, HRVS_WQ1550_DIALER_OPTIONS_C)

void TWQ1550GeneralOptionsA::SetAreaEnabled(const bool& Value) {
  // Setting the value already held ends here: no callback and no change mark.
  if (!StoreIfDifferent(FAreaEnabled, Value)) return;
  // The field already has the new value, so a callback that reads AreaEnabled sees it. The test is
  // needed because calling an empty std::function throws.
  if (OnPartitioning) OnPartitioning(Value);
  SetChanged(true);
}

// Two macros replace HRVS_OPTION_DEFINE here, since Assign and IsDifferent are written out below.
HRVS_OPTION_TABLE(TWQ1550ArmingDisarmingOptions, HRVS_WQ1550_ARMING_DISARMING_OPTIONS)
HRVS_OPTION_FIELD_OPS(TWQ1550ArmingDisarmingOptions, HRVS_WQ1550_ARMING_DISARMING_OPTIONS)

void TWQ1550ArmingDisarmingOptions::Assign(const netmsg::TPersistent& Source) {
  // The base part runs for every source; the fields are copied just when the source is of this
  // class.
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550ArmingDisarmingOptions*>(&Source)) AssignFields(*source);
}

// A null source and one of another class both give a null cast and so take the same exit. The
// container's IsDifferent answers true in that case.
bool TWQ1550ArmingDisarmingOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550ArmingDisarmingOptions*>(Source);
  if (!source) return false;
  return inherited::IsDifferent(Source) || FieldsDiffer(*source);
}

HRVS_OPTION_TABLE(TWQ1550SystemOptions, HRVS_WQ1550_SYSTEM_OPTIONS_VALUES)
HRVS_OPTION_FIELD_OPS(TWQ1550SystemOptions, HRVS_WQ1550_SYSTEM_OPTIONS_VALUES)

void TWQ1550SystemOptions::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The list passes the handler to each group, so a group added to it needs no new line here.
  inherited::SetOnChanged(Handler);
  HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_HANDLER_)
}

// A source of another class leaves the groups and the container's own values as they were.
void TWQ1550SystemOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ1550SystemOptions*>(&Source);
  if (!source) return;
  HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_COPY_)
  AssignFields(*source);
}

// Each group's expansion brings its own leading ||, which is why none stands before the macro. The
// null test comes first, so the later terms can use source.
bool TWQ1550SystemOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550SystemOptions*>(Source);
  return !source || inherited::IsDifferent(Source) HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_DIFF_) ||
         FieldsDiffer(*source);
}

}  // namespace panel
