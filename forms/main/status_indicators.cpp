/*
 * Turns driver messages and modem readings into pane states, each a colour and a hint, without
 * touching a window or keeping state between calls. Each indicator function picks a case from the
 * message number, the output report or the reading, then builds the hint from translated text. In
 * the messages wParam supplies the number shown, and for the WAN and SMS panes a negative lParam
 * means failure, which gives yellow. A message that a function does not handle yields the default
 * state: the colour stays and the hint is empty.
 */
#include "forms/main/status_indicators.h"

#include <cstdio>

#include "driver/exports/host_messages.h"
#include "foundation/language_manager.h"

namespace forms {

namespace {

using foundation::TranslateConst;

// The first "%d" of a (translated) format takes the number; a language file's text is never
// handed to printf.
std::string FormatNumber(const std::string& Format, long long Value) {
  std::string text = Format;
  const size_t at = text.find("%d");
  // Only the first "%d" is replaced, and a translation without one is returned unchanged, so the
  // number is then missing from the hint.
  if (at != std::string::npos) text.replace(at, 2, std::to_string(Value));
  return text;
}

TIndicatorState Coloured(TColor Colour, std::string Hint) { return {true, Colour, std::move(Hint)}; }

std::string Disconnected() { return TranslateConst(133, "Disconnected"); }

struct TGSMError {
  uint32_t Code;
  int TextID;
  const char* Text;
};

// Searched from the start by code, so the order is free and the text numbers need not follow it:
// 0x8500030B has 151, between 150 and 152. 0x85000313 has no entry and gets the unknown text.
constexpr TGSMError kGSMErrors[] = {
    {0x81000020, 144, "Configuration task cancelled"},
    {0x81000021, 145, "Polling status failed too many retries"},
    {0x85000303, 146, "SM Center missing"},
    {0x85000304, 147, "Phone failure"},
    {0x85000305, 148, "Phone reserved"},
    {0x85000306, 149, "Invalid text mode"},
    {0x85000307, 150, "Missing SIM card"},
    {0x85000308, 152, "SIM card failure"},
    {0x85000309, 153, "SIM card busy"},
    {0x8500030A, 154, "Wrong SIM card"},
    {0x8500030B, 151, "SIM card PIN required"},
    {0x8500030C, 155, "Modem memory failure"},
    {0x8500030D, 156, "Invalid SMS index"},
    {0x8500030E, 157, "Modem memory full"},
    {0x8500030F, 158, "Unknown SM center address"},
    {0x85000310, 159, "Network missing"},
    {0x85000311, 160, "Network timeout"},
    {0x85000312, 161, "Network unavailable"},
    {0x85000314, 162, "Incorect PIN"},
};

}  // namespace

std::string GSMErrorText(uint32_t Code) {
  for (const TGSMError& error : kGSMErrors)
    if (error.Code == Code) return TranslateConst(error.TextID, error.Text);
  // The longest result is 13 characters of text, 8 digits and the terminator, 22 bytes in all.
  // 0xABCD gives "Unknown Error0000ABCD".
  char text[32];
  std::snprintf(text, sizeof text, "Unknown Error%08X", static_cast<unsigned>(Code));
  return text;
}

TIndicatorState WANIndicator(const receiver::TDMMessage& Msg) {
  const auto port = static_cast<long long>(static_cast<int32_t>(Msg.wParam));
  switch (Msg.message) {
    case WM_WANListening:
      // Narrowing to 32 bits makes the top bit of an error code the sign: 0x80004005 counts as a
      // failure even if it arrives zero-extended in a wider lParam.
      if (static_cast<int32_t>(Msg.lParam) < 0) return Coloured(clYellow, FormatNumber(TranslateConst(132, "Failed to open socket: %d"), port));
      return Coloured(clLime, FormatNumber(TranslateConst(131, "Listening on socket: %d"), port));
    case WM_WANDisconnected:
      if (static_cast<int32_t>(Msg.lParam) < 0) return Coloured(clYellow, FormatNumber(TranslateConst(134, "Failed closing socket: %d"), port));
      return Coloured(clRed, Disconnected());
    default:
      return {};
  }
}

TIndicatorState SMSIndicator(const receiver::TDMMessage& Msg) {
  const auto port = static_cast<long long>(static_cast<int32_t>(Msg.wParam));
  switch (Msg.message) {
    case WM_GPRSModemConnected:
      if (static_cast<int32_t>(Msg.lParam) < 0)
        return Coloured(clYellow, FormatNumber(TranslateConst(136, "Failed to connect GSM modem: COM%d"), port));
      return Coloured(clLime, FormatNumber(TranslateConst(135, "GSM modem connected: COM%d"), port));
    case WM_GPRSModemDisconnected:
      if (static_cast<int32_t>(Msg.lParam) < 0)
        return Coloured(clYellow, FormatNumber(TranslateConst(139, "Failed to disconnect GSM modem: COM%d"), port));
      return Coloured(clRed, Disconnected());
    case WM_GPRSModemConfigResult:
      // Here lParam is both the failure flag and the code to look up. 0x8500030B is negative as a
      // signed value, and cast back to unsigned it finds "SIM card PIN required".
      if (static_cast<int32_t>(Msg.lParam) < 0)
        return Coloured(clYellow, TranslateConst(138, "Failed to configure GSM modem") + " " +
                                      GSMErrorText(static_cast<uint32_t>(Msg.lParam)));
      return Coloured(clLime, TranslateConst(137, "GSM modem ready"));
    default:
      return {};
  }
}

TIndicatorState SignalStrengthIndicator(int32_t Value) {
  // Zero counts as a lost network; any positive reading, such as 17, gives the same hint as a
  // configured modem.
  if (Value <= 0) return Coloured(clYellow, TranslateConst(142, "GSM modem error: GSM network lost"));
  return Coloured(clLime, TranslateConst(137, "GSM modem ready"));
}

TIndicatorState OutputIndicator(TOutputDeviceReport Report, TOutputType OutputType, const receiver::TDMMessage& Msg) {
  const auto port = static_cast<long long>(static_cast<int32_t>(Msg.wParam));
  // The number goes into a fixed suffix, so the translated part needs no "%d": port 2 gives
  // "Output on port: COM2".
  const std::string serial = TranslateConst(1492, "Output on port:") + FormatNumber(" COM%d", port);
  switch (Report) {
    case TOutputDeviceReport::Connected:
      if (OutputType == totSerial) return Coloured(clLime, serial);
      if (OutputType == totIP)
        return Coloured(clLime, TranslateConst(2520, "Automation software connected to port") + FormatNumber(" %d", port));
      return Coloured(clLime, "");
    case TOutputDeviceReport::Listening:
      // A serial port looks the same listening or connected, while IP output stays yellow until
      // the automation software connects.
      if (OutputType == totSerial) return Coloured(clLime, serial);
      if (OutputType == totIP)
        return Coloured(clYellow,
                        TranslateConst(2521, "Automation software NOT connected to port") + FormatNumber(" %d", port));
      return Coloured(clRed, "");
    case TOutputDeviceReport::Disconnected:
      return Coloured(clRed, Disconnected());
  }
  // Reached only by a value outside the three reports; the pane then keeps its colour.
  return {};
}

}  // namespace forms
