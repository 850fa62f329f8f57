#include "tools/qra/options.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/qra/command_options.h"
#include "tools/qra/help_text.h"
#include "tools/qra/text_encoding.h"
#include "writer/piece_compression.h"

namespace {

// Options without a short form get ids past every character.
enum LongOnly {
    StubOption = 256,
    DecoderOption,
    IterationsOption,
    LevelOption,
    OverwriteOption,
    CodePageOption,
    PassphraseFileOption,
    PassphraseDescriptorOption,
    PassphraseOption,
    SkipUnstorableOption,
    JsonOption,
};

struct OptionEntry {
    const char* longName;  // nullptr: a short form only
    int argument;          // no_argument, required_argument, optional_argument
    int id;                // the short form's character, or a LongOnly id
    unsigned commands;
};

const OptionEntry OptionTable[] = {
    {"output", required_argument, 'o', ForCreate},
    {"stub", required_argument, StubOption, ForCreate},
    {"decoder", no_argument, DecoderOption, ForCreate},
    {"iterations", required_argument, IterationsOption, ForCreate},
    {"level", required_argument, LevelOption, ForCreate},
    {"jobs", required_argument, 'j', ForCreate},
    {"skip-unstorable", no_argument, SkipUnstorableOption, ForCreate},
    {"directory", required_argument, 'C', ForExtract},
    {"overwrite", no_argument, OverwriteOption, ForExtract},
    {"keep", no_argument, 'n', ForExtract},
    {"to-stdout", no_argument, 'O', ForExtract},
    {"long", no_argument, 'l', ForList},
    {nullptr, no_argument, 'v', ForList},
    {"null", no_argument, '0', ForList},
    {"json", no_argument, JsonOption, ForList},
    {"quiet", no_argument, 'q', ForAll},
    {"help", no_argument, 'h', ForAll},
    {"codepage", required_argument, CodePageOption, ForAll},
    {"passphrase-file", required_argument, PassphraseFileOption, ForAll},
    {"passphrase-fd", required_argument, PassphraseDescriptorOption, ForAll},
    // Named so that it is refused with its reason instead of taken for an abbreviation.
    {"passphrase", optional_argument, PassphraseOption, ForAll},
};

bool ParseNumber(const char* text, unsigned long largest, unsigned long* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (*end != '\0' || text[0] == '-' || parsed > largest) return false;
    *value = parsed;
    return true;
}

// The option's spelling for a message: its long form if it has one, else its short form.
std::string Spelling(const OptionEntry& entry) {
    if (entry.longName == nullptr) return std::string("-") + static_cast<char>(entry.id);
    return std::string("--") + entry.longName;
}

const OptionEntry* EntryWithId(int id, unsigned commands) {
    for (const OptionEntry& entry : OptionTable) {
        if (entry.id == id && (entry.commands & commands) != 0) return &entry;
    }
    return nullptr;
}

// The message for getopt's '?' or ':' on `argument` (the word it was reading).
std::string RefusalOf(int optionId, const char* argument, unsigned commands,
                      const std::string& command) {
    const OptionEntry* entry = optionId != 0 ? EntryWithId(optionId, commands) : nullptr;
    if (entry != nullptr) {
        // The short form when that is what was typed ("-C needs a value").
        const bool typedShort = argument != nullptr && argument[0] == '-' && argument[1] != '-';
        const std::string name =
            typedShort ? std::string("-") + static_cast<char>(entry->id) : Spelling(*entry);
        return entry->argument == no_argument ? name + " takes no value" : name + " needs a value";
    }
    std::string typed;
    if (optionId > 0 && optionId < 256) {
        typed = std::string("-") + static_cast<char>(optionId);
    } else if (argument != nullptr && argument[0] == '-') {
        typed = argument;
        const std::size_t equals = typed.find('=');
        if (equals != std::string::npos) typed.resize(equals);
    } else {
        typed = "?";
    }
    return "unknown option '" + typed + "' for " + command;
}

// Takes one option's value into *options; false with *error set when the value is refused.
bool TakeOption(int id, const char* value, Options* options, std::string* error) {
    unsigned long number = 0;
    switch (id) {
        case 'o':
            options->output = value;
            return true;
        case StubOption:
            options->stub = value;
            return true;
        case DecoderOption:
            options->decoder = true;
            return true;
        case IterationsOption:
            // With no rounds the key is the hash of the salt alone, which the trailer holds:
            // any passphrase would open the archive.
            if (!ParseNumber(value, 65535, &number) || number == 0) {
                *error =
                    "--iterations takes a whole number from 1 to 65535 (0 would let any "
                    "passphrase open the archive)";
                return false;
            }
            options->iterations = static_cast<unsigned>(number);
            return true;
        case LevelOption:
            if (!ParseNumber(value, 9, &number)) {
                *error = "--level takes a whole number from 0 to 9";
                return false;
            }
            options->level = static_cast<int>(number);
            return true;
        case 'j':
            if (!ParseNumber(value, MostCompressionThreads, &number) || number == 0) {
                *error = "-j takes a number of threads from 1 to " +
                         std::to_string(MostCompressionThreads);
                return false;
            }
            options->jobs = static_cast<unsigned>(number);
            return true;
        case SkipUnstorableOption:
            options->skipUnstorable = true;
            return true;
        case 'C':
            options->directory = value;
            return true;
        case OverwriteOption:
            options->overwrite = true;
            return true;
        case 'n':
            options->keep = true;
            return true;
        case 'O':
            options->toStdout = true;
            return true;
        case '0':
            options->nulSeparated = true;
            return true;
        case JsonOption:
            options->json = true;
            return true;
        case 'l':
        case 'v':
            options->longListing = true;
            return true;
        case 'q':
            options->quiet = true;
            return true;
        case CodePageOption:
            if (!ParseNumber(value, 65535, &number)) {
                *error = "--codepage takes a code page number, such as 1252";
                return false;
            }
            if (!CodePageConverts(static_cast<unsigned>(number))) {
                *error = "code page " + std::string(value) +
                         " cannot be converted on this system; it converts code pages " +
                         ConvertibleCodePages();
                return false;
            }
            options->codePage = static_cast<unsigned>(number);
            return true;
        case PassphraseFileOption:
            options->passphraseFile = value;
            return true;
        case PassphraseDescriptorOption:
            if (!ParseNumber(value, 1 << 20, &number)) {
                *error = "--passphrase-fd takes a descriptor number";
                return false;
            }
            options->passphraseDescriptor = static_cast<int>(number);
            return true;
        default:  // PassphraseOption
            *error =
                "a passphrase on the command line would be visible to every user: use "
                "--passphrase-file or --passphrase-fd";
            return false;
    }
}

// The command's options through the C library's getopt_long: "--", "--opt=value", "-oOUT",
// bundled flags and options after the paths, as every other tool takes them.
bool ParseCommandOptions(int argc, char** argv, Options* options, std::string* error) {
    const unsigned commands = OptionsBitOf(options->command);
    std::vector<option> table;
    std::string shortForms = ":";  // ':' first: a missing value is told apart from a typo
    for (const OptionEntry& entry : OptionTable) {
        if ((entry.commands & commands) == 0) continue;
        if (entry.longName != nullptr) {
            table.push_back(option{entry.longName, entry.argument, nullptr, entry.id});
        }
        if (entry.id < 256) {
            shortForms += static_cast<char>(entry.id);
            if (entry.argument == required_argument) shortForms += ':';
        }
    }
    table.push_back(option{nullptr, 0, nullptr, 0});

    // argv[0] is the command: getopt starts after it.
    opterr = 0;
    optind = 1;
    const std::string command = argv[0];
    for (;;) {
        const int before = optind;
        const int id = getopt_long(argc, argv, shortForms.c_str(), table.data(), nullptr);
        if (id == -1) break;
        if (id == '?' || id == ':') {
            // The word read: optind has moved past it, unless it was a bundle of short forms.
            const int at = optind > before ? optind - 1 : before;
            *error = RefusalOf(optopt, at < argc ? argv[at] : nullptr, commands, command);
            return false;
        }
        if (id == 'h') {
            // Asking for help wins over whatever the rest of the line would need.
            options->helpTopic = options->command;
            options->command = Command::Help;
            return true;
        }
        if (!TakeOption(id, optarg, options, error)) return false;
    }
    for (int i = optind; i < argc; ++i) options->paths.push_back(argv[i]);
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
    options->command = CommandNamed(command);
    if (options->command == Command::None) {
        *error = "unknown command '" + command + "'";
        return false;
    }
    if (!ParseCommandOptions(argc - 1, argv + 1, options, error)) return false;
    if (options->command == Command::Help) return true;
    if (!options->passphraseFile.empty() && options->passphraseDescriptor >= 0) {
        *error = "give either --passphrase-file or --passphrase-fd, not both";
        return false;
    }
    if (options->command == Command::Create) {
        if (options->output.empty()) {
            *error = "create needs -o OUT";
            return false;
        }
        if (options->paths.empty()) {
            *error = "create needs at least one PATH";
            return false;
        }
        if (options->decoder && options->output == "-") {
            *error = "--decoder writes two files: -o - cannot be used with it";
            return false;
        }
    } else if (options->paths.empty()) {
        *error = command + " needs an ARCHIVE";
        return false;
    }
    if (options->overwrite && options->keep) {
        *error = "give either --overwrite or --keep, not both";
        return false;
    }
    if (options->toStdout && (options->overwrite || options->keep)) {
        *error = "-O writes nothing to disk: --overwrite and --keep cannot be used with it";
        return false;
    }
    if (static_cast<int>(options->longListing) + static_cast<int>(options->nulSeparated) +
            static_cast<int>(options->json) >
        1) {
        *error = "give one of -l, -0 and --json";
        return false;
    }
    return true;
}
