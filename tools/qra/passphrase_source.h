#pragma once

#include <string>

#include "tools/qra/options.h"

// The passphrase bytes to hash, from --passphrase-file, --passphrase-fd or the terminal (asked
// twice when `confirm`), in the form the Windows field hands over for the same text. With
// `limitToField`, refuses a passphrase longer than the field's 255 code units.
bool ObtainPassphrase(const Options& options, bool confirm, bool limitToField,
                      std::string* passphrase, std::string* error);
