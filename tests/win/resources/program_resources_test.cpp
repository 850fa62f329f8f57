// The resources linked into every executable of the program: dialog 1020 as the dialog
// manager builds it, the string table, the version information and the manifest; and the
// centring that the dialog and the hidden window share.
#include <windows.h>
// windows.h before the headers that build on it.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "resources/resource_ids.h"
#include "shell/centre_window.h"
#include "shell/progress_dialog.h"
#include "tests/win/support/gui_support.h"
#include "win32/module_instance.h"

#ifndef ZEMQRA_EXPECT_MANIFEST
#error "ZEMQRA_EXPECT_MANIFEST must say whether the executable carries the manifest"
#endif

namespace {

class ProgramResourcesTest : public testing::Test {
   protected:
    // Every case runs under the watchdog that gui_test_support arms for it.
    void SetUp() override { InitCommonControls(); }
};

// A rectangle in dialog units, in the dialog's client pixels. The dialog manager converts the
// position and the size each on its own, so rounding follows them, not the far corner.
RECT DialogUnits(HWND dialog, LONG x, LONG y, LONG width, LONG height) {
    RECT units = {x, y, width, height};
    MapDialogRect(dialog, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

RECT RectInClient(HWND dialog, HWND control) {
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

std::string ToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The header of a DIALOG template as stored: the values before the dialog manager's work.
struct DialogTemplateHeader {
    DWORD style = 0;
    WORD itemCount = 0;
    short x = 0, y = 0, width = 0, height = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string fontName;
};

// Reads a zero-terminated UTF-16 string (ASCII here) and moves past it.
std::string ReadTemplateString(const WORD*& cursor) {
    std::string text;
    while (*cursor != 0) text += static_cast<char>(*cursor++);
    ++cursor;
    return text;
}

// Moves past a menu or class field: empty, an ordinal (0xFFFF, value) or a string.
void SkipTemplateField(const WORD*& cursor) {
    if (*cursor == 0xFFFF) {
        cursor += 2;
    } else {
        ReadTemplateString(cursor);
    }
}

bool ReadDialogTemplateHeader(int id, DialogTemplateHeader* header) {
    HMODULE module = GetModuleInstance();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (found == nullptr) return false;
    const auto* dialog = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    header->style = dialog->style;
    header->itemCount = dialog->cdit;
    header->x = dialog->x;
    header->y = dialog->y;
    header->width = dialog->cx;
    header->height = dialog->cy;
    const WORD* cursor = reinterpret_cast<const WORD*>(dialog + 1);
    SkipTemplateField(cursor);  // menu
    SkipTemplateField(cursor);  // class
    header->caption = ReadTemplateString(cursor);
    if (dialog->style & DS_SETFONT) {
        header->pointSize = *cursor++;
        header->fontName = ReadTemplateString(cursor);
    }
    return true;
}

TEST_F(ProgramResourcesTest, ProgressDialogTemplateHeader) {
    DialogTemplateHeader header;
    ASSERT_TRUE(ReadDialogTemplateHeader(IDD_PROGRESS, &header));
    const DWORD wanted = DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFOREGROUND | DS_SETFONT;
    EXPECT_EQ(header.style, wanted) << std::hex << header.style;  // no system menu, nothing else
    EXPECT_EQ(header.itemCount, 4);
    EXPECT_EQ(header.x, 20);
    EXPECT_EQ(header.y, 20);
    EXPECT_EQ(header.width, 250);
    EXPECT_EQ(header.height, 50);
    EXPECT_EQ(header.caption, "Decoding Self Decrypting Archive...");
    EXPECT_EQ(header.pointSize, 8);
    EXPECT_EQ(header.fontName, "MS Shell Dlg");
}

struct ControlLayout {
    int id;
    const char* className;
    LONG x, y, width, height;
    const char* text;
};

const ControlLayout progressControls[] = {
    {IDC_PROGRESS_ITEM_LINE, "Static", 7, 5, 236, 10, ""},
    {IDC_PROGRESS_FOLDER_LINE, "Static", 7, 15, 236, 10, ""},
    {IDC_PROGRESS_BAR, "msctls_progress32", 7, 30, 190, 8, ""},
    {IDCANCEL, "Button", 202, 30, 40, 14, "Cancel"},
};

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

Status InspectDialog(HWND dialog, void* ownerWindow) {
    EXPECT_EQ(WindowText(dialog), "Decoding Self Decrypting Archive...");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), static_cast<HWND>(ownerWindow));
    const DWORD style = StyleOf(dialog);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFOREGROUND),
              static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFOREGROUND));
    EXPECT_EQ(style & WS_SYSMENU, 0u);  // so no close box
    EXPECT_EQ(GetForegroundWindow(), dialog);

    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "MS Shell Dlg");
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(font.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);

    RECT client = {};
    GetClientRect(dialog, &client);
    ExpectRect(client, DialogUnits(dialog, 0, 0, 250, 50), "client area");

    RECT frame = {};
    GetWindowRect(dialog, &frame);
    const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);  // centred
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);

    for (const ControlLayout& c : progressControls) {
        HWND control = GetDlgItem(dialog, c.id);
        EXPECT_NE(control, nullptr) << c.id;
        if (control == nullptr) continue;
        EXPECT_EQ(ToLower(ClassName(control)), ToLower(c.className)) << c.id;
        ExpectRect(RectInClient(dialog, control), DialogUnits(dialog, c.x, c.y, c.width, c.height),
                   c.className);
        EXPECT_EQ(WindowText(control), c.text) << c.id;
        EXPECT_EQ(StyleOf(control) & (WS_CHILD | WS_VISIBLE),
                  static_cast<DWORD>(WS_CHILD | WS_VISIBLE))
            << c.id;
    }
    for (int id : {IDC_PROGRESS_ITEM_LINE, IDC_PROGRESS_FOLDER_LINE}) {
        const DWORD lineStyle = StyleOf(GetDlgItem(dialog, id));
        EXPECT_EQ(lineStyle & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP)) << id;
        EXPECT_NE(lineStyle & SS_NOPREFIX, 0u) << id;
    }
    EXPECT_NE(StyleOf(GetDlgItem(dialog, IDC_PROGRESS_BAR)) & PBS_SMOOTH, 0u);
    // No default button: Enter must not cancel the run.
    EXPECT_EQ(StyleOf(GetDlgItem(dialog, IDCANCEL)) & BS_TYPEMASK,
              static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_NE(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDCANCEL);
    return StatusOk;
}

