#include "win32/system_libraries.h"

#include <cstring>

namespace {

// Values of LOAD_LIBRARY_SEARCH_SYSTEM32 and ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
// spelt out: older headers lack them.
constexpr DWORD SearchSystem32 = 0x00000800;
constexpr ULONG DllRedirectionSection = 2;

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using FindActCtxSectionStringAFunction = BOOL(WINAPI*)(DWORD, const GUID*, ULONG, LPCSTR,
                                                       PACTCTX_SECTION_KEYED_DATA);

// Set once by RestrictDllSearchToSystemDirectory, before any other thread runs.
bool searchRestricted = false;

FARPROC FindInKernel(const char* function) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel != nullptr ? GetProcAddress(kernel, function) : nullptr;
}

// Whether the active activation context (the manifest's, on Windows XP and later) sends a load
// of `name` to a side-by-side assembly of the system's store.
bool IsRedirectedByActivationContext(const char* name) {
    auto find = reinterpret_cast<FindActCtxSectionStringAFunction>(
        reinterpret_cast<void*>(FindInKernel("FindActCtxSectionStringA")));
    if (find == nullptr) return false;
    ACTCTX_SECTION_KEYED_DATA data = {};
    data.cbSize = sizeof data;
    return find(0, nullptr, DllRedirectionSection, name, &data) != FALSE;
}

}  // namespace

void RestrictDllSearchToSystemDirectory() {
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(FindInKernel("SetDefaultDllDirectories")));
    searchRestricted = setDefault != nullptr && setDefault(SearchSystem32) != FALSE;
}

HMODULE LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    const std::size_t nameLength = std::strlen(name);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, nameLength + 1);
    // With the search limited, the plain load looks for the dependencies in the system
    // directory only (the altered search would add the current folder, usually the archive's,
    // at its end). Without the limit, the altered search looks there first instead of beside
    // the executable; only a loader that refuses the flag itself gets the plain load, never a
    // load that failed on a dependency.
    if (searchRestricted) return LoadLibraryA(path);
    HMODULE library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        library = LoadLibraryA(path);
    }
    return library;
}

HMODULE LoadSideBySideSystemLibrary(const char* name) {
    if (searchRestricted || IsRedirectedByActivationContext(name)) return LoadLibraryA(name);
    return LoadSystemLibrary(name);
}
