// The kinds of in-cell editor a tree cell can hold (one byte, in this order).
#pragma once

#include <cstdint>

namespace controls {

enum class TvtEditorType : uint8_t {
  vt_None, vt_Default, vt_DefaultEdit, vc_Button, vc_HotButton, vc_CheckBox, vc_RadioButton, vc_ComboBox,
  vc_ComboList, vc_PercentBar, Rz_Button, Rz_BitButton, Rz_ButtonEdit, Rz_DateTimeEdit, Rz_DateTimePicker,
  Rz_Edit, Rz_ComboBox, Rz_MaskEdit, Rz_NumericEdit, Rz_SpinEdit, Rz_TimeSpinEdit, Rz_MenuButton,
  png_BitButton, Tms_CheckListEdit, Tms_EditButton, Tms_TreeComboBox, vt_UnicodeEdit
};

}  // namespace controls
