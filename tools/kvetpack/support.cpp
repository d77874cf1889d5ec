// Messages, names and paths for the rest of the packager.
#include <dirent.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "tools/kvetpack/kvetpack.h"

// Allocating, so that messages need no fixed buffers.
std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf consumes args, so the copy made by va_copy feeds the second call. A
    // length of zero, or an error, gives an empty string.
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(NULL, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer((size_t)length + 1);
        vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), (size_t)length);
    }
    va_end(again);
    return text;
}

// Always returns 0, so callers can report and fail in a single return.
int Refuse(const char *format, ...)
{
    va_list args;
    fputs("kvetpack: ", stderr);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return 0;
}

void Note(const char *format, ...)
{
    va_list args;
    fputs("kvetpack: note: ", stderr);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
}

int EqualsIgnoringCase(const std::string &a, const std::string &b)
{
    // The sizes are compared first, so strncasecmp only decides between names of equal length.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string LowerCase(std::string text)
{
    // Only A to Z change, whatever the locale.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

std::string BaseName(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    // "a/b/" gives an empty name; "b" gives "b".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int IsDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int PathExists(const std::string &path)
{
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link still counts here, while
    // IsDirectory follows links.
    return lstat(path.c_str(), &info) == 0;
}

std::string RealPath(const std::string &path)
{
    // realpath with NULL allocates its result, which is freed once it is copied. Failure gives an
    // empty string.
    char *resolved = realpath(path.c_str(), NULL);
    if (!resolved)
        return "";
    std::string text = resolved;
    free(resolved);
    return text;
}

int ListFolder(const std::string &folder, std::vector<std::string> *names)
{
    DIR *handle = opendir(folder.c_str());
    if (!handle)
        return Refuse("cannot read the folder %s: %s", folder.c_str(), strerror(errno));
    names->clear();
    while (struct dirent *entry = readdir(handle)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    closedir(handle);
    // The names are sorted byte by byte, so the listing does not depend on the order readdir
    // returns them in.
    std::sort(names->begin(), names->end());
    return 1;
}
