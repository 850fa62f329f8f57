#include "tools/qra/help_text.h"

#include "resources/version.h"
#include "tools/qra/command_options.h"

namespace {

struct CommandHelpEntry {
    Command command;
    const char* name;
    const char* synopsis;  // after "qra NAME "
    const char* purpose;
};

const CommandHelpEntry Commands[] = {
    {Command::Create, "create", "-o OUT [OPTIONS] PATH...", "make an archive of files and folders"},
    {Command::Extract, "extract", "[OPTIONS] ARCHIVE [MEMBER...]",
     "extract an archive's files and folders"},
    {Command::List, "list", "[OPTIONS] ARCHIVE [MEMBER...]",
     "name every file and folder in an archive"},
    {Command::Test, "test", "[OPTIONS] ARCHIVE [MEMBER...]",
     "decrypt and check an archive, writing nothing"},
    {Command::Recover, "recover", "DIR", "put back a folder that a killed extraction left"},
};

struct OptionHelpEntry {
    const char* spelling;  // the option and its value, as typed
    unsigned commands;
    const char* purpose;
};

const OptionHelpEntry Options[] = {
    {"-o, --output OUT", ForCreate, "the archive to write ('-': standard output)"},
    {"--stub EXE", ForCreate, "the Windows program to put in front (default: ZEMqra.exe)"},
    {"--decoder", ForCreate, "write OUT.decoder.qra.exe and its data file OUT.qra.exe"},
    {"--iterations N", ForCreate, "key-derivation rounds, 1 to 65535 (default 65535)"},
    {"--level N", ForCreate, "compression level, 0 (none) to 9 (default 9)"},
    {"--skip-unstorable", ForCreate, "leave out what cannot be stored, naming each (exit 1)"},
    {"-j, --jobs N", ForCreate, "compress on N threads, 1 to 16 (default: the processors)"},
    {"-C, --directory DIR", ForExtract,
     "extract into DIR, made if missing (default: the current folder)"},
    {"--overwrite", ForExtract, "replace existing files (put back if the run fails)"},
    {"-n, --keep", ForExtract, "leave existing files as they are, extract the rest"},
    {"-O, --to-stdout", ForExtract, "write the files' contents to standard output, in order"},
    {"-l, --long", ForList, "also each file's size, folders marked '/', and totals (also -v)"},
    {"-0, --null", ForList, "end each name with a NUL, not a line end; names exact"},
    {"--json", ForList, "a JSON array, one object per item: name, type, size"},
    {"--codepage N", ForAll, "the Windows code page of the names (default 1252)"},
    {"--passphrase-file F", ForAll, "read the passphrase from the first line of F"},
    {"--passphrase-fd N", ForAll, "read the passphrase from descriptor N"},
    {"-q, --quiet", ForAll, "no progress line, summary or notes on standard error"},
    {"-h, --help", ForAll, "show this help and exit"},
};

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string OptionLines(unsigned commands) {
    std::string lines;
    for (const OptionHelpEntry& option : Options) {
        if ((option.commands & commands) == 0) continue;
        lines += "  " + Padded(option.spelling, 22) + option.purpose + "\n";
    }
    return lines;
}

const char ConventionNote[] =
    "Options may follow the paths; '--' ends them. Values go as '--level 6', '--level=6' or\n"
    "'-oOUT'; short flags bundle ('-lq').\n";

const char MemberNote[] =
    "MEMBERs name files and folders of the archive ('/' between levels; a folder brings\n"
    "everything in it) or glob patterns such as 'docs/*.txt'; one matching nothing is an error.\n";

const char ClashNote[] =
    "Without --overwrite or --keep, an existing file is asked about when standard input is a\n"
    "terminal, and stops the run otherwise.\n";

const char PassphraseNote[] =
    "The passphrase comes from --passphrase-file or --passphrase-fd (up to the first line end),\n"
    "or is asked for on the terminal; never from the command line.\n";

const char ExitNote[] =
    "Exit status: 0 success, 1 failure (a closed pipe too), 2 usage error, 3 wrong passphrase;\n"
    "a run cancelled by Ctrl-C, Ctrl-\\, SIGTERM or SIGHUP ends by that signal.\n";

}  // namespace

std::string UsageText() {
    std::string text = "usage:\n";
    for (const CommandHelpEntry& command : Commands) {
        text += "  " + Padded(std::string("qra ") + command.name + " " + command.synopsis, 38) +
                command.purpose + "\n";
    }
    text += "  " + Padded("qra help [COMMAND]", 38) + "this help, or one command's\n";
    text += "  " + Padded("qra --version", 38) + "the version\n";
    text += "options:\n" + OptionLines(ForAll) + ConventionNote + MemberNote + ClashNote +
            PassphraseNote + ExitNote;
    return text;
}

std::string CommandHelp(Command command) {
    for (const CommandHelpEntry& entry : Commands) {
        if (entry.command != command) continue;
        const std::string usage =
            std::string("usage: qra ") + entry.name + " " + entry.synopsis + "\n" + entry.purpose;
        if (command == Command::Recover) return usage + "\n";  // no options, no passphrase
        return usage + "\noptions:\n" + OptionLines(OptionsBitOf(command)) + ConventionNote +
               (command == Command::Create ? "" : MemberNote) +
               (command == Command::Extract ? ClashNote : "") + PassphraseNote + ExitNote;
    }
    return UsageText();
}

std::string VersionText() { return "qra (ZEMqra) " ZEMQRA_VERSION_TEXT "\n"; }

Command CommandNamed(const std::string& name) {
    for (const CommandHelpEntry& entry : Commands) {
        if (name == entry.name) return entry.command;
    }
    return Command::None;
}
