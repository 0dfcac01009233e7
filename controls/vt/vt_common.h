// Small pieces the controls' sources share: text conversions, key tests and layout flags.
#pragma once

#include <QLatin1Char>
#include <QString>
#include <Qt>
#include <string>

#include "controls/vt/vt_types.h"
#include "foundation/format_settings.h"

namespace controls {

// A text of the program's own (UTF-8) as a Qt string.
inline QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The short date format of the program's settings as a Qt date pattern ("m" is the month).
inline QString QtDateFormat() {
  const auto& fs = foundation::FormatSettings();
  QString format;
  for (const char c : fs.ShortDateFormat) {
    if (c == 'm')
      format += QLatin1Char('M');
    else if (c == '/')
      format += QLatin1Char(fs.DateSeparator);
    else
      format += QLatin1Char(c);
  }
  return format;
}

// The horizontal alignment of a cell's text; left unless right or centred.
inline Qt::Alignment HorizontalOf(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

inline bool IsShiftOrCtrl(Qt::KeyboardModifiers m) { return m & (Qt::ShiftModifier | Qt::ControlModifier); }

inline bool IsReturnKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The caption of the skinned buttons and check boxes: one line, "&" marks the mnemonic.
inline constexpr int kCaptionFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;

}  // namespace controls
