// The hot zones of the painted title bar. Its picture is 605 pixels wide
// and its last 48 pixels are three 16-pixel buttons: "?", "_" and "X". The
// bar may be drawn stretched (at a DPI above 96), so a point is mapped back
// into the picture's own pixels before it is tested. At the picture's own
// width the zones are those measured from the window's outer right edge
// with its 3-pixel frame: X from right - 19, "_" from right - 35, "?" from
// right - 51.
#ifndef KVET_TITLE_ZONES_H
#define KVET_TITLE_ZONES_H

#define TITLE_PICTURE_WIDTH 605

enum TitleZone { TITLE_DRAG, TITLE_ABOUT, TITLE_MINIMISE, TITLE_CLOSE };

// The zone under screen x on a bar whose left edge is at barLeft and which
// is drawn barWidth pixels wide; a point right of the bar (on the window's
// frame) counts as the close button.
TitleZone TitleZoneAt(long x, long barLeft, long barWidth);

#endif
