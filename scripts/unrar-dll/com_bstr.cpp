// _bstr_t built from a narrow string calls this conversion, which lives in a
// Microsoft support library that mingw-w64 does not provide. unrar.dll only
// uses it for short ASCII query strings, so the ANSI code page is enough.
#include <windows.h>
#include <comutil.h>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char *src)
{
    if (src == NULL)
        return NULL;
    int len = MultiByteToWideChar(CP_ACP, 0, src, -1, NULL, 0);
    if (len <= 0)
        return NULL;
    // SysAllocStringLen adds room for the terminator, which len counts.
    BSTR out = SysAllocStringLen(NULL, (UINT)(len - 1));
    if (out == NULL)
        return NULL;
    if (MultiByteToWideChar(CP_ACP, 0, src, -1, out, len) <= 0) {
        SysFreeString(out);
        return NULL;
    }
    return out;
}

}
