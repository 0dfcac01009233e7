// The picture panel: a panel that paints a picture (at its origin, stretched or tiled) with
// an optional caption, over its own colour or, when Transparent, over its parent.
#pragma once

#include <QImage>
#include <QWidget>

#include "controls/vt/vt_types.h"

namespace controls {

enum class TvtDrawStyle { vtNormal = 0, vtStretch = 1, vtTile = 2 };
enum class TBevelCut { bvNone = 0, bvLowered = 1, bvRaised = 2 };
// Where a control docks in its parent. Kept for the size rule of AutoSize; placing the
// control is left to the parent's layout.
enum class TAlign { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };

class TvtCustomPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TvtCustomPanel(QWidget* Owner = nullptr);

  // The picture; a null image is "no graphic". A picture's transparency is its alpha channel.
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& Value);
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  int CaptionPosX() const { return FCaptionPosX; }
  void SetCaptionPosX(int Value);
  int CaptionPosY() const { return FCaptionPosY; }
  void SetCaptionPosY(int Value);
  TvtDrawStyle DrawStyle() const { return FDrawStyle; }
  void SetDrawStyle(TvtDrawStyle Value);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value) { FAlign = Value; }
  QColor Color() const;
  void SetColor(const QColor& Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);

  // The rectangle the caption was last drawn in.
  QRect CaptionRect() const { return FCaptionRect; }

 protected:
  virtual void PictureChanged();
  void paintEvent(QPaintEvent* Event) override;

 private:
  void AdjustToPicture();
  void DefaultCaptionPos();
  void PaintStandardPanel(QPainter& Canvas);

  QImage FPicture;
  bool FTransparent = false;
  bool FAutoSize = false;
  int FCaptionPosX = -1;
  int FCaptionPosY = -1;
  TvtDrawStyle FDrawStyle = TvtDrawStyle::vtNormal;
  QRect FCaptionRect;
  QString FCaption;
  TAlignment FAlignment = TAlignment::taCenter;
  TAlign FAlign = TAlign::alNone;
  TBevelCut FBevelInner = TBevelCut::bvNone;
  TBevelCut FBevelOuter = TBevelCut::bvNone;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
};

class TvtImagePanel : public TvtCustomPanel {
  Q_OBJECT
 public:
  using TvtCustomPanel::TvtCustomPanel;
  TNotifyEvent OnPictureChanged;

 protected:
  void PictureChanged() override;
};

}  // namespace controls
