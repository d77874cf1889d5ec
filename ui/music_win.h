// Background music (Win32): the MIDI file looped through MCI.
#ifndef KVET_MUSIC_WIN_H
#define KVET_MUSIC_WIN_H

#include <windows.h>

// Opens and plays the file, notifying window at its end. Returns 1.
int StartMusic(const char *path, HWND window);
void StopMusic(void);
// The MM_MCINOTIFY handler: the piece again from its start.
void OnMusicNotify(void);

#endif
