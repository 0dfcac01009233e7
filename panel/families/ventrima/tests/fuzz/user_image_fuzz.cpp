// Any bytes as the user records of a VU image (code, options, assignment, access byte, card
// options and serial of users 1 to 999): read into the panel twice, which must give the same
// users, and written back through the user list writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "panel/families/ventrima/user_codec.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/panel_model_classes.h"

namespace {

// From the code of user 1 (3056) to the end of the record of user 999.
constexpr size_t kUsersStart = 3056;
constexpr size_t kUsersBytes = 10 * 999;

std::vector<std::string> Codes(const panel::TVentrimaPanel_VU& Panel) {
  std::vector<std::string> codes;
  for (int i = 0; i < Panel.GetUserList()->Count(); ++i) codes.push_back(Panel.GetUserList()->GetItem(i)->UserCode());
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The extra user data the list writer stores is made by class name.
  static const bool registered = (panel::RegisterPanelModelClasses(), true);
  (void)registered;
  panel::TPanelPtr<panel::TVentrimaPanel_VU> panel = panel::CreatePanelObject<panel::TVentrimaPanel_VU>();
  std::memcpy(panel->EEpromManager()->EEpromFile().Memory() + kUsersStart, data, std::min(size, kUsersBytes));
  panel->FillUserGroup();
  const std::vector<std::string> codes = Codes(*panel);
  const int permissions = panel->GetAlarmPermissionList()->Count();
  panel->FillUserGroup();
  if (Codes(*panel) != codes || panel->GetAlarmPermissionList()->Count() != permissions) __builtin_trap();
  panel->SetUserList(panel->GetUserList());

  (void)panel::ventrima::DecodeUserCode({data, std::min<size_t>(size, 3)});
  return 0;
}
