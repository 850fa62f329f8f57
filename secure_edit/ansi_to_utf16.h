#pragma once

// Code-page bytes to UTF-16 through MultiByteToWideChar of the Unicode layer (unicode_layer.h),
// for the byte characters that arrive on Windows 95, 98 and Me.
//
// The program is delivered as two executables that differ only here: built with
// ZEMQRA_STOP_AT_FAILED_BYTE=1, a per-byte conversion stops at the first byte that fails and
// returns 0 with a zero unit at destination[0]; otherwise a byte that fails leaves its
// destination unit as it was and the conversion goes on. CMake builds this file once for each
// (zemqra_ansi_to_utf16 and zemqra_ansi_to_utf16_stop_at_failed_byte); every executable links
// exactly one of them.

#include <cstdint>

// Bit 0 of flags: convert each byte by itself, one unit per byte.
constexpr uint32_t ConvertPerByte = 1;
// sourceBytes value for "up to the source's terminating zero byte".
constexpr uint32_t ZeroTerminatedSource = 0xFFFFFFFF;

// Converts sourceBytes bytes of codePage; every byte that is not a complete character of the
// code page fails (MB_ERR_INVALID_CHARS). Loads the Unicode layer first while it is not
// loaded. Without a destination (or with destinationUnits 0) only counts: sourceBytes with
// ConvertPerByte, else the units MultiByteToWideChar reports. With a destination of
// destinationUnits units (terminator included) converts and stores a zero unit after the
// result, always inside the destination; without ConvertPerByte a text that does not fit with
// its terminator gives 0. Returns the number of units, also stored in *unitCount when given.
// When no entry point could be found, bytes are widened one by one.
uint32_t AnsiToUtf16(uint32_t flags, uint32_t codePage, const char* source, uint32_t sourceBytes,
                     uint16_t* destination, uint32_t destinationUnits, uint32_t* unitCount);
