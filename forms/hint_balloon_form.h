// TfrmHintBalloon: a small stay-on-top balloon with a title and a message that points at a
// control of its owner window; it frees itself when closed.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "forms/logic/balloon_position.h"

class QLabel;

namespace forms {

class TfrmHintBalloon : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHintBalloon(QWidget* FormOwner);

  QWidget* FormOwner() const { return FFormOwner; }
  QWidget* WinControlOwner() const { return FWinControl; }
  void SetWinControlOwner(QWidget* Control) { FWinControl = Control; }
  void SetBalloonTitle(const std::string& Title);
  void SetBalloonMsg(const std::string& Msg);
  std::string BalloonTitle() const { return FTitle; }
  std::string BalloonMsg() const { return FMsg; }
  TBalloonPosition BalloonPosition = TBalloonPosition::bpBottomLeft;
  // Places the balloon beside WinControlOwner (nothing without it).
  void SetPosition();

  std::function<void(TfrmHintBalloon& Sender)> OnFormclose;

  QLabel* lblTitle = nullptr;
  QLabel* lblMessage = nullptr;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  QWidget* FFormOwner;
  QWidget* FWinControl = nullptr;
  std::string FTitle, FMsg;
};

}  // namespace forms
