// The program's own message box as the core sees it. The core has no windows: it calls
// AppMessageBox, which hands the box to the dialog the window code registered
// (SetAppMessageHook) or, without one, writes the caption and text to standard error.
// Button and dialog kinds, their default captions and results live here so that the
// window code and the core share one table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace foundation {

// Kinds of buttons a caller lists.
enum class TMsgDlgBtn : uint8_t { mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6, mbAll = 7 };
// The icon shown at the left of the text.
enum class TMsgDlgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Results of the buttons, and of a box closed without one (mrCancel).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 12;

struct TMsgDlgButtonInfo {
  const char* DefaultCaption;  // with "&" before the underlined letter
  const char* ComponentName;
  int Result;
};
const TMsgDlgButtonInfo& ButtonInfo(TMsgDlgBtn Kind);

// Lines joined by CR LF: separator of 27 "-", the caption, separator, the text,
// separator, every button caption followed by three spaces with each "&" removed,
// separator. The text Ctrl+C puts on the clipboard.
std::string ComposeMessageBoxText(const std::string& Caption, const std::string& Msg,
                                  const std::vector<std::string>& ButtonCaptions);

// Where a box of BoxW x BoxH goes when centred on an owner's inner area (screen position
// OwnerX, OwnerY, size OwnerW x OwnerH) and kept on a screen of ScreenW x ScreenH: a
// negative left or top becomes 0, a box crossing the right or bottom edge is moved back
// to touch it.
struct TBoxPosition {
  int Left = 0;
  int Top = 0;
};
TBoxPosition PlaceBoxOnOwner(int OwnerX, int OwnerY, int OwnerW, int OwnerH, int BoxW, int BoxH, int ScreenW,
                             int ScreenH);

// What the window code registers: shows the box modally and answers the pressed button's
// result (mrCancel when closed without one). Captions[i] names button i when given.
using TAppMessageHook = std::function<int(const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                                          const std::vector<TMsgDlgBtn>& Buttons,
                                          const std::vector<std::string>& Captions)>;
// Registers the dialog (an empty function removes it).
void SetAppMessageHook(TAppMessageHook Hook);
bool HasAppMessageHook();

// Shows the box through the registered dialog. Without one, "Caption: Msg" goes to
// standard error and the answer is that of a box closed without a button (mrCancel), so a
// question is never answered "yes" on nobody's behalf.
int AppMessageBox(const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                  const std::vector<TMsgDlgBtn>& Buttons, const std::vector<std::string>& Captions = {});

}  // namespace foundation
