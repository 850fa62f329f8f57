#include "tools/qra/library_search.h"

#ifdef _WIN32
#include "win32/system_libraries.h"

namespace {

// What CryptAcquireContextA (the writer's random bytes) loads by bare name: the provider and
// the libraries it needs. Where the search cannot be limited (Windows 95 to Vista, Windows 7
// without its update KB2533623), such a load would look beside the executable first; one
// already loaded is taken instead. Leaves first, so that each finds its own imports loaded.
// One that an older system lacks is skipped.
constexpr const char* CryptoProviderLibraries[] = {"cryptbase.dll", "bcrypt.dll", "crypt32.dll",
                                                   "cryptsp.dll", "rsaenh.dll"};

}  // namespace

void RestrictLibrarySearch() {
    RestrictDllSearchToSystemDirectory();
    for (const char* name : CryptoProviderLibraries) LoadSystemLibrary(name);
}
#else
void RestrictLibrarySearch() {}
#endif
