// The installer's windows as a keyboard user, a screen reader and a high-DPI
// screen meet them, checked under Wine as three tables:
//   names  - each control's accessible name and role, read through the
//            platform's accessibility interface (as a screen reader reads
//            them), and the status field's read-only state;
//   keys   - each window x key and what it does, pressed as real input,
//            ending with an installation done with the keyboard alone;
//   layout - at the screen's current DPI: each text control's rectangle
//            against its text's width in the dialog's font, the title bar
//            spanning the window, and its three buttons clicked where they
//            are drawn.
// Prints "ok - ..." / "not ok - ..." per check and "N passed, M failed".
//
// Usage: kvet_access names|keys|layout RELEASE_DIR --name NAME --dest PATH
//                    --nfo FILE [--sync DIR]
//   NAME  the release name; PATH the destination typed for the keyboard
//   installation; FILE the release notes' file name (the viewer's title).
//   With --sync, the layout table prints "# waiting shot" once the main
//   window is up and waits for the file DIR\shot, so that the calling
//   script can take a screenshot.
#include <windows.h>
#include <oleacc.h>

#include <initializer_list>
#include <stdio.h>
#include <string.h>

#include "resources/resource.h"
#include "tests/wine/checks_win.h"
#include "tests/wine/harness_win.h"
#include "tests/wine/input_win.h"
#include "ui/dpi_win.h"
#include "ui/title_zones.h"

static const DWORD RUN_TIMEOUT_MS = 300000;

struct Options {
    char ReleaseDir[MAX_PATH];
    const char *Name;
    const char *Dest;
    const char *Nfo;
    const char *SyncDir;
};

// ---------------------------------------------------------------------------
// The installer's windows

static bool Start(const Options &o, Session *s)
{
    memset(s, 0, sizeof *s);
    DWORD error = 0;
    if (!Check(StartInstallerIn(o.ReleaseDir, &s->Process, &error), "the installer starts",
               "error %lu", error))
        return false;
    char prefix[64];
    if (!MainWindowTitlePrefix(prefix, sizeof prefix))
        return false;
    s->Main = WaitDialog(*s, NULL, prefix, WINDOW_TIMEOUT_MS);
    return Check(s->Main != NULL, "the main window opens", "no window") &&
           Check(BringToFront(*s), "the main window comes to the front", "it did not");
}

static void Stop(Session *s)
{
    if (s->Process.hProcess)
        EndInstaller(&s->Process, s->Main, WINDOW_TIMEOUT_MS);
    memset(s, 0, sizeof *s);
}

static bool Ended(const Session &s)
{
    return WaitForSingleObject(s.Process.hProcess, WINDOW_TIMEOUT_MS) == WAIT_OBJECT_0;
}

// The side window of the process in front of the main window: the About
// box by its caption, the viewer as the dialog that holds the notes.
static HWND WaitAbout(const Session &s)
{
    return WaitDialog(s, s.Main, "About KVET", WINDOW_TIMEOUT_MS);
}

static HWND WaitViewer(const Session &s)
{
    HWND viewer = NULL;
    WaitUntil(WINDOW_TIMEOUT_MS, [&] {
        viewer = FindDialog(s.Process.dwProcessId, s.Main, NULL);
        return viewer && GetDlgItem(viewer, IDC_NFO_TEXT);
    });
    return viewer;
}

static bool WaitGone(HWND window)
{
    return WaitUntil(WINDOW_TIMEOUT_MS, [&] { return !IsWindow(window) || !IsWindowVisible(window); });
}

// A popup menu of the process on the screen: the system menu.
static HWND FindMenu(const Session &s)
{
    HWND menu = NULL;
    while ((menu = FindWindowExA(NULL, menu, "#32768", NULL)) != NULL)
        if (IsWindowVisible(menu) && OwnedBy(menu, s.Process.dwProcessId))
            return menu;
    return NULL;
}

// ---------------------------------------------------------------------------
// Names and roles

