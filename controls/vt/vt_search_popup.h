// The popup search box of a tree-grid column header: a frameless floating tool window with
// a header strip (the header cell's image and a close button) over either a one-line edit
// (text search) or a date row and a time row, each with a check box and a picker.
#pragma once

#include <QImage>

#include "controls/vt/vt_float_window.h"
#include "platform/clock.h"

class QCheckBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QTimeEdit;

namespace controls {

class TvtImagePanel;
class TvtSpeedButton;

enum class TvtPopupType { vtpText = 0, vtpDateTime = 1 };

class TvtPopupWindow : public TvtToolWindow {
  Q_OBJECT
 public:
  TvtPopupWindow(QWidget* Owner, TvtPopupType Type);
  ~TvtPopupWindow() override;

  // Sets the bounds (Origin on screen) and shows the popup; when it was hidden, the edit
  // (the date picker for the date-time kind) gets the keyboard focus.
  void Show(QPoint Origin, int NewWidth, int NewHeight);
  void Hide();
  void SetHeaderBitmap(const QImage& Bitmap);
  QString GetText() const;
  // The checked date (time part dropped) plus the checked time of day (date part dropped);
  // 0 without pickers.
  platform::DateTime GetDateTime() const;
  int CaptionHeightValue() const;
  void SetCaptionHeight(int Value);
  TvtPopupType PopupType() const { return FType; }

  QLineEdit* Edit() const { return FEdit; }
  QDateEdit* DatePicker() const { return FDatePicker; }
  QTimeEdit* TimePicker() const { return FTimePicker; }
  QCheckBox* DateCheckBox() const { return FDateCheck; }
  QCheckBox* TimeCheckBox() const { return FTimeCheck; }
  TvtSpeedButton* CloseButtonControl() const { return FCloseButton; }
  TvtImagePanel* HeaderImage() const { return FHeaderImage; }
  TvtImagePanel* ButtonPanel() const { return FButtonPanel; }

  TNotifyEvent OnButtonClick;
  TKeyEvent OnEditKeyDown;
  TKeyEvent OnEditKeyUp;
  TNotifyEvent OnEditChange;
  TMouseMoveEvent OnEditMouseMove;
  TMouseEvent OnEditMouseDown;
  TMouseEvent OnEditMouseUp;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void PaintFloatingFrame(QPainter& Canvas) override;

 private:
  void Realign();
  void EditChanged();
  void SizePickers();

  TvtPopupType FType;
  TvtImagePanel* FButtonPanel = nullptr;
  TvtSpeedButton* FCloseButton = nullptr;
  TvtImagePanel* FHeaderImage = nullptr;
  QLineEdit* FEdit = nullptr;
  QImage FHeaderPicture;
  QFrame* FDatePanel = nullptr;
  QCheckBox* FDateCheck = nullptr;
  QDateEdit* FDatePicker = nullptr;
  QFrame* FTimePanel = nullptr;
  QCheckBox* FTimeCheck = nullptr;
  QTimeEdit* FTimePicker = nullptr;
  bool FAligning = false;
};

}  // namespace controls
