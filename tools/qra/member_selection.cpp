#include "tools/qra/member_selection.h"

namespace {

// The class at *pattern (just after '['), matched against c; *pattern moves past its ']'.
// False in *wellFormed when no ']' closes it: the '[' is then an ordinary character.
bool ClassMatches(const char** pattern, char c, bool* wellFormed) {
    const char* at = *pattern;
    const bool negated = *at == '!' || *at == '^';
    if (negated) ++at;
    bool found = false;
    bool first = true;
    while (*at != '\0' && (*at != ']' || first)) {
        first = false;
        char low = *at;
        if (low == '\\' && at[1] != '\0') low = *++at;
        if (low == '/') break;  // a class never spans a level
        char high = low;
        if (at[1] == '-' && at[2] != ']' && at[2] != '\0') {
            at += 2;
            high = *at;
            if (high == '\\' && at[1] != '\0') high = *++at;
        }
        if (low <= c && c <= high) found = true;
        ++at;
    }
    *wellFormed = *at == ']';
    if (!*wellFormed) return false;
    *pattern = at + 1;
    return found != negated && c != '/';
}

}  // namespace

bool GlobMatches(const char* pattern, const char* name) {
    // Backtracking to the last '*' only: a later '*' covers whatever an earlier one could.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name != '\0') {
        const char c = *name;
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            starPattern = pattern;
            starName = name;
            continue;
        }
        bool step = false;
        if (*pattern == '?') {
            step = c != '/';
            if (step) ++pattern;
        } else if (*pattern == '[') {
            const char* after = pattern + 1;
            bool wellFormed = false;
            step = ClassMatches(&after, c, &wellFormed);
            if (!wellFormed) {
                step = c == '[';
                after = pattern + 1;
            }
            if (step) pattern = after;
        } else {
            const char* literal = pattern;
            if (*literal == '\\' && literal[1] != '\0') ++literal;
            step = *literal == c;
            if (step) pattern = literal + 1;
        }
        if (step) {
            ++name;
            continue;
        }
        // A '*' takes one more character, never a '/'.
        if (starPattern == nullptr || *starName == '/') return false;
        pattern = starPattern;
        name = ++starName;
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

MemberSelection SelectMembers(const std::vector<std::string>& typed) {
    MemberSelection selection;
    for (std::string member : typed) {
#ifdef _WIN32
        for (char& c : member) {
            if (c == '\\') c = '/';  // Windows' own separator; there '\' quotes nothing
        }
#endif
        while (member.size() > 1 && member.back() == '/') member.pop_back();
        selection.members.push_back(member);
        selection.matched.push_back(false);
    }
    return selection;
}

bool ChooseMember(MemberSelection* selection, const std::string& name) {
    if (selection->members.empty()) return true;
    bool chosen = false;
    for (std::size_t i = 0; i < selection->members.size(); ++i) {
        const std::string& member = selection->members[i];
        // The name itself, then each folder above it.
        std::size_t end = name.size();
        while (end > 0) {
            const std::string level = name.substr(0, end);
            if (level == member || GlobMatches(member.c_str(), level.c_str())) {
                selection->matched[i] = true;
                chosen = true;
                break;
            }
            const std::size_t slash = name.rfind('/', end - 1);
            end = slash == std::string::npos ? 0 : slash;
        }
    }
    return chosen;
}

std::vector<std::string> UnmatchedMembers(const MemberSelection& selection) {
    std::vector<std::string> unmatched;
    for (std::size_t i = 0; i < selection.members.size(); ++i) {
        if (!selection.matched[i]) unmatched.push_back(selection.members[i]);
    }
    return unmatched;
}