struct Accessible {
    char Name[256];
    long Role;
    long State;
};

static HRESULT LastAccessError;

static bool ReadAccessible(HWND window, LONG object, Accessible *a)
{
    memset(a, 0, sizeof *a);
    IAccessible *acc = NULL;
    // mingw's IID_IAccessible symbol does not match the interface: the
    // identifier comes from the interface's own declaration.
    LastAccessError = AccessibleObjectFromWindow(window, (DWORD)object, __uuidof(IAccessible),
                                                 (void **)&acc);
    if (FAILED(LastAccessError) || !acc)
        return false;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = NULL;
    if (acc->get_accName(self, &name) == S_OK && name) {
        WideCharToMultiByte(CP_ACP, 0, name, -1, a->Name, sizeof a->Name, NULL, NULL);
        SysFreeString(name);
    }
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(acc->get_accRole(self, &value)) && value.vt == VT_I4)
        a->Role = value.lVal;
    VariantClear(&value);
    if (SUCCEEDED(acc->get_accState(self, &value)) && value.vt == VT_I4)
        a->State = value.lVal;
    VariantClear(&value);
    acc->Release();
    return true;
}

struct NameRow {
    int Id;           // in the window the table is about; 0: the window itself
    const char *Name; // the name without the mnemonic's "&"
    long Role;
};

static void CheckNames(HWND window, const char *where, const NameRow *rows, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const NameRow &row = rows[i];
        HWND control = row.Id ? GetDlgItem(window, row.Id) : window;
        Accessible a;
        char what[160];
        if (!Format(what, sizeof what, "%s: control %d is named \"%s\" with role %ld", where,
                    row.Id, row.Name, row.Role))
            continue;
        if (!control || !ReadAccessible(control, OBJID_CLIENT, &a)) {
            Check(false, what, "no accessible object (0x%lx)", (unsigned long)LastAccessError);
            continue;
        }
        Check(strcmp(a.Name, row.Name) == 0 && a.Role == row.Role, what,
              "named \"%s\" with role %ld", a.Name, a.Role);
    }
}

static void TableNames(const Options &o)
{
    // The roles are those Wine 8's interface reports: it knows the edit
    // class (text) and gives every other control and the dialogs the
    // generic client role, where Windows says push button, check box and
    // progress bar.
    static const NameRow mainRows[] = {
        {IDC_RELEASE, "Release", ROLE_SYSTEM_TEXT},
        {IDC_DESTINATION, "Destination Path", ROLE_SYSTEM_TEXT},
        {IDC_DELETE_ARCHIVES, "Delete processed archives (RISKY)", ROLE_SYSTEM_CLIENT},
        {IDC_PROGRESS, "Progress", ROLE_SYSTEM_CLIENT},
        {IDC_STATUS, "Status", ROLE_SYSTEM_TEXT},
        {IDC_INSTALL, "INSTALL", ROLE_SYSTEM_CLIENT},
        {IDC_UNINSTALL, "Uninstall", ROLE_SYSTEM_CLIENT},
        {IDC_READ_NFO, "Read NFO", ROLE_SYSTEM_CLIENT},
        {IDC_EXIT, "Exit", ROLE_SYSTEM_CLIENT},
    };
    const NameRow viewerRows[] = {
        {0, o.Nfo, ROLE_SYSTEM_CLIENT},
        {IDC_NFO_OK, "OK", ROLE_SYSTEM_CLIENT},
    };
    static const NameRow aboutRows[] = {
        {0, "About KVET", ROLE_SYSTEM_CLIENT},
        {IDOK, "OK", ROLE_SYSTEM_CLIENT},
    };
    Session s;
    if (!Start(o, &s)) {
        Stop(&s);
        return;
    }
    CheckNames(s.Main, "main window", mainRows, sizeof mainRows / sizeof mainRows[0]);
    // Readable and still not editable: enabled, read-only.
    for (int id : {IDC_STATUS, IDC_RELEASE}) {
        Accessible a;
        ReadAccessible(GetDlgItem(s.Main, id), OBJID_CLIENT, &a);
        Check((a.State & STATE_SYSTEM_READONLY) && !(a.State & STATE_SYSTEM_UNAVAILABLE),
              id == IDC_STATUS ? "the status field is read-only and not greyed"
                               : "the release field is read-only and not greyed",
              "state 0x%lx", a.State);
    }
    PressButton(GetDlgItem(s.Main, IDC_READ_NFO));
    HWND viewer = WaitViewer(s);
    if (Check(viewer != NULL, "Read NFO opens the viewer", "no viewer")) {
        CheckNames(viewer, "viewer", viewerRows, sizeof viewerRows / sizeof viewerRows[0]);
        PressButton(GetDlgItem(viewer, IDC_NFO_OK));
        WaitGone(viewer);
    }
    SendChord(0, VK_F1);
    HWND about = WaitAbout(s);
    if (Check(about != NULL, "F1 opens the About box", "no About box")) {
        CheckNames(about, "About box", aboutRows, sizeof aboutRows / sizeof aboutRows[0]);
        PressButton(GetDlgItem(about, IDOK));
        WaitGone(about);
    }
    Stop(&s);
}

