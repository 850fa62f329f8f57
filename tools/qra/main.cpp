// qra: makes, lists, tests and extracts archives from the command line, through the same
// extraction core and rollback as the Windows program.
#include <cstdio>

#include "tools/qra/commands.h"
#include "tools/qra/help_text.h"
#include "tools/qra/journal_repair.h"
#include "tools/qra/options.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "qra: %s\nTry 'qra --help' or 'qra COMMAND --help'.\n", error.c_str());
        return ExitUsage;
    }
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
}
