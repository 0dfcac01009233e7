/*
 * Defines the timing classes' field operations and the two time-of-day setters. TKRNPanelTiming
 * and TMGBasePanelTiming spell out the pieces so that their comparison goes through
 * SameTimingValue. Their setters use the same test, so a value a setter ignores does not count as
 * a difference either.
 */
#include "panel/options/panel_timings.h"

#include "netmsg/published_properties.h"

// The field operations of a timing with a date-time: as the pattern's, compared through
// SameTimingValue.
#define HRVS_TIMING_DIFF_(T, N, D, S, A) || !::panel::SameTimingValue(N(), Source.N())
// The leading false lets every field add its own "|| !SameTimingValue(...)" term, the first one
// included.
#define HRVS_TIMING_FIELD_OPS(Class, LIST)                                          \
  void Class::AssignFields(const Class& Source) { LIST(HRVS_OPT_COPY_) }            \
  bool Class::FieldsDiffer(const Class& Source) const { return false LIST(HRVS_TIMING_DIFF_); }

namespace panel {

HRVS_OPTION_TABLE(TKRNPanelTiming, HRVS_KRN_PANEL_TIMING)
HRVS_TIMING_FIELD_OPS(TKRNPanelTiming, HRVS_KRN_PANEL_TIMING)
HRVS_OPTION_DEFAULT_OPS(TKRNPanelTiming)
HRVS_OPTION_DEFINE(TOLAPanelTiming, HRVS_OLA_PANEL_TIMING)
HRVS_OPTION_TABLE(TMGBasePanelTiming, HRVS_MG_BASE_PANEL_TIMING)
HRVS_TIMING_FIELD_OPS(TMGBasePanelTiming, HRVS_MG_BASE_PANEL_TIMING)
HRVS_OPTION_DEFAULT_OPS(TMGBasePanelTiming)
HRVS_OPTION_DEFINE(TMGPanelTiming, HRVS_MG_PANEL_TIMING)
NX_DEFINE_CLASS(TRT44PanelTiming)
HRVS_OPTION_DEFINE(TWQ1550PanelTiming, HRVS_WQ1550_PANEL_TIMING)

void TKRNPanelTiming::SetTestReportTimeOfDay(const double& Value) {
  // Returning here keeps the old value and leaves the object unmarked.
  if (SameTimingValue(FTestReportTimeOfDay, Value)) return;
  FTestReportTimeOfDay = Value;
  SetChanged(true);
}

void TMGBasePanelTiming::SetTestReportTimeOfDay(const double& Value) {
  if (SameTimingValue(FTestReportTimeOfDay, Value)) return;
  FTestReportTimeOfDay = Value;
  SetChanged(true);
}

}  // namespace panel
