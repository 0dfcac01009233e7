/*
 * Hands a change handler, a copy or a comparison to a whole family of option groups. Each
 * container runs its base class's part and expands its group list with a macro that yields one
 * statement or one || term per group; its plain values go through AssignFields and FieldsDiffer. A
 * group added to a list thus takes part in all three operations, while a member declared outside
 * it must be handled by hand.
 */
#include "panel/options/system_options_containers.h"

namespace panel {

NX_DEFINE_CLASS(TPanelSysOption)

// ---- Ventrima -----------------------------------------------------------------------------------

HRVS_OPTION_TABLE(TKRNSystemOptions, HRVS_KRN_SYSTEM_OPTIONS_VALUES)
HRVS_OPTION_FIELD_OPS(TKRNSystemOptions, HRVS_KRN_SYSTEM_OPTIONS_VALUES)

void TKRNSystemOptions::SetOnChanged(foundation::TNotifyEvent Handler) {
  inherited::SetOnChanged(Handler);
  // The expanded statements use the parameter by its name, Handler, so renaming it breaks the
  // macro; the copy and difference macros likewise need a local called source.
  HRVS_KRN_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_HANDLER_)
}

void TKRNSystemOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TKRNSystemOptions*>(&Source);
  if (!source) return;
  HRVS_KRN_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_COPY_)
  AssignFields(*source);
}

bool TKRNSystemOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TKRNSystemOptions*>(Source);
  // Each expanded term begins with its own ||, which is why no operator stands before the list.
  // The null test must stay first, as later terms dereference source.
  return !source || inherited::IsDifferent(Source) HRVS_KRN_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_DIFF_) ||
         FieldsDiffer(*source);
}

// ---- WQ/RT --------------------------------------------------------------------------------------

HRVS_OPTION_TABLE(TMGSystemOptions, HRVS_MG_SYSTEM_OPTIONS_VALUES)
HRVS_OPTION_FIELD_OPS(TMGSystemOptions, HRVS_MG_SYSTEM_OPTIONS_VALUES)

void TMGSystemOptions::SetOnChanged(foundation::TNotifyEvent Handler) {
  inherited::SetOnChanged(Handler);
  HRVS_MG_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_HANDLER_)
}

void TMGSystemOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TMGSystemOptions*>(&Source);
  if (!source) return;
  HRVS_MG_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_COPY_)
  AssignFields(*source);
}

bool TMGSystemOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TMGSystemOptions*>(Source);
  return !source || inherited::IsDifferent(Source) HRVS_MG_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_DIFF_) ||
         FieldsDiffer(*source);
}

// ---- Solvanta -----------------------------------------------------------------------------------

HRVS_OPTION_TABLE(TSolvanta_SystemOptions, HRVS_SOLVANTA_SYSTEM_OPTIONS_VALUES)
HRVS_OPTION_FIELD_OPS(TSolvanta_SystemOptions, HRVS_SOLVANTA_SYSTEM_OPTIONS_VALUES)

void TSolvanta_SystemOptions::SetOnChanged(foundation::TNotifyEvent Handler) {
  inherited::SetOnChanged(Handler);
  HRVS_SOLVANTA_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_HANDLER_)
  FBDMQ3Functions.SetOnChanged(Handler);
}

void TSolvanta_SystemOptions::SetBDMQ3Functions(const TSolvanta_BDMQ3Options* Value) {
  // Tests the address, not the values: handing back the group got from BDMQ3Functions() ends here
  // without a change mark, while an equal group in another object goes on to be copied.
  if (!Value || Value == &FBDMQ3Functions) return;
  FBDMQ3Functions.Assign(*Value);
  SetChanged(true);
}

void TSolvanta_SystemOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_SystemOptions*>(&Source);
  if (!source) return;
  HRVS_SOLVANTA_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_COPY_)
  AssignFields(*source);
}

bool TSolvanta_SystemOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TSolvanta_SystemOptions*>(Source);
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source)
                        HRVS_SOLVANTA_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_DIFF_);
}

}  // namespace panel
