#pragma once

// The compression behind Sha1Update and Sha1Final (internal to the hash): the portable one, and
// one that uses the processor's SHA extensions where ProcessorHasShaExtensions says so. Both give
// the same chaining values for the same input; the hash picks one when the program starts.

#include <cstddef>
#include <cstdint>

#include "crypto/sha1.h"

// Compresses `count` consecutive 64-byte blocks of message bytes into context->digestState.
// The bytes may be the context's own `block`; its contents mean nothing afterwards.
using Sha1Compressor = void (*)(Sha1Context* context, const uint8_t* blocks, std::size_t count);

// Each block converted into `block` with LoadBigEndianWords, then the 80 steps on it.
void Sha1CompressPortable(Sha1Context* context, const uint8_t* blocks, std::size_t count);

#if defined(__i386__) || defined(__x86_64__)
// Only where ProcessorHasShaExtensions() is true.
void Sha1CompressWithShaExtensions(Sha1Context* context, const uint8_t* blocks, std::size_t count);
#endif

// The compressor in use; replacing it (tests compare the two) returns the one before.
Sha1Compressor Sha1ActiveCompressor();
Sha1Compressor Sha1UseCompressor(Sha1Compressor compressor);
