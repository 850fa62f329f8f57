// qra: makes, lists, tests and extracts archives from the command line, through the same
// extraction core and rollback as the Windows program.
#include <cstdio>

#include "tools/qra/commands.h"
#include "tools/qra/options.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "qra: %s\n%s", error.c_str(), UsageText());
        return ExitUsage;
    }
    return options.command == Command::Create ? RunCreate(options) : RunExtract(options);
}