// ---------------------------------------------------------------------------
// Keys

enum KeyEffect {
    FOCUS_STATUS,       // Tab, pressed up to a full round, reaches the status
    FOCUS_DESTINATION,  // the focus is in the destination field
    ABOUT_OPENS,
    ABOUT_CLOSES,
    VIEWER_OPENS,       // titled with the release notes' file name
    VIEWER_TEXT_FOCUS,  // the notes' text has the focus
    VIEWER_CLOSES,
    MENU_OPENS,         // the small system menu
    MENU_CLOSES,
    MINIMISED,          // the driver restores the window afterwards
    INSTALLER_ENDS,
    INSTALLED,          // the success box; Enter closes it
    STATUS_SUCCESS,     // the status reads "Successfully installed!"
    UNINSTALLED,        // the status reads "Successfully Uninstalled!"
};

struct KeyRow {
    const char *Window;
    const char *Keys;
    WORD Modifier;
    WORD Key;
    KeyEffect Effect;
};

// Side windows found by the row before.
static HWND About, Viewer, Menu;

static bool KeyDid(const Session &s, const Options &o, const KeyRow &row)
{
    HWND focus;
    switch (row.Effect) {
    case FOCUS_STATUS:
        for (int i = 0; i < 16 && FocusOf(s) != GetDlgItem(s.Main, IDC_STATUS); i++) {
            SendChord(row.Modifier, row.Key);
            LetInputSettle(s.Main);
        }
        return FocusOf(s) == GetDlgItem(s.Main, IDC_STATUS);
    case FOCUS_DESTINATION:
        return WaitFocus(s, GetDlgItem(s.Main, IDC_DESTINATION), true);
    case ABOUT_OPENS:
        return (About = WaitAbout(s)) != NULL;
    case ABOUT_CLOSES:
        return WaitGone(About);
    case VIEWER_OPENS: {
        char title[MAX_PATH];
        if (!(Viewer = WaitViewer(s)))
            return false;
        ReadText(Viewer, title, sizeof title);
        return Check(strcmp(title, o.Nfo) == 0, "the viewer's title is the notes' file name",
                     "\"%s\"", title);
    }
    case VIEWER_TEXT_FOCUS:
        focus = GetDlgItem(Viewer, IDC_NFO_TEXT);
        return WaitUntil(WINDOW_TIMEOUT_MS, [&] { return FocusOf(s) == focus; });
    case VIEWER_CLOSES:
        return WaitGone(Viewer);
    case MENU_OPENS:
        return WaitUntil(WINDOW_TIMEOUT_MS, [&] { return (Menu = FindMenu(s)) != NULL; });
    case MENU_CLOSES:
        return WaitUntil(WINDOW_TIMEOUT_MS, [&] { return FindMenu(s) == NULL; });
    case MINIMISED: {
        bool iconic = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return IsIconic(s.Main) != FALSE; });
        ShowWindow(s.Main, SW_RESTORE);
        WaitUntil(WINDOW_TIMEOUT_MS, [&] { return !IsIconic(s.Main); });
        BringToFront(s);
        return iconic;
    }
    case INSTALLER_ENDS:
        return Ended(s);
    case INSTALLED: {
        Box box;
        if (!ExpectBox(s, RUN_TIMEOUT_MS, "the installation ends with the success box", o.Name,
                       "Successfully installed!", &box))
            return false;
        char status[256];
        ControlText(s, IDC_STATUS, status, sizeof status);
        CheckText("the status under the success box", status, "Successfully installed!");
        SetForegroundWindow(box.Window);
        return SendKey(VK_RETURN) && WaitGone(box.Window);
    }
    case STATUS_SUCCESS:
        return CheckControlText(s, IDC_STATUS, "the status keeps the result",
                                "Successfully installed!");
    case UNINSTALLED:
        return CheckControlText(s, IDC_STATUS, "the status reports the uninstallation",
                                "Successfully Uninstalled!");
    }
    return false;
}

