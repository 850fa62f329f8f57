/*
 * Fills the buffer through CryptoAPI on Windows and getrandom elsewhere. After a failure the
 * buffer may be partly filled, so the caller must not use it.
 */
#include "writer/secure_random.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>  // needs the types of windows.h
#else
#include <sys/random.h>
#endif

bool FillSecureRandom(uint8_t* bytes, std::size_t size) {
#ifdef _WIN32
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        return false;
    }
    const BOOL ok = CryptGenRandom(provider, static_cast<DWORD>(size), bytes);
    CryptReleaseContext(provider, 0);
    return ok != FALSE;
#else
    // getrandom may deliver fewer bytes than asked, so the loop continues behind those received.
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
#endif
}
