#include "tools/qra/clash_question.h"

#include <cstdio>

namespace {

// The next line of standard input without its line end; false at its end.
bool ReadAnswerLine(std::string* line) {
    line->clear();
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF) return !line->empty();
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

}  // namespace

ClashAnswer AskAboutClash(const std::string& shown, std::string* newName) {
    std::string line;
    for (;;) {
        std::fprintf(stderr, "Replace '%s'? [y]es, [n]o, [A]ll, [N]one, [r]ename: ", shown.c_str());
        std::fflush(stderr);
        if (!ReadAnswerLine(&line)) {
            std::fputc('\n', stderr);
            return ClashAnswer::Stop;
        }
        // The first character decides, as in unzip: "yes" is "y"; "A" and "N" are upper case.
        switch (line.empty() ? '\0' : line[0]) {
            case 'y':
            case 'Y':
                return ClashAnswer::Replace;
            case 'n':
                return ClashAnswer::Keep;
            case 'A':
                return ClashAnswer::ReplaceAll;
            case 'N':
                return ClashAnswer::KeepAll;
            case 'r':
            case 'R':
                for (;;) {
                    std::fputs("new name: ", stderr);
                    std::fflush(stderr);
                    if (!ReadAnswerLine(newName)) {
                        std::fputc('\n', stderr);
                        return ClashAnswer::Stop;
                    }
                    if (!newName->empty()) return ClashAnswer::Rename;
                }
            default:
                std::fprintf(stderr, "qra: answer y, n, A, N or r\n");
        }
    }
}
