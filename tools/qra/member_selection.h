#pragma once

// Which items of an archive a command works on: every item when no member is named; else the
// items a member names, those below a folder it names, and those a glob pattern matches.

#include <string>
#include <vector>

struct MemberSelection {
    std::vector<std::string> members;  // as typed, '/' between levels, no trailing '/'
    std::vector<bool> matched;         // members[i] chose at least one item
};

MemberSelection SelectMembers(const std::vector<std::string>& typed);

// True when `name` ('/' between levels) is chosen; every member choosing it is marked matched.
// A member chooses the item it names and everything below it; a pattern does the same for
// what it matches, level by level.
bool ChooseMember(MemberSelection* selection, const std::string& name);

// The members that chose nothing, as typed.
std::vector<std::string> UnmatchedMembers(const MemberSelection& selection);

// fnmatch(pattern, name, FNM_PATHNAME): '*' and '?' never match '/', "[...]" classes with '!'
// or '^' for negation and ranges, '\' quotes the next character. Here because the Windows C
// library has no fnmatch.
bool GlobMatches(const char* pattern, const char* name);
