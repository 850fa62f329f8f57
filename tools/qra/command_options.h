#pragma once

// Which commands an option belongs to, as bits: one table of the parser and one of the help
// name each option with them.

#include "tools/qra/options.h"

constexpr unsigned ForCreate = 1, ForExtract = 2, ForList = 4, ForTest = 8;
constexpr unsigned ForAll = ForCreate | ForExtract | ForList | ForTest;

// The bit of a command that takes options; 0 for the others (recover takes none).
inline unsigned OptionsBitOf(Command command) {
    switch (command) {
        case Command::Create:
            return ForCreate;
        case Command::Extract:
            return ForExtract;
        case Command::List:
            return ForList;
        case Command::Test:
            return ForTest;
        default:
            return 0;
    }
}
