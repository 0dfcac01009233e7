// What the modules that program their own image through map strings share beyond their map
// lists: the start of their FillModule and UpdateModule, and the reader and writer of a timed
// output whose fields lie at one occurrence of the unit's output keys.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgms.h"

#include <functional>

namespace panel {

// Without internal mapping only the owner's OnFillModule (OnUpdateModule) is raised and false
// comes back; with it the module's own step runs (raising OnModuleFilled, OnUpdateModule) and
// true comes back: the caller's readers (writers) follow.
bool StartMappedFill(TPanelModule& Module);
bool StartMappedUpdate(TPanelModule& Module);

// The keys of a timed output's fields, in the order they are read and written.
struct TTimedPGMKeys {
  const char* ActivationEvent;
  const char* ActivationFeature;
  const char* ActivationStart;
  const char* ActivationEnd;
  const char* DeactivationEvent;
  const char* DeactivationFeature;
  const char* DeactivationStart;
  const char* DeactivationEnd;
  const char* Delay;
  const char* BaseTime;  // set: minutes
  const char* Timed;
  const char* NormallyClosed;
};

// Reads one field of a timed output by key into Values (the bytes read; 0: nothing), and
// writes one.
using TTimedPGMFieldReader = std::function<int32_t(const char* Key, TValuesArray& Values)>;
using TTimedPGMFieldWriter = std::function<void(const char* Key, const TValuesArray& Values)>;

// The fields of Pgm through the output's and its events' setters; a field whose read gives
// nothing stays.
void ReadTimedPGMFields(TTimed_PGM& Pgm, const TTimedPGMKeys& Keys, const TTimedPGMFieldReader& Read);
// Event values, features and ranges as their low byte, flags through their masks.
void WriteTimedPGMFields(const TTimed_PGM& Pgm, const TTimedPGMKeys& Keys, const TTimedPGMFieldWriter& Write);

// Output Index (from 0) of the module's PGMList at occurrence Index + 1 (ReadTimedPGMFields).
// Nothing for an index the list lacks or an output that is not timed.
void ReadMappedTimedPGM(TPanelModule& Module, const TMapTable& Table, const TTimedPGMKeys& Keys, int Index);
// The writer: event values, features and ranges as their low byte, flags through their masks.
void WriteMappedTimedPGM(TPanelModule& Module, const TMapTable& Table, const TTimedPGMKeys& Keys, int Index);

}  // namespace panel
