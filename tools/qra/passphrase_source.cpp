#include "tools/qra/passphrase_source.h"

#include "tools/qra/commands.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/text_encoding.h"

namespace {
constexpr std::size_t FieldCapacityUnits = 255;
}

bool ObtainPassphrase(const Options& options, PassphraseUse use, std::string* passphrase,
                      std::string* error, int* failureStatus) {
    const bool forNewArchive = use == PassphraseUse::NewArchive;
    std::string typed;
    PassphraseRead read = PassphraseReadOk;
    if (!options.passphraseFile.empty()) {
        read = ReadPassphraseFile(options.passphraseFile, &typed, error);
    } else if (options.passphraseDescriptor >= 0) {
        read = ReadPassphraseDescriptor(options.passphraseDescriptor, &typed, error);
    } else if (!PromptForPassphrase(forNewArchive, &typed, error)) {
        read = PassphraseUnreadable;
    }
    bool ok = read == PassphraseReadOk;
    // As gpg does: a --passphrase-file or --passphrase-fd that cannot be read is a usage error.
    const bool givenSource = !options.passphraseFile.empty() || options.passphraseDescriptor >= 0;
    *failureStatus = read == PassphraseUnreadable && givenSource ? ExitUsage : ExitFailure;
    std::size_t units = 0;
    if (ok && forNewArchive && typed.empty()) {
        *error = "the passphrase is empty: an archive anyone could open is not made";
        ok = false;
    }
    if (ok && !PassphraseBytesFromUtf8(typed, passphrase, &units)) {
        *error = "the passphrase is not valid UTF-8 text";
        ok = false;
    }
    if (ok && forNewArchive && units > FieldCapacityUnits) {
        *error = "the passphrase is longer than the 255 characters the Windows field takes";
        WipePassphrase(passphrase);
        ok = false;
    }
    WipePassphrase(&typed);
    return ok;
}