static const char *const EFFECT_TEXT[] = {
    "Tab reaches the status field",  "the focus goes to the destination field",
    "the About box opens",           "the About box closes",
    "the viewer opens",              "the focus goes to the notes' text",
    "the viewer closes",             "the system menu opens",
    "the system menu closes",        "the window is minimised",
    "the installer ends",            "the installation runs to its success box, closed by Enter",
    "the status still reads \"Successfully installed!\"",
    "Uninstall runs",
};

static void RunKeys(const Session &s, const Options &o, const KeyRow *rows, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const KeyRow &row = rows[i];
        char what[200];
        Format(what, sizeof what, "%s x %s: %s", row.Window, row.Keys, EFFECT_TEXT[row.Effect]);
        if (row.Effect != FOCUS_STATUS && row.Key)
            SendChord(row.Modifier, row.Key);
        if (!Check(KeyDid(s, o, row), what, "it did not"))
            return;
        if (row.Effect != INSTALLER_ENDS)
            LetInputSettle(s.Main);
    }
}

static void TableKeys(const Options &o)
{
    static const KeyRow browsing[] = {
        {"main window", "Tab", 0, VK_TAB, FOCUS_STATUS},
        {"main window", "Alt+D", VK_MENU, 'D', FOCUS_DESTINATION},
        {"main window", "F1", 0, VK_F1, ABOUT_OPENS},
        {"About box", "Escape", 0, VK_ESCAPE, ABOUT_CLOSES},
        {"main window", "Alt+R", VK_MENU, 'R', VIEWER_OPENS},
        {"viewer", "Tab", 0, VK_TAB, VIEWER_TEXT_FOCUS},
        {"viewer", "Escape", 0, VK_ESCAPE, VIEWER_CLOSES},
        {"main window", "Alt+Space", VK_MENU, VK_SPACE, MENU_OPENS},
        {"system menu", "Escape", 0, VK_ESCAPE, MENU_CLOSES},
        {"main window", "Alt+Space", VK_MENU, VK_SPACE, MENU_OPENS},
        {"system menu", "N", 0, 'N', MINIMISED},
        {"main window", "Escape", 0, VK_ESCAPE, INSTALLER_ENDS},
    };
    // Enter in the destination field, Enter on the success box: the result
    // stays after the focus has left the field and come back.
    static const KeyRow installing[] = {
        {"destination field", "Enter", 0, VK_RETURN, INSTALLED},
        {"main window", "Tab", VK_SHIFT, VK_TAB, STATUS_SUCCESS},
        {"main window", "Alt+D", VK_MENU, 'D', FOCUS_DESTINATION},
        {"destination field", "Tab", 0, VK_TAB, STATUS_SUCCESS},
        {"main window", "Alt+U", VK_MENU, 'U', UNINSTALLED},
        {"main window", "Alt+Space", VK_MENU, VK_SPACE, MENU_OPENS},
        {"system menu", "C", 0, 'C', INSTALLER_ENDS},
    };
    static const KeyRow exiting[] = {
        {"main window", "Alt+E", VK_MENU, 'E', INSTALLER_ENDS},
    };
    Session s;
    if (Start(o, &s))
        RunKeys(s, o, browsing, sizeof browsing / sizeof browsing[0]);
    Stop(&s);
    if (Start(o, &s) &&
        Check(SetText(GetDlgItem(s.Main, IDC_DESTINATION), o.Dest),
              "the destination is typed into its field", "WM_SETTEXT failed") &&
        Check(WaitFocus(s, GetDlgItem(s.Main, IDC_DESTINATION), true),
              "the focus starts in the destination field", "it is elsewhere"))
        RunKeys(s, o, installing, sizeof installing / sizeof installing[0]);
    Stop(&s);
    if (Start(o, &s))
        RunKeys(s, o, exiting, sizeof exiting / sizeof exiting[0]);
    Stop(&s);
}

