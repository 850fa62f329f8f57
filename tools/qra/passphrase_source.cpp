#include "tools/qra/passphrase_source.h"

#include "tools/qra/passphrase_input.h"
#include "tools/qra/text_encoding.h"

namespace {
constexpr std::size_t FieldCapacityUnits = 255;
}

bool ObtainPassphrase(const Options& options, bool confirm, bool limitToField,
                      std::string* passphrase, std::string* error) {
    std::string typed;
    bool ok;
    if (!options.passphraseFile.empty()) {
        ok = ReadPassphraseFile(options.passphraseFile, &typed, error);
    } else if (options.passphraseDescriptor >= 0) {
        ok = ReadPassphraseDescriptor(options.passphraseDescriptor, &typed, error);
    } else {
        ok = PromptForPassphrase(confirm, &typed, error);
    }
    std::size_t units = 0;
    if (ok && !PassphraseBytesFromUtf8(typed, passphrase, &units)) {
        *error = "the passphrase is not valid UTF-8 text";
        ok = false;
    }
    if (ok && limitToField && units > FieldCapacityUnits) {
        *error = "the passphrase is longer than the 255 characters the Windows field takes";
        WipePassphrase(passphrase);
        ok = false;
    }
    WipePassphrase(&typed);
    return ok;
}
