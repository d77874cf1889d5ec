// Title-bar hot zones; see title_zones.h.
#include "ui/title_zones.h"

TitleZone TitleZoneAt(long x, long right)
{
    if (x >= right - 19)
        return TITLE_CLOSE;
    if (x >= right - 35)
        return TITLE_MINIMISE;
    if (x >= right - 51)
        return TITLE_ABOUT;
    return TITLE_DRAG;
}
