#pragma once

// Passphrase key derivation and check: D = SHA-1(salt || P || 00 || P || 01 || ... ), with the
// counter byte running modulo 256 for iterationCount rounds; the key is D[0..15], and the
// passphrase is right when CAST5 with that key encrypts D[0..7] to the trailer's checkValue.

#include <cstdint>

#include "base/archive_trailer.h"
#include "crypto/cast5.h"

constexpr unsigned ArchiveDigestSize = 20;
// The check value: the CAST5 block the trailer stores. Writers and readers take its size from
// here.
constexpr unsigned CheckValueSize = 8;
static_assert(sizeof(ArchiveTrailer::checkValue) == CheckValueSize, "the trailer holds one");

// Computes D for a zero-terminated passphrase (its bytes before the first zero), the 8-byte
// salt and the iteration count. Every intermediate hashing state is wiped.
void DeriveArchiveDigest(const char* passphrase, const uint8_t* salt, uint16_t iterationCount,
                         uint8_t* digest);

// The check value a writer of archives stores for a digest D: CAST5 with key D[0..15] applied
// to D[0..7].
void ComputeCheckValue(const uint8_t* digest, uint8_t* checkValue);

// Returns 1 when the passphrase opens the archive: *keySchedule then holds a newly allocated
// key schedule that the caller owns and releases with ReleaseKeySchedule. Returns 0 otherwise
// (also when the schedule cannot be allocated), with *keySchedule null and nothing allocated.
int CheckPassphrase(const char* passphrase, const ArchiveTrailer* trailer,
                    Cast5Context** keySchedule);

// Overwrites the 128 bytes of a key schedule from CheckPassphrase with zeros and frees it.
// Null is allowed.
void ReleaseKeySchedule(Cast5Context* keySchedule);
