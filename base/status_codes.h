#pragma once

// Status codes: signed 32-bit, 0 for success. Within a run the first non-zero status stays.

#include <cstdint>

using Status = int32_t;

constexpr Status StatusOk = 0;
constexpr Status ErrorDialogNotCreated = -1;       // a dialog cannot be created (DialogBoxParamA)
constexpr Status ErrorUserAbort = -11987;          // cancelled, or a failure already shown
constexpr Status ErrorCannotOpenArchive = -11989;  // the archive cannot be reopened
constexpr Status ErrorDamagedArchive = -11990;     // the data ends early or does not inflate
constexpr Status ErrorCannotCreateFile = -11991;   // output file cannot be made or written;
                                                   // a record name is refused
constexpr Status ErrorBufferTooSmall = -11998;     // output path reaches 260 characters
constexpr Status ErrorOutOfMemory = -11999;        // an allocation failed
