// The caller's records of the output and macro control of the Solvanta panels on protocol
// version 2: an action on an output or a macro of a home-automation bus module, and a
// macro's special mode for a set of modules. The windows fill them; the protocol turns them
// into the panel's output and macro messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace comm {

enum class TRiloActionType : uint8_t { mact_Output = 0, mact_Macro = 1 };

struct TRiloAction {
  TRiloActionType ActionType = TRiloActionType::mact_Output;
  std::string SerialNo;  // up to 10 characters: the module that holds the output or macro
  int32_t ActionNo = 0;  // the output number or the macro id
  uint16_t DimLevel = 0;
  uint16_t Delay = 0;  // seconds
};

struct TRiloActionCommand {
  TRiloAction RiloAction;
  uint8_t Command = 0;   // the action code
  int32_t MacroUID = 0;  // the macro an output follows; 0 for none
};

class TRiloActionCommandList : public std::vector<TRiloActionCommand> {
 public:
  using std::vector<TRiloActionCommand>::vector;
};

using TSerialNoList = std::vector<std::string>;  // module serial numbers, up to 8 characters

struct TMacroSpecialAction {
  int32_t MacroUID = 0;
  uint8_t Action = 0;
  TSerialNoList SerialNoList;
};

class TMacroSpecialActionList : public std::vector<TMacroSpecialAction> {
 public:
  using std::vector<TMacroSpecialAction>::vector;
};

}  // namespace comm