// ---------------------------------------------------------------------------
// Layout at the current DPI

static void Pause(const Options &o, const char *name)
{
    char flag[MAX_PATH];
    if (!o.SyncDir || !Format(flag, sizeof flag, "%s\\%s", o.SyncDir, name))
        return;
    printf("# waiting %s\n", name);
    fflush(stdout);
    WaitUntil(RUN_TIMEOUT_MS, [&] { return GetFileAttributesA(flag) != INVALID_FILE_ATTRIBUTES; });
}

// The width TEXT takes in the dialog font FACE of POINTS at this screen's
// DPI, made as the dialog manager makes it.
static SIZE TextSize(const char *face, int points, const char *text)
{
    HDC dc = GetDC(NULL);
    HFONT font = CreateFontA(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                             FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    // The glyphs' height: the leading above the accents is blank.
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics))
        r.bottom -= metrics.tmInternalLeading;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(NULL, dc);
    SIZE size = {r.right, r.bottom};
    return size;
}

static int ScreenDpi(void)
{
    HDC dc = GetDC(NULL);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(NULL, dc);
    return dpi;
}

enum TextKind { LABEL, CHECK_BOX, BUTTON };

struct TextRow {
    int Id;            // 0: the label whose text is Text
    const char *Text;  // the text the control must hold whole
    TextKind Kind;
};

static HWND ControlWithText(HWND dialog, const char *text)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char shown[256];
        ReadText(child, shown, sizeof shown);
        if (strcmp(shown, text) == 0)
            return child;
    }
    return NULL;
}

// Each control's client rectangle against its text in the dialog's font:
// the check box's square and a button's edges take room of their own.
static void CheckTexts(HWND dialog, const char *where, const char *face, int points,
                       const TextRow *rows, size_t count)
{
    int dpi = ScreenDpi();
    for (size_t i = 0; i < count; i++) {
        const TextRow &row = rows[i];
        HWND control = row.Id ? GetDlgItem(dialog, row.Id) : ControlWithText(dialog, row.Text);
        char what[200];
        Format(what, sizeof what, "%d DPI, %s: \"%s\" is whole", dpi, where, row.Text);
        if (!control) {
            Check(false, what, "no such control");
            continue;
        }
        RECT client;
        GetClientRect(control, &client);
        SIZE text = TextSize(face, points, row.Text);
        long room = client.right;
        if (row.Kind == CHECK_BOX)
            room -= MulDiv(16, dpi, 96);
        else if (row.Kind == BUTTON)
            room -= 4;
        Check(text.cx <= room && text.cy <= client.bottom, what,
              "text %ld x %ld, room %ld x %ld", text.cx, text.cy, room, client.bottom);
    }
}

