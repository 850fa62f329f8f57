// Every text of the passphrase dialog fits its control, read from another process as a person
// sees the dialog: passphrase_dialog_preview.exe shows it, this process finds its controls and
// measures each text with the font that control draws it in (the dialog's "MS Shell Dlg" 8
// point, the icon-title font of the icon labels) at the resolution of the run. Runs in English
// and in Wine's Japanese locale, whose font is wider than the template's sizes were made for,
// at 96 and at 144 DPI (CTest entries of their own).
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resources/resource_ids.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/watchdog.h"

namespace {

constexpr char Caption[] = "ZEM Self Decrypting Archive - Enter Passphrase";
constexpr char EnterPrompt[] = "Archive is ZEM secured.  Enter the passphrase:";

int ExpectedDpi() {
    const char* value = std::getenv("ZEMQRA_EXPECT_DPI");
    return value != nullptr ? std::atoi(value) : 96;
}

unsigned ExpectedCodePage() {
    const char* value = std::getenv("ZEMQRA_EXPECT_ACP");
    return value != nullptr ? static_cast<unsigned>(std::atoi(value)) : 1252u;
}

// The preview beside this executable, ended with the case whatever happens.
class PreviewProcess {
   public:
    PreviewProcess() {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string command = path;
        command =
            command.substr(0, command.find_last_of('\\') + 1) + "passphrase_dialog_preview.exe";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &info_)) {
            CloseHandle(info_.hThread);
        }
    }
    ~PreviewProcess() {
        if (info_.hProcess == nullptr) return;
        if (WaitForSingleObject(info_.hProcess, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(info_.hProcess, 1);
        }
        CloseHandle(info_.hProcess);
    }
    PreviewProcess(const PreviewProcess&) = delete;
    PreviewProcess& operator=(const PreviewProcess&) = delete;

    DWORD id() const { return info_.dwProcessId; }

   private:
    PROCESS_INFORMATION info_ = {};
};

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindDialogOf(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) && WindowText(window) == Caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The width a text takes in a font, as DrawText measures it (the mnemonic's ampersand drawn or
// not as the control draws it).
LONG TextWidth(const LOGFONTA& description, const std::string& text, UINT format) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirectA(&description);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT extent = {};
    DrawTextA(dc, text.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE | format);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return extent.right;
}

LONG ClientWidth(HWND control) {
    RECT client = {};
    GetClientRect(control, &client);
    return client.right;
}

TEST(DialogTextFit, RunsInTheLocaleAndAtTheResolutionItExpects) {
    EXPECT_EQ(GetACP(), ExpectedCodePage());
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), ExpectedDpi());
    ReleaseDC(nullptr, screen);
}

TEST(DialogTextFit, EveryTextFitsItsControl) {
    const Watchdog watchdog(60000, "DialogTextFit.EveryTextFitsItsControl");
    PreviewProcess preview;
    ASSERT_NE(preview.id(), 0u);
    Search search = {preview.id(), nullptr};
    ASSERT_TRUE(WaitUntil(
        [&] {
            EnumWindows(FindDialogOf, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        30000));
    HWND dialog = search.found;
    SendMessageA(dialog, WM_NULL, 0, 0);  // its opening has run

    const int dpi = ExpectedDpi();
    LOGFONTA dialogFont = {};
    dialogFont.lfHeight = -MulDiv(8, dpi, 72);
    dialogFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(dialogFont.lfFaceName, "MS Shell Dlg", LF_FACESIZE);
    LOGFONTA iconTitleFont = {};
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof iconTitleFont, &iconTitleFont, 0);
    const LONG edge = GetSystemMetrics(SM_CXEDGE);

    // Labels: the text alone. The prompt is an icon label in its plain look, drawn as it
    // stands; the Caps Lock note one in the notice look, whose text starts right of the icon.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        const std::string text = WindowText(child);
        LONG needed = 0;
        switch (id) {
            case IDC_PASSPHRASE_PROMPT:
                needed = TextWidth(iconTitleFont, EnterPrompt, DT_NOPREFIX);
                break;
            case IDC_CAPS_LOCK_NOTE:
                needed = MulDiv(16, GetSystemMetrics(SM_CXICON), 32) +
                         TextWidth(iconTitleFont, text, DT_NOPREFIX) + MulDiv(2, dpi, 96);
                break;
            case IDC_HIDE_TYPING:
                needed = GetSystemMetrics(SM_CXMENUCHECK) + MulDiv(4, dpi, 96) +
                         TextWidth(dialogFont, text, 0);
                break;
            case IDOK:
            case IDCANCEL:
            case IDC_BROWSE:
                needed = 2 * edge + 2 + TextWidth(dialogFont, text, 0);
                break;
            case IDC_PASSPHRASE_FIELD:
            case IDC_OUTPUT_DIRECTORY:
                continue;
            default:  // the folder's label
                needed = TextWidth(dialogFont, text, 0);
                break;
        }
        EXPECT_LE(needed, ClientWidth(child)) << "control " << id << " cuts '" << text << "'";
    }
    // Every control stays inside the dialog.
    RECT dialogRect = {};
    GetWindowRect(dialog, &dialogRect);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = {};
        GetWindowRect(child, &rect);
        EXPECT_LE(rect.right, dialogRect.right) << GetDlgCtrlID(child);
    }
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace
