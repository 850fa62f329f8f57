#include "secure_edit/unicode_layer.h"

#include <cstring>

#include "win32/windows_family.h"

namespace {

constexpr char LayerRegistryKey[] = "Software\\ZEM Corporation\\ZEM";
constexpr char InstallPathValue[] = "InstallPath";
constexpr char UnicowsFileName[] = "unicows.dll";
constexpr char Kernel32FileName[] = "Kernel32.dll";
constexpr DWORD InstallPathBytes = 260;
// The value and the file name joined: 260 bytes and 11.
constexpr std::size_t JoinedPathBytes = InstallPathBytes + sizeof UnicowsFileName - 1;

struct UnicodeLayer {
    bool loaded;
    MultiByteToWideCharEntry multiByteToWideChar;
    FARPROC wideCharToMultiByte;  // must exist for the layer to count; never called
};

UnicodeLayer layer = {};

// The value names a folder that ends with a backslash; the file name is appended directly.
HMODULE LoadUnicowsFromRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LayerRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    char path[JoinedPathBytes] = {};
    DWORD size = InstallPathBytes;
    HMODULE library = nullptr;
    if (RegQueryValueExA(key, InstallPathValue, nullptr, nullptr, reinterpret_cast<BYTE*>(path),
                         &size) == ERROR_SUCCESS) {
        // A value that fills all 260 bytes without a zero leaves no room for the file name and
        // its terminator; such a path could not be loaded anyway.
        const std::size_t length = strnlen(path, InstallPathBytes);
        if (length + sizeof UnicowsFileName <= JoinedPathBytes) {
            std::memcpy(path + length, UnicowsFileName, sizeof UnicowsFileName);
            library = LoadLibraryA(path);
        }
    }
    RegCloseKey(key);
    return library;
}

}  // namespace

void LoadUnicodeLayer() {
    if (layer.loaded) return;
    HMODULE library = nullptr;
    if (IsWindows9x()) library = LoadUnicowsFromRegistry();
    if (library == nullptr) library = LoadLibraryA(Kernel32FileName);
    if (library == nullptr) return;

    layer.multiByteToWideChar = reinterpret_cast<MultiByteToWideCharEntry>(
        reinterpret_cast<void*>(GetProcAddress(library, "MultiByteToWideChar")));
    layer.wideCharToMultiByte = GetProcAddress(library, "WideCharToMultiByte");
    if (layer.multiByteToWideChar != nullptr && layer.wideCharToMultiByte != nullptr) {
        layer.loaded = true;
        return;
    }
    FreeLibrary(library);
    layer.multiByteToWideChar = nullptr;
    layer.wideCharToMultiByte = nullptr;
}

bool IsUnicodeLayerLoaded() { return layer.loaded; }

MultiByteToWideCharEntry UnicodeLayerMultiByteToWideChar() {
    return layer.loaded ? layer.multiByteToWideChar : nullptr;
}
