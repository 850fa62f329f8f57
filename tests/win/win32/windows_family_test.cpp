// The Windows family as the system reports it, with Wine reporting each version the program
// runs on (run-as-windows-version.sh sets it; ZEMQRA_REPORTED_WINDOWS names it, unset for
// Wine's own default, a version of the NT family).
#include "win32/windows_family.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct ReportedFamily {
    const char* version;
    bool nt;
    bool nine;  // 95, 98 or Me
    bool ninetyFive;
};

const ReportedFamily Families[] = {
    {"default", true, false, false}, {"nt40", true, false, false},  {"win95", false, true, true},
    {"win98", false, true, false},   {"winme", false, true, false},
};

TEST(WindowsFamily, AnswersAsTheReportedVersion) {
    const char* reported = std::getenv("ZEMQRA_REPORTED_WINDOWS");
    if (reported == nullptr) reported = "default";
    const ReportedFamily* expected = nullptr;
    for (const ReportedFamily& family : Families) {
        if (std::strcmp(family.version, reported) == 0) expected = &family;
    }
    ASSERT_NE(expected, nullptr) << "no expectation for " << reported;
    EXPECT_EQ(IsWindowsNt(), expected->nt) << reported;
    EXPECT_EQ(IsWindows9x(), expected->nine) << reported;
    EXPECT_EQ(IsWindows95(), expected->ninetyFive) << reported;
}

}  // namespace
