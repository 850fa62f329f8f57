#include "core/bounded_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The buffer is filled with 'X' first: whatever the formatter leaves is visible.
struct Formatted {
    std::string text;  // up to the terminator
    int result;
    bool terminated;
};

template <typename Format>
Formatted FormatInto(std::size_t size, Format format) {
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    const int result = format(buffer, size);
    const void* terminator = std::memchr(buffer, '\0', size);
    return {
        std::string(buffer, terminator != nullptr ? static_cast<const char*>(terminator) - buffer
                                                  : static_cast<std::ptrdiff_t>(size)),
        result, terminator != nullptr};
}

// The format stays a literal at each case, so the compiler checks it against its arguments.
#define FORMAT_INTO(size, ...)                                  \
    FormatInto(size, [](char* buffer, std::size_t bufferSize) { \
        return FormatBounded(buffer, bufferSize, __VA_ARGS__);  \
    })

TEST(BoundedFormat, WritesWhatSnprintfWrites) {
    struct Case {
        const char* expected;
        Formatted formatted;
    };
    const Case cases[] = {
        {"plain", FORMAT_INTO(64, "plain")},
        {"To 'docs'", FORMAT_INTO(64, "To '%s'", "docs")},
        {"[a|a]", FORMAT_INTO(64, "[%s|%s]", "a", "a")},
        {"C:\\out\\~ZEMqra7.tmp", FORMAT_INTO(64, "%.*s~ZEMqra%u.tmp", 7, "C:\\out\\a.txt", 7u)},
        {"~ZEMqra0.tmp", FORMAT_INTO(64, "%.*s~ZEMqra%u.tmp", 0, "C:\\a", 0u)},
        {"abc", FORMAT_INTO(64, "%.*s", -1, "abc")},  // a negative precision is none
        {"ab", FORMAT_INTO(64, "%.*s", 5, "ab")},
        {"4294967295", FORMAT_INTO(64, "%u", UINT_MAX)},
        {"100%", FORMAT_INTO(64, "100%%")},
        {"%s.txt", FORMAT_INTO(64, "%s", "%s.txt")},  // texts are never formats
        {"", FORMAT_INTO(64, "%s", "")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.formatted.text, c.expected);
        EXPECT_EQ(c.formatted.result, static_cast<int>(std::strlen(c.expected))) << c.expected;
    }
}

TEST(BoundedFormat, CutsToTheBufferAndTerminates) {
    struct Case {
        std::size_t size;
        const char* expected;
    };
    // "To 'folder'" is 11 characters.
    const Case cases[] = {{1, ""}, {2, "T"}, {11, "To 'folder"}, {12, "To 'folder'"}};
    for (const Case& c : cases) {
        const Formatted formatted = FORMAT_INTO(c.size, "To '%s'", "folder");
        EXPECT_TRUE(formatted.terminated) << c.size;
        EXPECT_EQ(formatted.text, c.expected) << c.size;
        EXPECT_EQ(formatted.result, 11) << "the whole length, whatever fitted";
    }
    const Formatted number = FORMAT_INTO(4, "n%u", 123456u);
    EXPECT_EQ(number.text, "n12");
    EXPECT_EQ(number.result, 7);
}

TEST(BoundedFormat, WritesNothingIntoAnEmptyBuffer) {
    char untouched = 'X';
    EXPECT_EQ(FormatBounded(&untouched, 0, "%s", "text"), 4);
    EXPECT_EQ(untouched, 'X');
}

TEST(BoundedFormat, AgreesWithTheRuntimeOnEveryCut) {
    const std::string longName(40, 'n');
    for (std::size_t size = 1; size <= 64; ++size) {
        char expected[64];
        char actual[64];
        const int expectedResult =
            std::snprintf(expected, size, "%.*s~ZEMqra%u.tmp", 30, longName.c_str(), 9999u);
        const int actualResult =
            FormatBounded(actual, size, "%.*s~ZEMqra%u.tmp", 30, longName.c_str(), 9999u);
        EXPECT_EQ(actualResult, expectedResult) << size;
        EXPECT_STREQ(actual, expected) << size;
    }
}

}  // namespace
