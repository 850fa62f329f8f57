#include "crypto/key_derivation.h"

#include <cstdlib>
#include <cstring>

#include "base/secure_wipe.h"
#include "crypto/cipher_descriptor.h"
#include "crypto/sha1.h"

void DeriveArchiveDigest(const char* passphrase, const uint8_t* salt, uint16_t iterationCount,
                         uint8_t* digest) {
    Sha1Context hash;
    std::memset(&hash, 0, sizeof hash);
    Sha1Init(&hash);
    Sha1Update(&hash, salt, 8);
    const uint32_t length = static_cast<uint32_t>(std::strlen(passphrase));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(passphrase);
    uint8_t counter = 0;
    for (uint32_t round = 0; round < iterationCount; ++round) {
        Sha1Update(&hash, bytes, length);
        Sha1Update(&hash, &counter, 1);
        ++counter;  // wraps after FF, as the format requires
    }
    std::memcpy(digest, Sha1Final(&hash), ArchiveDigestSize);
    SecureWipe(&hash, sizeof hash);
}

void ComputeCheckValue(const uint8_t* digest, uint8_t* checkValue) {
    Cast5Context key;
    Cast5Cipher.keySetup(&key, digest);
    std::memcpy(checkValue, digest, CheckValueSize);
    Cast5Cipher.encrypt(&key, checkValue, checkValue);
    SecureWipe(&key, sizeof key);
}

int CheckPassphrase(const char* passphrase, const ArchiveTrailer* trailer,
                    Cast5Context** keySchedule) {
    *keySchedule = nullptr;
    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest(passphrase, trailer->salt, trailer->iterationCount, digest);

    Cast5Context* key = static_cast<Cast5Context*>(std::calloc(1, sizeof(Cast5Context)));
    if (key == nullptr) {
        SecureWipe(digest, sizeof digest);
        return 0;
    }
    Cast5Cipher.keySetup(key, digest);
    uint8_t testBlock[CheckValueSize];
    std::memcpy(testBlock, digest, CheckValueSize);
    Cast5Cipher.encrypt(key, testBlock, testBlock);
    const bool equal = std::memcmp(testBlock, trailer->checkValue, CheckValueSize) == 0;
    SecureWipe(digest, sizeof digest);
    SecureWipe(testBlock, sizeof testBlock);
    if (!equal) {
        ReleaseKeySchedule(key);
        return 0;
    }
    *keySchedule = key;
    return 1;
}

void ReleaseKeySchedule(Cast5Context* keySchedule) {
    if (keySchedule == nullptr) return;
    SecureWipe(keySchedule, sizeof *keySchedule);
    std::free(keySchedule);
}
