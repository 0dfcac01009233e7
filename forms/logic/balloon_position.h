// Where the hint balloon goes beside the control it points at.
#pragma once

namespace forms {

enum class TBalloonPosition { bpNone, bpTopLeft, bpTopRight, bpBottomLeft, bpBottomRight };

struct TBalloonPoint {
  int X = 0;
  int Y = 0;
};

// The balloon's top-left on the screen. Origin is the control's own left and top taken as
// client coordinates of the control, mapped to the screen. Other positions stay at the
// point's offset without the control's size.
TBalloonPoint BalloonOrigin(TBalloonPosition Position, TBalloonPoint Origin, int ControlWidth, int ControlHeight,
                            int BalloonWidth, int BalloonHeight);

}  // namespace forms
