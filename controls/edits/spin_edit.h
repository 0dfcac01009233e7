// The older numeric spin edit and time spin edit: a line edit with a pair of repeating spin
// buttons inside its right edge (left for right-to-left layouts). The numeric edit shows two
// decorations while it does not have the focus (a character before positive values, a
// character instead of zero); the time edit keeps hours, minutes and seconds as fields and
// steps or overwrites the one under the caret. The rules live in edit_rules.h.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "controls/edits/edit_rules.h"
#include "controls/vt/vt_types.h"

class QToolButton;

namespace controls {

enum class TKvSpinDirection { sdUpDown, sdLeftRight };
enum class TKvSpinButtonType { sbUp, sbDown };

// AllowChange starts true; a handler that sets it false cancels the step.
using TKvSpinChangingEvent = std::function<void(QObject* Sender, bool& AllowChange)>;
using TKvSpinChangedEvent = TNotifyEvent;
using TKvSpinButtonEvent = std::function<void(QObject* Sender, TKvSpinButtonType Button)>;

// The pair of spin buttons (16 x 25 after creation). Vertical: the up/right button takes the
// upper half; horizontal: the down/left button takes the left half. Each button repeats its
// clicks while held down.
class TKvRzSpinButtons : public QWidget {
  Q_OBJECT
 public:
  explicit TKvRzSpinButtons(QWidget* Owner = nullptr);

  Qt::Orientation Orientation() const { return FOrientation; }
  // At run time, going vertical halves the width and going horizontal doubles it.
  void SetOrientation(Qt::Orientation Value);
  TKvSpinDirection Direction() const { return FDirection; }
  // Drops the custom glyphs.
  void SetDirection(TKvSpinDirection Value);
  // A custom glyph (NumGlyphs images side by side: enabled, then disabled) replaces the
  // arrow; a null image restores it.
  QImage GlyphUpRight() const { return FGlyphUpRight; }
  void SetGlyphUpRight(const QImage& Value);
  QImage GlyphDownLeft() const { return FGlyphDownLeft; }
  void SetGlyphDownLeft(const QImage& Value);
  int NumGlyphsUpRight() const { return FNumGlyphsUpRight; }
  void SetNumGlyphsUpRight(int Value);
  int NumGlyphsDownLeft() const { return FNumGlyphsDownLeft; }
  void SetNumGlyphsDownLeft(int Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);
  // The control that takes the focus when a button is pressed.
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Value) { FFocusControl = Value; }

  QToolButton* UpRightButton() const { return FUpRight; }
  QToolButton* DownLeftButton() const { return FDownLeft; }
  // The flat look and colour as the owning edit wants them for its current state.
  void ShowLook(bool Raised, const QColor& Colour);

  TNotifyEvent OnUpRightClick;
  TNotifyEvent OnDownLeftClick;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void LayoutButtons();
  void UpdateGlyphs();

  QToolButton* FUpRight;
  QToolButton* FDownLeft;
  Qt::Orientation FOrientation = Qt::Vertical;
  TKvSpinDirection FDirection = TKvSpinDirection::sdUpDown;
  QImage FGlyphUpRight, FGlyphDownLeft;
  int FNumGlyphsUpRight = 2, FNumGlyphsDownLeft = 2;
  bool FFlat = false;
  QColor FColor;
  QWidget* FFocusControl = nullptr;
};

