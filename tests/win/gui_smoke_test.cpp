// Proves the Windows GUI stack works where the suites run: a real top-level window and a rich
// edit control from the system's RichEd20.dll.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string SystemLibraryPath(const char* name) {
    char directory[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    return std::string(directory, length) + "\\" + name;
}

TEST(GuiSmoke, WindowWithRichEditControl) {
    HMODULE richEdit = LoadLibraryA(SystemLibraryPath("RichEd20.dll").c_str());
    ASSERT_NE(richEdit, nullptr);

    HWND window = CreateWindowExA(0, "STATIC", "smoke", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    HWND edit = CreateWindowExA(0, "RichEdit20A", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10,
                                200, 40, window, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);

    SetWindowTextA(edit, "hello");
    char text[16] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "hello");

    char className[32] = {};
    GetClassNameA(edit, className, sizeof className);
    EXPECT_STREQ(className, "RichEdit20A");

    DestroyWindow(window);
}

}  // namespace
