/*
 * Works out where a balloon's top-left corner goes from the control's screen point and both sizes.
 */
#include "forms/logic/balloon_position.h"

namespace forms {

TBalloonPoint BalloonOrigin(TBalloonPosition Position, TBalloonPoint Origin, int ControlWidth, int ControlHeight,
                            int BalloonWidth, int BalloonHeight) {
  int x = Origin.X, y = Origin.Y;
  switch (Position) {
    case TBalloonPosition::bpTopLeft:
      x += ControlWidth - 20;
      y += ControlHeight;
      break;
    case TBalloonPosition::bpTopRight:
      // With a balloon 200 wide, x = 500 becomes 500 - 180 = 320.
      x -= BalloonWidth - 20;
      y += ControlHeight;
      break;
    case TBalloonPosition::bpBottomLeft:
      x += ControlWidth - 20;
      y -= BalloonHeight;
      break;
    case TBalloonPosition::bpBottomRight:
      x -= BalloonWidth - 20;
      y -= BalloonHeight;
      break;
    case TBalloonPosition::bpNone:
      break;
  }
  // This shift applies to bpNone too: (500, 400) becomes (390, 300).
  return {x - 110, y - 100};
}

}  // namespace forms