// The numeric spin edit (47 pixels wide, right-aligned text).
class TKvRzCustomSpinEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TKvRzCustomSpinEdit(QWidget* Owner = nullptr);

  // Reading may rewrite an empty text (to Min); a text that does not read gives Min.
  virtual long double Value();
  // Shows the value within the limits, with the decorations while the edit has no focus.
  virtual void SetValue(long double Value);
  // Value rounded to the nearest integer, halves to even.
  int32_t IntValue();
  void SetIntValue(int32_t Value) { SetValue(Value); }
  // The last value shown.
  long double OldValue() const { return FOldValue; }

  long double Increment() const { return FIncrement; }
  void SetIncrement(long double Value) { FIncrement = Value; }
  long double PageSize() const { return FPageSize; }
  void SetPageSize(long double Value) { FPageSize = Value; }
  // Min above Max moves Max to it; Max below Min moves Min to it.
  long double Min() const { return FLimits.Min; }
  void SetMin(long double Value);
  long double Max() const { return FLimits.Max; }
  void SetMax(long double Value);
  bool CheckRange() const { return FLimits.CheckRange; }
  void SetCheckRange(bool Value) { FLimits.CheckRange = Value; }
  int Decimals() const { return FDecimals; }
  void SetDecimals(int Value);
  bool IntegersOnly() const { return FIntegersOnly; }
  // Switching it on sets Decimals to 0 and rounds the value.
  void SetIntegersOnly(bool Value);
  bool AllowBlank() const { return FAllowBlank; }
  void SetAllowBlank(bool Value) { FAllowBlank = Value; }
  long double BlankValue() const { return FBlankValue; }
  void SetBlankValue(long double Value) { FBlankValue = Value; }
  bool AllowKeyEdit() const { return FAllowKeyEdit; }
  void SetAllowKeyEdit(bool Value);
  bool AllowArrowKeyEdit() const { return FAllowArrowKeyEdit; }
  void SetAllowArrowKeyEdit(bool Value) { FAllowArrowKeyEdit = Value; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  // Negative widths become 0; horizontal buttons take twice the width.
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  QColor FlatButtonColor() const { return FFlatButtonColor; }
  void SetFlatButtonColor(const QColor& Value);
  TKvSpinDirection Direction() const;
  void SetDirection(TKvSpinDirection Value);
  Qt::Orientation Orientation() const;
  void SetOrientation(Qt::Orientation Value);
  void SetButtonUpGlyph(const QImage& Value);
  void SetButtonDownGlyph(const QImage& Value);
  void SetButtonUpNumGlyphs(int Value);
  void SetButtonDownNumGlyphs(int Value);
  // Decorations (0: none). Each is stored when it differs from its own current character.
  char AddSpecialChar() const { return FDecorations.AddSpecialChar; }
  void SetAddSpecialChar(char Value);
  char ReplaceZeroBy() const { return FDecorations.ReplaceZeroBy; }
  void SetReplaceZeroBy(char Value);

  TKvRzSpinButtons* Buttons() const { return FButtons; }

  // The limit function: Value within [Min, Max] when they differ or CheckRange is set.
  virtual long double CheckValue(long double Value) const;
  // One step up or down by Amount (the time edit steps its field under the caret).
  virtual void SpinUp(long double Amount);
  virtual void SpinDown(long double Amount);

  TKvSpinChangingEvent OnChanging;
  TKvSpinChangedEvent OnChanged;
  TKvSpinButtonEvent OnButtonClick;

 protected:
  // A refused key or step; QApplication::beep().
  virtual void Beep();
  // Asks OnChanging; whether the change may go on.
  virtual bool DoChanging();
  // Raises only OnButtonClick.
  virtual void DoButtonClick(TKvSpinButtonType Button);
  // A step by a button, a key or the wheel: read-only beeps; OnChanging may cancel it.
  void Step(bool Up, long double Amount);
  // Takes the decorations away, as on entering.
  void RemoveDecorations();
  // Leaving the edit: the numeric edit reads its text and shows it again, decorated.
  virtual void DoExit();
  bool Focused() const { return FFocused; }
  // The caret as the rules count it: the start of the selection, else the cursor.
  int Caret() const;
  TSpinReadSetup ReadSetup() const;
  void ShowText(const QString& Text);

  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

 private:
  void LayoutButtons();
  void UpdateButtonLook();

  TKvRzSpinButtons* FButtons;
  TSpinLimits FLimits;
  TSpinDecorations FDecorations;
  long double FIncrement = 1.0L;
  long double FPageSize = 10.0L;
  long double FBlankValue = 0.0L;
  long double FOldValue = 0.0L;
  int FDecimals = 0;
  int FButtonWidth = 17;
  bool FIntegersOnly = true;
  bool FAllowBlank = false;
  bool FAllowKeyEdit = false;
  bool FAllowArrowKeyEdit = true;
  bool FAutoSelect = true;
  bool FFocused = false;
  bool FMouseIn = false;
  QColor FFlatButtonColor;
};

// The numeric spin edit with the check after each key release.
class TKvRzSpinEdit : public TKvRzCustomSpinEdit {
  Q_OBJECT
 public:
  explicit TKvRzSpinEdit(QWidget* Owner = nullptr);

 protected:
  // The maximum text length follows the limits; a changed value is shown within them.
  void keyReleaseEvent(QKeyEvent* Event) override;
};

// The time spin edit: hour (0 to 23), minute and second fields; left-aligned text, PageSize
// 1, 12:00:00 at first. The numeric limits keep 0 and 100 and never bound a time.
class TKvRzTimeSpinEdit : public TKvRzCustomSpinEdit {
  Q_OBJECT
 public:
  explicit TKvRzTimeSpinEdit(QWidget* Owner = nullptr);

  // The time (a fraction of a day); MinValue when the fields do not form a time.
  long double Value() override;
  void SetValue(long double Value) override;
  TTimeFields Time() const { return FTime; }
  // MinValue stays not above MaxValue: a change that would break it is ignored.
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value);
  TRzTimeDisplay TimeDisplay() const { return FTimeDisplay; }
  void SetTimeDisplay(TRzTimeDisplay Value);
  bool ShowSeconds() const { return FShowSeconds; }
  void SetShowSeconds(bool Value);
  // Copies the settings; 24 hours when UseLocalFormat and their long time format shows no
  // AM/PM, else 12 hours.
  void SetTimeFormat(bool UseLocalFormat, const foundation::TFormatSettings& FormatSettings);

  // Step the field under the caret by one, whatever the amount.
  void SpinUp(long double Amount) override;
  void SpinDown(long double Amount) override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void DoExit() override {}

 private:
  void Display();
  void StepField(bool Up);
  void TypeChar(char Ch);

  TTimeFields FTime;
  double FMinValue = 0.5;
  double FMaxValue = 0.5;
  TRzTimeDisplay FTimeDisplay = TRzTimeDisplay::td24Hour;
  bool FShowSeconds = false;
  foundation::TFormatSettings FFormatSettings;
};

// The name the windows use for the time spin edit.
class TRzTimeSpinEdit : public TKvRzTimeSpinEdit {
  Q_OBJECT
 public:
  using TKvRzTimeSpinEdit::TKvRzTimeSpinEdit;
};

}  // namespace controls
