#pragma once

// The command line of the qra tool.

#include <string>
#include <vector>

enum class Command { None, Create, Extract, List, Test, Help, Version, Recover };

struct Options {
    Command command = Command::None;
    Command helpTopic = Command::None;  // help: the command asked about; None for all
    std::string output;                 // create: -o OUT
    std::string stub;                   // create: --stub EXE
    bool decoder = false;               // create: --decoder
    unsigned iterations = 65535;        // create: --iterations N
    int level = 9;                      // create: --level 0-9
    bool skipUnstorable = false;        // create: --skip-unstorable
    unsigned jobs = 0;                  // create: -j N threads; 0: the usable processors
    std::string directory = ".";        // extract: -C DIR; recover: DIR
    bool overwrite = false;             // extract: --overwrite
    bool keep = false;                  // extract: -n, --keep
    bool toStdout = false;              // extract: -O, --to-stdout
    bool nulSeparated = false;          // list: -0, --null
    bool json = false;                  // list: --json
    bool longListing = false;           // list: -l or -v
    bool quiet = false;                 // -q: no progress, summary or notes
    std::string passphraseFile;         // --passphrase-file F
    int passphraseDescriptor = -1;      // --passphrase-fd N
    unsigned codePage = 1252;           // --codepage N
    std::vector<std::string> paths;     // create: PATH...; the others: ARCHIVE [MEMBER...]
};

// Parses argv; false with *error set on a usage error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