// No two of these controls overlap: a widened text pushed its neighbours.
static void CheckApart(HWND dialog, const int *ids, size_t count)
{
    char overlaps[512] = "";
    size_t used = 0;
    for (size_t i = 0; i < count; i++)
        for (size_t j = i + 1; j < count; j++) {
            RECT a = WindowRect(GetDlgItem(dialog, ids[i]));
            RECT b = WindowRect(GetDlgItem(dialog, ids[j])), both;
            if (IntersectRect(&both, &a, &b) && used < sizeof overlaps)
                used += (size_t)snprintf(overlaps + used, sizeof overlaps - used, " %d/%d",
                                         ids[i], ids[j]);
        }
    Check(!overlaps[0], "no two controls of the main window overlap", "overlapping:%s",
          overlaps);
}

// The centre of painted button K (0 "?", 1 "_", 2 "X") on the bar as drawn.
static POINT ButtonCentre(HWND bar, int k)
{
    RECT r = WindowRect(bar);
    long width = r.right - r.left;
    long from = TITLE_PICTURE_WIDTH - 48 + 16 * k;
    POINT p = {r.left + (from * 2 + 16) * width / (2 * TITLE_PICTURE_WIDTH),
               (r.top + r.bottom) / 2};
    return p;
}

static void ClickTitleButton(const Session &s, int k)
{
    PlaceCursor(s.Main, ButtonCentre(GetDlgItem(s.Main, IDC_TITLEBAR), k));
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    MouseButton(MOUSEEVENTF_LEFTUP);
}

