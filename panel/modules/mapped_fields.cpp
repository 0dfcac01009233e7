/*
 * Moves a timed output's settings between a module's EEPROM image and its TTimed_PGM object, and
 * decides whether a module fills and updates itself or leaves that to its owner. The mapped pair
 * finds the output in the PGMList and wraps ReadMapItem or WriteMapItem in a callback; the field
 * pair walks the keys and knows the image only through that callback. The two field functions
 * mirror each other, so a field added to one needs its counterpart in the other.
 */
#include "panel/modules/mapped_fields.h"

namespace panel {

bool StartMappedFill(TPanelModule& Module) {
  if (!Module.UseInternalMapping) {
    if (Module.OnFillModule) Module.OnFillModule(&Module);
    return false;
  }
  // The qualified name bypasses virtual dispatch: an override of FillModule that starts with this
  // helper would otherwise call itself without end.
  Module.TPanelModule::FillModule();
  return true;
}

bool StartMappedUpdate(TPanelModule& Module) {
  if (!Module.UseInternalMapping) {
    if (Module.OnUpdateModule) Module.OnUpdateModule(&Module);
    return false;
  }
  Module.TPanelModule::UpdateModule();
  return true;
}

void ReadTimedPGMFields(TTimed_PGM& Pgm, const TTimedPGMKeys& Keys, const TTimedPGMFieldReader& Read) {
  TValuesArray v;
  // The check on v comes before any use of v[0], which is undefined on an empty vector. All the
  // reads share v, so each value is used before the next read.
  const auto read = [&](const char* Key) { return Read(Key, v) != 0 && !v.empty(); };
  TKRN_PGMEvent& on = Pgm.PGM_EventActivation();
  TKRN_PGMEvent& off = Pgm.PGM_EventDeActivation();
  if (read(Keys.ActivationEvent)) on.SetEventVal(v[0]);
  if (read(Keys.ActivationFeature)) on.SetEventFeatureVal(v[0]);
  if (read(Keys.ActivationStart)) on.SetEventRangeStart(v[0]);
  if (read(Keys.ActivationEnd)) on.SetEventRangeEnd(v[0]);
  if (read(Keys.DeactivationEvent)) off.SetEventVal(v[0]);
  if (read(Keys.DeactivationFeature)) off.SetEventFeatureVal(v[0]);
  if (read(Keys.DeactivationStart)) off.SetEventRangeStart(v[0]);
  if (read(Keys.DeactivationEnd)) off.SetEventRangeEnd(v[0]);
  if (read(Keys.Delay)) Pgm.SetPGM_Timer(v[0]);
  // Any non-zero byte means minutes. The writer sends 0xFF for a set flag, so whichever single bit
  // survives the mask still reads back as set.
  if (read(Keys.BaseTime)) Pgm.SetPGMBaseTime(v[0] != 0 ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  if (read(Keys.Timed)) Pgm.SetPGM_Timed(v[0] != 0);
  if (read(Keys.NormallyClosed)) Pgm.SetPGM_Normally_closed(v[0] != 0);
}

void WriteTimedPGMFields(const TTimed_PGM& Pgm, const TTimedPGMKeys& Keys, const TTimedPGMFieldWriter& Write) {
  const auto write = [&](const char* Key, uint32_t Value) {
    // One byte goes out per field: a Value of 300 (0x12C) is written as 0x2C, which is 44.
    Write(Key, TValuesArray{static_cast<uint8_t>(Value & 0xFF)});
  };
  // A flag's byte: the mask keeps every bit but the flag's as it stands.
  const auto flag = [](bool Value) { return Value ? 0xFFu : 0u; };
  const TKRN_PGMEvent& on = Pgm.PGM_EventActivation();
  const TKRN_PGMEvent& off = Pgm.PGM_EventDeActivation();
  write(Keys.ActivationEvent, on.EventVal());
  write(Keys.ActivationFeature, static_cast<uint32_t>(on.EventFeatureVal()));
  write(Keys.ActivationStart, on.EventRangeStart());
  write(Keys.ActivationEnd, on.EventRangeEnd());
  write(Keys.DeactivationEvent, off.EventVal());
  write(Keys.DeactivationFeature, static_cast<uint32_t>(off.EventFeatureVal()));
  write(Keys.DeactivationStart, off.EventRangeStart());
  write(Keys.DeactivationEnd, off.EventRangeEnd());
  write(Keys.Delay, Pgm.PGM_Timer());
  write(Keys.BaseTime, flag(Pgm.PGMBaseTime() == TBaseTime::tbtMinute));
  write(Keys.Timed, flag(Pgm.PGM_Timed()));
  write(Keys.NormallyClosed, flag(Pgm.PGM_Normally_closed()));
}

void ReadMappedTimedPGM(TPanelModule& Module, const TMapTable& Table, const TTimedPGMKeys& Keys, int Index) {
  auto* pgm = dynamic_cast<TTimed_PGM*>(Module.PGMList().GetItem(Index));
  if (!pgm) return;
  ReadTimedPGMFields(*pgm, Keys, [&](const char* Key, TValuesArray& Values) {
    return ReadMapItem(Module.EepromManager(), Table, Key, Values, Index + 1);
  });
}

void WriteMappedTimedPGM(TPanelModule& Module, const TMapTable& Table, const TTimedPGMKeys& Keys, int Index) {
  const auto* pgm = dynamic_cast<const TTimed_PGM*>(Module.PGMList().GetItem(Index));
  if (!pgm) return;
  WriteTimedPGMFields(*pgm, Keys, [&](const char* Key, const TValuesArray& Values) {
    WriteMapItem(Module.EepromManager(), Table, Key, Values, Index + 1, true);
  });
}

}  // namespace panel
