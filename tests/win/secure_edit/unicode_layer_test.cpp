// Where MultiByteToWideChar comes from. unicode-layer-scenarios.sh runs these cases in fresh
// processes with different registry values and Windows versions; ZEMQRA_EXPECT_PLATFORM names
// the platform identifier each run must see.
#include "secure_edit/unicode_layer.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "secure_edit/ansi_to_utf16.h"
#include "tests/win/support/gui_support.h"

namespace {

using StubCallCountEntry = LONG(WINAPI*)();

LONG StubCalls() {
    HMODULE stub = GetModuleHandleA("unicows.dll");
    if (stub == nullptr) return -1;
    auto count = reinterpret_cast<StubCallCountEntry>(
        reinterpret_cast<void*>(GetProcAddress(stub, "StubCallCount")));
    return count != nullptr ? count() : -1;
}

void ExpectEuroSignConverts() {
    uint16_t units[2] = {0x7777, 0x7777};
    EXPECT_EQ(AnsiToUtf16(ConvertPerByte, 1252, "\x80", 1, units, 2, nullptr), 1u);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(units[1], 0);
    EXPECT_TRUE(IsUnicodeLayerLoaded());
}

TEST(UnicodeLayer, PlatformIsTheOneThisRunExpects) {
    const char* expected = std::getenv("ZEMQRA_EXPECT_PLATFORM");
    ASSERT_NE(expected, nullptr) << "run through unicode-layer-scenarios.sh";
    EXPECT_EQ(PlatformId(), static_cast<DWORD>(std::atoi(expected)));
}

TEST(UnicodeLayer, UsesUnicowsFromTheInstallPathFolder) {
    EXPECT_FALSE(IsUnicodeLayerLoaded());
    ExpectEuroSignConverts();
    ASSERT_NE(GetModuleHandleA("unicows.dll"), nullptr);
    EXPECT_GT(StubCalls(), 0);
}

TEST(UnicodeLayer, FallsBackToKernel32) {
    EXPECT_FALSE(IsUnicodeLayerLoaded());
    ExpectEuroSignConverts();
    EXPECT_EQ(GetModuleHandleA("unicows.dll"), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(UnicodeLayerMultiByteToWideChar()),
              reinterpret_cast<void*>(
                  GetProcAddress(GetModuleHandleA("kernel32.dll"), "MultiByteToWideChar")));
}

}  // namespace
