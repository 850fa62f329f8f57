#pragma once

#include <string>

#include "tools/qra/options.h"

// What the passphrase is for. A new archive's is asked for twice at the terminal, may not be
// empty (anyone would try that first) and may not be longer than the Windows field's 255 code
// units; an existing archive's is taken as it is, as the Windows program takes it.
enum class PassphraseUse { OpenArchive, NewArchive };

// The passphrase bytes to hash, from --passphrase-file, --passphrase-fd or the terminal, in
// the form the Windows field hands over for the same text. On failure *error says why and
// *failureStatus is the exit status: a usage error when the file or descriptor given cannot be
// read, a failure otherwise.
bool ObtainPassphrase(const Options& options, PassphraseUse use, std::string* passphrase,
                      std::string* error, int* failureStatus);
