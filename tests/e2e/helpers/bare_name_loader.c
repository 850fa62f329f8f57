/* Loads every library beside it by its bare name, as a careless program would: the control
   that shows a copy planted beside an executable would be found and run. */
#include <windows.h>

static int LoadEveryBesideMe(const char* folder, const char* pattern) {
    char search[MAX_PATH + 8];
    WIN32_FIND_DATAA found;
    HANDLE find;
    int failures = 0;
    const int folderLength = lstrlenA(folder);
    CopyMemory(search, folder, folderLength);
    CopyMemory(search + folderLength, pattern, lstrlenA(pattern) + 1);
    find = FindFirstFileA(search, &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (LoadLibraryA(found.cFileName) == NULL) ++failures;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return failures;
}

int main(void) {
    char folder[MAX_PATH];
    const DWORD length = GetModuleFileNameA(NULL, folder, MAX_PATH);
    char* last = folder;
    char* p;
    if (length == 0 || length >= MAX_PATH) return 2;
    for (p = folder; *p != '\0'; ++p) {
        if (*p == '\\') last = p + 1;
    }
    *last = '\0';
    return LoadEveryBesideMe(folder, "*.dll") + LoadEveryBesideMe(folder, "*.drv") == 0 ? 0 : 1;
}
