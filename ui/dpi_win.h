// The windows fitted to the size the dialog manager gives them (Win32).
// The templates are laid out in dialog units of their font, and the font
// follows the screen's DPI; the bitmaps and the texts' room do not. After
// the dialog manager's layout these functions stretch the pictures by the
// dialog's own scale, make the title bar span the window, and widen any
// text control whose text it would cut, moving what stands right of it on
// the same row. At 96 DPI with the templates' font nothing changes.
#ifndef KVET_DPI_WIN_H
#define KVET_DPI_WIN_H

#include <windows.h>

// The widest text the "Free" and "Need" fields must hold: seven digits and
// the unit.
#define WIDEST_MEGABYTES "9999999MB"

// The main window: title bar, banner, texts, and room for WIDEST_MEGABYTES
// in the "Free" and "Need" fields.
void FitMainWindow(HWND window);

// The About box: its title-bar picture at the box's scale, and its texts.
void FitAboutBox(HWND about);

// Every text control of DIALOG (static texts, buttons, check boxes) made
// wide enough for its own text.
void FitDialogTexts(HWND dialog);

// Deletes the stretched pictures made for DIALOG; called when it is gone.
void ReleaseFittedPictures(HWND dialog);

#endif
