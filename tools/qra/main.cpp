// qra: makes, lists, tests and extracts archives from the command line, through the same
// extraction core and rollback as the Windows program.
#include <cstdio>
#include <new>

#include "tools/qra/cancel_signals.h"
#include "tools/qra/commands.h"
#include "tools/qra/help_text.h"
#include "tools/qra/journal_repair.h"
#include "tools/qra/library_search.h"
#include "tools/qra/options.h"

int main(int argc, char** argv) {
    RestrictLibrarySearch();
    IgnoreWriteSignals();
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "qra: %s\nTry 'qra --help' or 'qra COMMAND --help'.\n", error.c_str());
        return ExitUsage;
    }
    try {
        switch (options.command) {
            case Command::Help:
                std::fputs(CommandHelp(options.helpTopic).c_str(), stdout);
                return ExitSuccess;
            case Command::Version:
                std::fputs(VersionText().c_str(), stdout);
                return ExitSuccess;
            case Command::Create:
                return RunCreate(options);
            case Command::Recover:
                return RunRecover(options);
            default:
                return RunExtract(options);
        }
    } catch (const std::bad_alloc&) {
        // A last resort: create discards its temporary files before it lets this through.
        std::fputs("qra: out of memory\n", stderr);
        return ExitFailure;
    }
}
