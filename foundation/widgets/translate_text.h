// The windows' texts: TranslateConst as a QString.
#pragma once

#include <QString>
#include <cstdint>

#include "foundation/language_manager.h"

namespace foundation {

// The text of the number in the current language (English when it has none), for a window.
inline QString TranslateQ(int32_t Id, const char* English) { return QString::fromStdString(TranslateConst(Id, English)); }

}  // namespace foundation
