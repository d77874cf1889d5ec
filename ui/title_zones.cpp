// Title-bar hot zones; see title_zones.h.
#include "ui/title_zones.h"

// The width of each painted button, in picture pixels.
static const long TITLE_BUTTON_WIDTH = 16;

TitleZone TitleZoneAt(long x, long barLeft, long barWidth)
{
    if (barWidth <= 0)
        return TITLE_DRAG;
    // Floor division: the picture's pixel drawn at x.
    long offset = x - barLeft;
    // On a 1210-pixel bar, offset 1180 maps to 1180*605/1210 = 590, which is at or past 589, so it
    // is the close button. A negative offset rounds down, so it stays below every button and
    // drags.
    long pictureX = offset >= 0 ? offset * TITLE_PICTURE_WIDTH / barWidth
                                : -((-offset * TITLE_PICTURE_WIDTH + barWidth - 1) / barWidth);
    if (pictureX >= TITLE_PICTURE_WIDTH - TITLE_BUTTON_WIDTH)
        return TITLE_CLOSE;
    if (pictureX >= TITLE_PICTURE_WIDTH - 2 * TITLE_BUTTON_WIDTH)
        return TITLE_MINIMISE;
    if (pictureX >= TITLE_PICTURE_WIDTH - 3 * TITLE_BUTTON_WIDTH)
        return TITLE_ABOUT;
    return TITLE_DRAG;
}
