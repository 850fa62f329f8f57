// The passphrase dialog with Wine reporting Windows 95 (template 104, plain edit field) or
// Windows 98 (template 103); on both the field takes code-page bytes.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "resources/resource_ids.h"
#include "secure_edit/secure_edit_record.h"
#include "tests/win/dialog/passphrase_dialog_session.h"
#include "tests/win/support/gui_support.h"

namespace {

bool IsWindows95() { return PlatformId() == VER_PLATFORM_WIN32_WINDOWS && MinorVersion() == 0; }

TEST(PassphraseDialogWin9x, RunsOnWindows95Or98) {
    EXPECT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    EXPECT_TRUE(MinorVersion() == 0 || MinorVersion() == 10) << MinorVersion();
}

// Typed as code-page 1252 bytes; the trailer is made from the UTF-8 form of "pés".
TEST(PassphraseDialogWin9x, UsesTheTemplateOfThisVersionAndAcceptsTypedBytes) {
    PassphraseDialogSession session(TrailerFor("p\xC3\xA9s"), "C:\\");
    ASSERT_TRUE(session.richEditLoaded);
    const char* caption =
        IsWindows95() ? "Dialog" : "ZEM Self Decrypting Archive - Enter Passphrase";
    HWND dialog = session.WaitForDialog(caption);
    ASSERT_NE(dialog, nullptr) << "status " << session.status;
    HWND field = session.Control(IDC_PASSPHRASE_FIELD);
    EXPECT_EQ(ClassName(field), IsWindows95() ? "Edit" : "RichEdit20A");

    RECT window = {};
    GetWindowRect(dialog, &window);
    const bool centred =
        std::abs((window.left + window.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2) <= 2;
    EXPECT_EQ(centred, !IsWindows95());

    int isUnicode = -1;
    session.OnDialogThread([&] { isUnicode = FindSecureEdit(field)->isUnicode; });
    EXPECT_EQ(isUnicode, 0);

    session.TypeBytesIntoField("p\xE9s");
    session.PressKey(VK_RETURN);
    ASSERT_TRUE(session.WaitForEnd());
    EXPECT_EQ(session.status, StatusOk);
    EXPECT_NE(session.keySchedule, nullptr);
}

}  // namespace