static void TableLayout(const Options &o)
{
    static const TextRow mainRows[] = {
        {0, "Release", LABEL},
        {0, "&Destination Path", LABEL},
        {0, "Free", LABEL},
        {0, "Need", LABEL},
        {0, "Progress", LABEL},
        {0, "Status", LABEL},
        {0, "Installer by KVET", LABEL},
        {IDC_FREE, WIDEST_MEGABYTES, LABEL},
        {IDC_NEED, WIDEST_MEGABYTES, LABEL},
        {IDC_DELETE_ARCHIVES, "Delete processed archives (RISKY)", CHECK_BOX},
        {IDC_MUTE_MUSIC, "Mute music", CHECK_BOX},
        {IDC_INSTALL, "&INSTALL", BUTTON},
        {IDC_UNINSTALL, "&Uninstall", BUTTON},
        {IDC_READ_NFO, "&Read NFO", BUTTON},
        {IDC_EXIT, "&Exit", BUTTON},
    };
    static const int mainApart[] = {IDC_RELEASE, IDC_DESTINATION, IDC_FREE, IDC_NEED,
                                    IDC_DELETE_ARCHIVES, IDC_MUTE_MUSIC, IDC_PROGRESS,
                                    IDC_STATUS, IDC_INSTALL, IDC_UNINSTALL, IDC_READ_NFO,
                                    IDC_EXIT};
    static const TextRow aboutRows[] = {
        {0, "Version 1.1", LABEL},
        {0, "Send comments, questions and bug reports to:", LABEL},
        {0, "KVET - written by the KVET project", LABEL},
        {0, "kvet@example.org", LABEL},
        {IDOK, "OK", BUTTON},
    };
    static const TextRow viewerRows[] = {
        {IDC_NFO_OK, "OK", BUTTON},
    };
    int dpi = ScreenDpi();
    printf("# layout at %d DPI\n", dpi);
    Session s;
    if (!Start(o, &s)) {
        Stop(&s);
        return;
    }
    Pause(o, "shot");
    CheckTexts(s.Main, "main window", "MS Sans Serif", 8, mainRows,
               sizeof mainRows / sizeof mainRows[0]);
    CheckApart(s.Main, mainApart, sizeof mainApart / sizeof mainApart[0]);
    // The labels stay left of their fields.
    RECT release = WindowRect(GetDlgItem(s.Main, IDC_RELEASE));
    RECT destination = WindowRect(GetDlgItem(s.Main, IDC_DESTINATION));
    RECT label = WindowRect(ControlWithText(s.Main, "&Destination Path"));
    long textEnd = label.left + TextSize("MS Sans Serif", 8, "&Destination Path").cx;
    Check(textEnd <= destination.left, "the destination label's text ends before its field",
          "text to %ld, field from %ld", textEnd, destination.left);
    Check(destination.right > release.left, "the destination field keeps its place under the "
          "release field", "field from %ld to %ld", destination.left, destination.right);

    RECT bar = WindowRect(GetDlgItem(s.Main, IDC_TITLEBAR)), client;
    GetClientRect(s.Main, &client);
    MapWindowPoints(s.Main, NULL, (POINT *)&client, 2);
    Check(bar.left == client.left && bar.right == client.right && bar.top == client.top,
          "the title bar spans the window", "bar from %ld to %ld, client area from %ld to %ld",
          bar.left, bar.right, client.left, client.right);

    ClickTitleButton(s, 0);
    HWND about = WaitAbout(s);
    if (Check(about != NULL, "\"?\" clicked where it is drawn opens the About box", "no box")) {
        CheckTexts(about, "About box", "MS Sans Serif", 8, aboutRows,
                   sizeof aboutRows / sizeof aboutRows[0]);
        SetForegroundWindow(about);
        SendKey(VK_ESCAPE);
        Check(WaitGone(about), "Escape closes the About box", "still open");
    }
    BringToFront(s);
    PressButton(GetDlgItem(s.Main, IDC_READ_NFO));
    HWND viewer = WaitViewer(s);
    if (Check(viewer != NULL, "Read NFO opens the viewer", "no viewer")) {
        CheckTexts(viewer, "viewer", "Fixedsys", 9, viewerRows,
                   sizeof viewerRows / sizeof viewerRows[0]);
        PressButton(GetDlgItem(viewer, IDC_NFO_OK));
        WaitGone(viewer);
    }
    BringToFront(s);
    ClickTitleButton(s, 1);
    bool iconic = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return IsIconic(s.Main) != FALSE; });
    Check(iconic, "\"_\" clicked where it is drawn minimises the window", "not minimised");
    ShowWindow(s.Main, SW_RESTORE);
    WaitUntil(WINDOW_TIMEOUT_MS, [&] { return !IsIconic(s.Main); });
    BringToFront(s);
    ClickTitleButton(s, 2);
    Check(Ended(s), "\"X\" clicked where it is drawn closes the installer", "still running");
    Stop(&s);
}

// ---------------------------------------------------------------------------

static bool ParseOptions(int argc, char **argv, Options *o)
{
    memset(o, 0, sizeof *o);
    if (argc < 3)
        return false;
    if (!GetFullPathNameA(argv[2], sizeof o->ReleaseDir, o->ReleaseDir, NULL))
        return false;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--name"))
            o->Name = argv[i + 1];
        else if (!strcmp(argv[i], "--dest"))
            o->Dest = argv[i + 1];
        else if (!strcmp(argv[i], "--nfo"))
            o->Nfo = argv[i + 1];
        else if (!strcmp(argv[i], "--sync"))
            o->SyncDir = argv[i + 1];
        else
            return false;
    }
    return o->Name && o->Dest && o->Nfo;
}

int main(int argc, char **argv)
{
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        fprintf(stderr, "usage: kvet_access names|keys|layout RELEASE_DIR --name NAME --dest PATH "
                        "--nfo FILE [--sync DIR]\n");
        return 2;
    }
    CoInitialize(NULL);
    if (!strcmp(argv[1], "names"))
        TableNames(o);
    else if (!strcmp(argv[1], "keys"))
        TableKeys(o);
    else if (!strcmp(argv[1], "layout"))
        TableLayout(o);
    else
        return 2;
    CoUninitialize();
    return ReportTotals();
}
