/*
 * Generates the code of the Ventrima option groups from the header's lists. The partition group
 * adds one shared function through which its eight setters store, announce and mark a change.
 */
#include "panel/options/ventrima_options.h"

namespace panel {

HRVS_OPTION_DEFINE(TKRNPanelExtraOptions, HRVS_KRN_PANEL_EXTRA_OPTIONS)
HRVS_OPTION_DEFINE(TKRNSystemOptions1, HRVS_KRN_SYSTEM_OPTIONS1)
HRVS_OPTION_DEFINE(TKRNPartitionOptions1, HRVS_KRN_PARTITION_OPTIONS1)
HRVS_OPTION_DEFINE(TKRNPartitionOptions2, HRVS_KRN_PARTITION_OPTIONS2)
HRVS_OPTION_DEFINE(TKRNSystemOptions2, HRVS_KRN_SYSTEM_OPTIONS2)
HRVS_OPTION_DEFINE(TKRNSystemOptions3, HRVS_KRN_SYSTEM_OPTIONS3)
HRVS_OPTION_DEFINE(TKRNRestrictOptions, HRVS_KRN_RESTRICT_OPTIONS)
HRVS_OPTION_DEFINE(TKRNDialerOptions1, HRVS_KRN_DIALER_OPTIONS1)
HRVS_OPTION_DEFINE(TKRNDialerOptions2, HRVS_KRN_DIALER_OPTIONS2)
HRVS_OPTION_DEFINE(TKRNAccessOptions, HRVS_KRN_ACCESS_OPTIONS)

void TKRNPartitionOptions1::SetPart(bool& Field, int32_t PartNo, bool Value) {
  // Field is one of the group's own switches, passed by reference, so the store changes the group
  // itself. An equal value stops here.
  if (!StoreIfDifferent(Field, Value)) return;
  if (OnEnablingPartition) OnEnablingPartition(PartNo, Value);
  SetChanged(true);
}

}  // namespace panel
