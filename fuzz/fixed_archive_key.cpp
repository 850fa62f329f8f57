#include "fuzz/fixed_archive_key.h"

#include <cstring>

#include "crypto/key_derivation.h"
#include "fuzz/fuzz_check.h"

ArchiveTrailer FuzzTrailer(uint32_t dataOffset, uint64_t dataLength) {
    ArchiveTrailer trailer;
    std::memset(&trailer, 0, sizeof trailer);
    std::memcpy(trailer.magic, TrailerMagic, sizeof trailer.magic);
    trailer.dataOffset = dataOffset;
    trailer.dataLength = dataLength;
    std::memcpy(trailer.salt, FuzzSalt, sizeof trailer.salt);
    trailer.iterationCount = FuzzIterationCount;
    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest(FuzzPassphrase, trailer.salt, trailer.iterationCount, digest);
    ComputeCheckValue(digest, trailer.checkValue);
    return trailer;
}

const Cast5Context* FuzzKey() {
    static const Cast5Context* key = [] {
        const ArchiveTrailer trailer = FuzzTrailer(0, 0);
        Cast5Context* schedule = nullptr;
        Require(CheckPassphrase(FuzzPassphrase, &trailer, &schedule) == 1,
                "the fixed passphrase does not open its own trailer");
        return schedule;  // kept for the life of the process
    }();
    return key;
}
