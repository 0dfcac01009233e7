/*
 * Extends the WQ/RT container's handler hand-out, copy and comparison with one more group and one
 * value, each time running the base class's version as well.
 */
#include "panel/options/system_options_rt.h"

namespace panel {

HRVS_OPTION_DEFINE(TSPDialerReportOptions, HRVS_SP_DIALER_REPORT_OPTIONS)

HRVS_OPTION_TABLE(TSPSystemOptions, HRVS_SP_SYSTEM_OPTIONS_VALUES)
HRVS_OPTION_FIELD_OPS(TSPSystemOptions, HRVS_SP_SYSTEM_OPTIONS_VALUES)

void TSPSystemOptions::SetOnChanged(foundation::TNotifyEvent Handler) {
  inherited::SetOnChanged(Handler);
  HRVS_SP_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_HANDLER_)
}

void TSPSystemOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSPSystemOptions*>(&Source);
  // A plain TMGSystemOptions source has had its groups copied by the inherited call; the two
  // additions here keep their values.
  if (!source) return;
  AssignFields(*source);
  HRVS_SP_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_COPY_)
}

bool TSPSystemOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  // For such a source the cast gives null, so it compares as different even right after it was
  // assigned.
  const auto* source = dynamic_cast<const TSPSystemOptions*>(Source);
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source)
                        HRVS_SP_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_DIFF_);
}

NX_DEFINE_CLASS(TRT44SystemOptions)

}  // namespace panel
