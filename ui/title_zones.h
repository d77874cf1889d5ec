// The hot zones of the painted title bar, measured in screen pixels
// leftwards from the right edge of the window's outer rectangle: three
// 16-pixel buttons plus the 3-pixel frame.
#ifndef KVET_TITLE_ZONES_H
#define KVET_TITLE_ZONES_H

enum TitleZone { TITLE_DRAG, TITLE_ABOUT, TITLE_MINIMISE, TITLE_CLOSE };

TitleZone TitleZoneAt(long x, long right);

#endif