TEST_F(ProgramResourcesTest, ProgressDialogAsShown) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleInstance(), nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(RunWithProgress(owner, InspectDialog, owner), StatusOk);
    DestroyWindow(owner);
}

TEST_F(ProgramResourcesTest, StringTable) {
    struct Entry {
        UINT id;
        const char* text;
    };
    const Entry entries[] = {
        {IDS_FILE_FILTER, "All Files (*.*)@*.*@@"},
        {IDS_ENTER_PASSPHRASE, "Archive is ZEM secured.  Enter the passphrase:"},
        {IDS_SELECT_OTHER_FILENAME, "Please select another filename"},
        {IDS_ZEM_ERROR, "ZEM Error"},
        {IDS_NOT_VALID_ARCHIVE, "This is not a valid ZEM QRA file!"},
        {IDS_WRONG_PASSPHRASE, "Wrong passphrase. Please try again:"},
        {IDS_CHOOSE_OUTPUT_DIRECTORY, "Please choose the output directory"},
        {IDS_CANNOT_OPEN_FOR_READING, "Error: Could not open the file for reading."},
        {IDS_DECODER_WITHOUT_SUFFIX,
         "Error: This executable is a decoder without the .decoder.qra.exe suffix."},
    };
    for (const Entry& entry : entries) {
        char text[256] = {};  // the program's buffer size for string-table entries
        const int length = LoadStringA(GetModuleInstance(), entry.id, text, sizeof text);
        EXPECT_EQ(std::string(text), entry.text) << entry.id;
        EXPECT_EQ(length, static_cast<int>(std::string(entry.text).size())) << entry.id;
    }
}

TEST_F(ProgramResourcesTest, VersionInformation) {
    HMODULE module = GetModuleInstance();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16));
    ASSERT_NE(found, nullptr);  // RT_VERSION
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    // VS_VERSIONINFO: three words, L"VS_VERSION_INFO", padding, then the fixed record.
    ASSERT_GT(size, 40u + sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(bytes + 40);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

std::string ManifestText() {
    HMODULE module = GetModuleInstance();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    if (found == nullptr) return "";
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(text, SizeofResource(module, found));
}

// The common controls the process got: version 6 comes from the side-by-side store.
std::string CommonControlsPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), path, MAX_PATH);
    return ToLower(path);
}

#if ZEMQRA_EXPECT_MANIFEST
TEST_F(ProgramResourcesTest, ManifestAsksForNoElevationAndCommonControls6) {
    const std::string manifest = ManifestText();
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    for (const char* os : {"e2011457-1546-43c5-a5fe-008deee3d3f0",     // Vista
                           "35138b9a-5d96-4fbd-8e2d-a2440225f93a",     // 7
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",     // 8
                           "1f676c76-80e1-4239-95bb-83d0f6d0da78",     // 8.1
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {  // 10 and 11
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + os + "}\"/>"),
                  std::string::npos)
            << os;
    }
    EXPECT_NE(CommonControlsPath().find("microsoft.windows.common-controls_6595b64144ccf1df_6.0"),
              std::string::npos)
        << CommonControlsPath();
}

// System-aware: Windows draws the dialogs at the display's DPI instead of stretching them. Read
// from the text: Wine treats every process as aware, with or without the manifest. Windows
// reads the setting only in its own namespace.
TEST_F(ProgramResourcesTest, ManifestDeclaresDpiAwareness) {
    const std::string manifest = ManifestText();
    const std::size_t settings =
        manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>");
    ASSERT_NE(settings, std::string::npos) << manifest;
    const std::size_t aware = manifest.find(
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
        settings);
    ASSERT_NE(aware, std::string::npos);
    EXPECT_LT(aware, manifest.find("</windowsSettings>", settings));
}
#else
TEST_F(ProgramResourcesTest, WithoutManifestTheSystemCommonControlsAreUsed) {
    EXPECT_EQ(ManifestText(), "");
    EXPECT_EQ(CommonControlsPath().find("common-controls"), std::string::npos)
        << CommonControlsPath();
}
#endif

TEST_F(ProgramResourcesTest, CentreWindowOnScreen) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    struct Size {
        int width, height;
    };
    // Even and odd sizes, and one larger than the screen, which overhangs both edges.
    for (const Size size :
         {Size{300, 200}, Size{301, 199}, Size{screenWidth + 11, screenHeight + 7}}) {
        HWND window = CreateWindowExA(0, "STATIC", "centred", WS_POPUP, 3, 5, size.width,
                                      size.height, nullptr, nullptr, GetModuleInstance(), nullptr);
        ASSERT_NE(window, nullptr);
        CentreWindowOnScreen(window);
        RECT rect = {};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.right - rect.left, size.width);  // size kept
        EXPECT_EQ(rect.bottom - rect.top, size.height);
        EXPECT_EQ(rect.left, (screenWidth - size.width) / 2) << size.width;  // toward zero
        EXPECT_EQ(rect.top, (screenHeight - size.height) / 2) << size.height;
        DestroyWindow(window);
    }
}

}  // namespace
