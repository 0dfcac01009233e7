/*
 * Holds the table of message box buttons, the clipboard text and placement of a box, and the hook
 * through which a box is shown. AppMessageBox passes its arguments to the registered hook and
 * returns its answer; without a hook it writes to standard error and answers mrCancel. The hook is
 * the only shared state that changes, and each access to it takes gHookLock.
 */
#include "foundation/app_message.h"

#include <cstdio>
#include <mutex>

namespace foundation {

namespace {

// The order must follow the values of TMsgDlgBtn, because ButtonInfo uses the kind as the index.
constexpr TMsgDlgButtonInfo kButtons[] = {
    {"&Yes", "Yes", mrYes},       {"&No", "No", mrNo},          {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel}, {"&Abort", "Abort", mrAbort}, {"&Retry", "Retry", mrRetry},
    {"&Ignore", "Ignore", mrIgnore}, {"&All", "All", mrAll},
};

// Guards gHook: the hook is set by the window code and read wherever a box is shown.
std::mutex gHookLock;
TAppMessageHook gHook;

}  // namespace

const TMsgDlgButtonInfo& ButtonInfo(TMsgDlgBtn Kind) {
  auto index = static_cast<size_t>(Kind);
  // A kind past the end of the table gets the OK entry instead of a read outside it.
  return kButtons[index < std::size(kButtons) ? index : static_cast<size_t>(TMsgDlgBtn::mbOK)];
}

std::string ComposeMessageBoxText(const std::string& Caption, const std::string& Msg,
                                  const std::vector<std::string>& ButtonCaptions) {
  const std::string separator(27, '-');
  std::string buttons;
  for (const auto& caption : ButtonCaptions) {
    for (char c : caption)
      if (c != '&') buttons += c;
    buttons += "   ";
  }
  const char* crlf = "\r\n";
  return separator + crlf + Caption + crlf + separator + crlf + Msg + crlf + separator + crlf + buttons + crlf +
         separator;
}

TBoxPosition PlaceBoxOnOwner(int OwnerX, int OwnerY, int OwnerW, int OwnerH, int BoxW, int BoxH, int ScreenW,
                             int ScreenH) {
  TBoxPosition p;
  // An owner at 100 with width 400 and a box of 200 give 100 + 200 - 100 = 200.
  p.Left = OwnerX + OwnerW / 2 - BoxW / 2;
  p.Top = OwnerY + OwnerH / 2 - BoxH / 2;
  if (p.Left < 0) p.Left = 0;
  if (p.Top < 0) p.Top = 0;
  if (p.Left + BoxW > ScreenW) p.Left = ScreenW - BoxW;
  if (p.Top + BoxH > ScreenH) p.Top = ScreenH - BoxH;
  return p;
}

void SetAppMessageHook(TAppMessageHook Hook) {
  std::lock_guard lock(gHookLock);
  gHook = std::move(Hook);
}

bool HasAppMessageHook() {
  std::lock_guard lock(gHookLock);
  return static_cast<bool>(gHook);
}

int AppMessageBox(const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                  const std::vector<TMsgDlgBtn>& Buttons, const std::vector<std::string>& Captions) {
  // Copied under the lock and called after it is released: a modal box may stay open for long, and
  // a hook that itself calls these functions would otherwise block on the mutex.
  TAppMessageHook hook;
  {
    std::lock_guard lock(gHookLock);
    hook = gHook;
  }
  if (hook) return hook(Msg, Caption, DlgType, Buttons, Captions);
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Msg.c_str());
  std::fflush(stderr);
  return mrCancel;
}

}  // namespace foundation
