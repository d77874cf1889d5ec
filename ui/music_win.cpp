// Background music: the MIDI file through MCI's sequencer, started again
// from its beginning each time it ends, until the device is closed. No
// result is examined: without a MIDI device the program stays silent.
#include <windows.h>
#include <mmsystem.h>

#include "ui/music_win.h"

static MCIDEVICEID MusicDevice;
static HWND MusicWindow;

static void PlayFromHere(void)
{
    MCI_PLAY_PARMS play = {};
    play.dwCallback = (DWORD_PTR)MusicWindow;
    mciSendCommandA(MusicDevice, MCI_PLAY, MCI_NOTIFY, (DWORD_PTR)&play);
}

int StartMusic(const char *path, HWND window)
{
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = path;
    open.wDeviceID = 0;
    mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&open);
    MusicDevice = open.wDeviceID;
    MusicWindow = window;
    PlayFromHere();
    return 1;
}

void StopMusic(void)
{
    mciSendCommandA(MusicDevice, MCI_CLOSE, 0, 0);
}

void OnMusicNotify(void)
{
    // A zeroed block, not a null one: Wine rejects the null pointer.
    MCI_SEEK_PARMS seek = {};
    mciSendCommandA(MusicDevice, MCI_SEEK, MCI_SEEK_TO_START, (DWORD_PTR)&seek);
    PlayFromHere();
}
