// The main window's channel indicators as data: which colour and hint a driver message
// gives the WAN, SMS and OUT panes of the status bar, and the GSM modem's error texts.
#pragma once

#include <cstdint>
#include <string>

#include "driver/exports/nrx840_defs.h"
#include "receiver/datamodule/sm_thread.h"

namespace forms {

// Colours as the windows store them: 0x00BBGGRR.
using TColor = uint32_t;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clRed = 0x0000FF;

struct TIndicatorState {
  bool ChangeColour = false;  // false: the pane keeps its colour
  TColor Colour = 0;
  std::string Hint;
};

// The three things the output device reports.
enum class TOutputDeviceReport { Connected, Listening, Disconnected };

// "Unknown Error" and the code in 8 hexadecimal digits for a code without a text.
std::string GSMErrorText(uint32_t Code);

// Socket opened (1124) or closed (1125).
TIndicatorState WANIndicator(const receiver::TDMMessage& Msg);
// Modem connected (1131), port closed (1132), modem configured (1133).
TIndicatorState SMSIndicator(const receiver::TDMMessage& Msg);
// The modem's signal strength.
TIndicatorState SignalStrengthIndicator(int32_t Value);
TIndicatorState OutputIndicator(TOutputDeviceReport Report, TOutputType OutputType, const receiver::TDMMessage& Msg);

}  // namespace forms
