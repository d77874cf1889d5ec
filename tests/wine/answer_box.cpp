// Answers message boxes by caption, as a person pressing OK would: waits
// for each of COUNT boxes with that caption in turn, prints its text as
// "box: TEXT" and presses its OK button. Exits 1 when a box does not come
// within the wait.
//
// Usage: kvet_answer_box CAPTION COUNT
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static const DWORD BOX_WAIT_MS = 120000;
static const DWORD POLL_MS = 50;

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: kvet_answer_box CAPTION COUNT\n");
        return 2;
    }
    int count = atoi(argv[2]);
    for (int n = 0; n < count; n++) {
        HWND box = NULL;
        for (DWORD waited = 0; !box && waited < BOX_WAIT_MS; waited += POLL_MS) {
            box = FindWindowA("#32770", argv[1]);
            if (!box)
                Sleep(POLL_MS);
        }
        if (!box) {
            printf("no box\n");
            return 1;
        }
        char text[1024] = "";
        // The box's text is the static control with id 0xFFFF.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        printf("box: %s\n", text);
        fflush(stdout);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
        // Gone before the next is looked for.
        while (IsWindow(box))
            Sleep(POLL_MS);
    }
    return 0;
}
