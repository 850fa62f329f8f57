#include "tools/qra/options.h"

#include <cstdlib>
#include <cstring>

#include "tools/qra/help_text.h"

namespace {

bool ParseNumber(const char* text, unsigned long largest, unsigned long* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (*end != '\0' || text[0] == '-' || parsed > largest) return false;
    *value = parsed;
    return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    const std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h") {
        options->command = Command::Help;
        if (argc > 3 || (argc == 3 && command != "help")) {
            *error = "help takes at most one COMMAND";
            return false;
        }
        if (argc == 3) {
            options->helpTopic = CommandNamed(argv[2]);
            if (options->helpTopic == Command::None) {
                *error = "no command '" + std::string(argv[2]) + "' to help with";
                return false;
            }
        }
        return true;
    }
    if (command == "--version") {
        options->command = Command::Version;
        if (argc != 2) {
            *error = "--version takes nothing more";
            return false;
        }
        return true;
    }
    // recover DIR: no options, no archive.
    if (command == "recover") {
        options->command = Command::Recover;
        if (argc == 3 && (std::strcmp(argv[2], "-h") == 0 || std::strcmp(argv[2], "--help") == 0)) {
            options->helpTopic = Command::Recover;
            options->command = Command::Help;
            return true;
        }
        if (argc != 3) {
            *error = "recover takes exactly one DIR";
            return false;
        }
        options->directory = argv[2];
        return true;
    }
    if (command == "create") {
        options->command = Command::Create;
    } else if (command == "extract") {
        options->command = Command::Extract;
    } else if (command == "list") {
        options->command = Command::List;
    } else if (command == "test") {
        options->command = Command::Test;
    } else {
        *error = "unknown command '" + command + "'";
        return false;
    }
    const bool creating = options->command == Command::Create;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char** into) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *into = argv[++i];
            return true;
        };
        const char* text = nullptr;
        unsigned long number = 0;
        if (arg == "-h" || arg == "--help") {
            // Asking for help wins over whatever the rest of the line would need.
            options->helpTopic = options->command;
            options->command = Command::Help;
            return true;
        }
        if (arg == "-o" && creating) {
            if (!value(&text)) return false;
            options->output = text;
        } else if (arg == "--stub" && creating) {
            if (!value(&text)) return false;
            options->stub = text;
        } else if (arg == "--decoder" && creating) {
            options->decoder = true;
        } else if (arg == "--iterations" && creating) {
            if (!value(&text)) return false;
            // With no rounds the key is the hash of the salt alone, which the trailer holds:
            // any passphrase would open the archive.
            if (!ParseNumber(text, 65535, &number) || number == 0) {
                *error =
                    "--iterations takes a whole number from 1 to 65535 (0 would let any "
                    "passphrase open the archive)";
                return false;
            }
            options->iterations = static_cast<unsigned>(number);
        } else if (arg == "--level" && creating) {
            if (!value(&text)) return false;
            if (!ParseNumber(text, 9, &number)) {
                *error = "--level takes a whole number from 0 to 9";
                return false;
            }
            options->level = static_cast<int>(number);
        } else if (arg == "-C" && options->command == Command::Extract) {
            if (!value(&text)) return false;
            options->directory = text;
        } else if (arg == "--overwrite" && options->command == Command::Extract) {
            options->overwrite = true;
        } else if ((arg == "-l" || arg == "-v") && options->command == Command::List) {
            options->longListing = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options->quiet = true;
        } else if (arg == "--codepage") {
            if (!value(&text)) return false;
            if (!ParseNumber(text, 65535, &number)) {
                *error = "--codepage takes a code page number, such as 1252";
                return false;
            }
            options->codePage = static_cast<unsigned>(number);
        } else if (arg == "--passphrase-file") {
            if (!value(&text)) return false;
            options->passphraseFile = text;
        } else if (arg == "--passphrase-fd") {
            if (!value(&text)) return false;
            if (!ParseNumber(text, 1 << 20, &number)) {
                *error = "--passphrase-fd takes a descriptor number";
                return false;
            }
            options->passphraseDescriptor = static_cast<int>(number);
        } else if (arg == "--passphrase" || arg.rfind("--passphrase=", 0) == 0) {
            *error =
                "a passphrase on the command line would be visible to every user: use "
                "--passphrase-file or --passphrase-fd";
            return false;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            *error = "unknown option '" + arg + "' for " + command;
            return false;
        } else {
            options->paths.push_back(arg);
        }
    }
    if (!options->passphraseFile.empty() && options->passphraseDescriptor >= 0) {
        *error = "give either --passphrase-file or --passphrase-fd, not both";
        return false;
    }
    if (creating) {
        if (options->output.empty()) {
            *error = "create needs -o OUT";
            return false;
        }
        if (options->paths.empty()) {
            *error = "create needs at least one PATH";
            return false;
        }
    } else if (options->paths.size() != 1) {
        *error = command + " takes exactly one ARCHIVE";
        return false;
    }
    return true;
}
