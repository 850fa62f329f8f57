// What a screen reader learns of the passphrase field, asked from this process as assistive
// technology asks (AccessibleObjectFromWindow, then the IAccessible properties): editable text,
// protected, focusable and focused, named by its label, and never a value, whatever has been
// typed. On the NT family (rich edit), on Windows 98 (rich edit, ANSI) and on Windows 95 (plain
// edit of template 104).
#include <windows.h>
#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <memory>
#include <string>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/e2e/wine_app_setting.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/real_input.h"

namespace {

// One row of the suite. The name becomes the test's suffix, so it has to be unique and made of
// letters, digits or underscores.
struct AccessibilityCase {
    const char* name;
    const char* version;  // what Wine reports to the program; empty: its own (the NT family)
    const char* caption;
};

class FieldForAssistiveTechnology : public EndToEndTest,
                                    public testing::WithParamInterface<AccessibilityCase> {
   protected:
    // COM must be up on this thread before the test asks for an interface. SUCCEEDED also takes
    // S_FALSE, the answer when COM was already initialised here; that call needs its
    // CoUninitialize too.
    void SetUp() override {
        EndToEndTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override {
        CoUninitialize();
        EndToEndTest::TearDown();
    }
};

// The child argument of the IAccessible calls: the object itself, not one of its children.
VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// Keeps the low byte of each unit, which is enough for ASCII text, and gives an empty string for a
// null BSTR.
std::string Narrow(BSTR text) {
    std::string narrow;
    for (const wchar_t* c = text; c != nullptr && *c != 0; ++c) narrow += static_cast<char>(*c);
    return narrow;
}

TEST_P(FieldForAssistiveTechnology, IsProtectedEditableTextNamedByItsLabelWithNoValue) {
    const AccessibilityCase& c = GetParam();
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    std::unique_ptr<WineAppSetting> reported;
    // The version has to be set before the program starts. Declared ahead of run, the setting is
    // also destroyed after it.
    if (*c.version != 0) {
        reported = std::make_unique<WineAppSetting>(archive.executable, "", "Version", c.version);
        ASSERT_TRUE(reported->set());
    }

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run, c.caption);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    HWND field = GetDlgItem(dialog, IDC_PASSPHRASE_FIELD);
    ASSERT_TRUE(BringToForeground(dialog));
    // A letter's virtual-key code is its upper-case ASCII code, so the characters serve as keys.
    // Real input goes to the foreground window, hence the step before.
    for (const WORD key : {'S', 'E', 'C', 'R', 'E', 'T'}) PressChord({key});
    // The keys are handled in another process, some time later. A caret that has moved right shows
    // that text arrived; without any, the check for an empty value would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return CaretIn(field).x > 1; })) << "nothing typed";

    IAccessible* accessible = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(field, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&accessible)),
              S_OK);
    ASSERT_NE(accessible, nullptr);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(accessible->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    VARIANT state;
    VariantInit(&state);
    EXPECT_EQ(accessible->get_accState(Self(), &state), S_OK);
    EXPECT_EQ(state.vt, VT_I4);
    // Masked to the three flags, so other state bits cannot fail the case.
    EXPECT_EQ(state.lVal & (STATE_SYSTEM_PROTECTED | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED),
              STATE_SYSTEM_PROTECTED | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
    BSTR name = nullptr;
    EXPECT_EQ(accessible->get_accName(Self(), &name), S_OK);
    EXPECT_EQ(Narrow(name), "Enter the passphrase");
    SysFreeString(name);
    BSTR value = nullptr;
    // An error code, a null string and an empty string all pass; only S_OK with at least one
    // character fails.
    EXPECT_FALSE(accessible->get_accValue(Self(), &value) == S_OK && value != nullptr &&
                 *value != 0)
        << Narrow(value);
    SysFreeString(value);
    RECT window = {};
    GetWindowRect(field, &window);
    LONG left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(accessible->accLocation(&left, &top, &width, &height, Self()), S_OK);
    EXPECT_EQ(left, window.left);
    EXPECT_EQ(top, window.top);
    // accLocation gives a width and height, GetWindowRect edges: left 100 and right 300 must match
    // a width of 200.
    EXPECT_EQ(width, window.right - window.left);
    EXPECT_EQ(height, window.bottom - window.top);

    // Elsewhere, the field is no longer focused.
    PressChord({VK_TAB});
    // The focus moves asynchronously, so the state is asked again only once it has left the field.
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(dialog) != field; }));
    VariantInit(&state);
    EXPECT_EQ(accessible->get_accState(Self(), &state), S_OK);
    EXPECT_EQ(state.lVal & STATE_SYSTEM_FOCUSED, 0);
    // Released while COM is still initialised; TearDown ends it.
    accessible->Release();

    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
}

INSTANTIATE_TEST_SUITE_P(NtWindows98AndWindows95, FieldForAssistiveTechnology,
                         testing::Values(AccessibilityCase{"NT", "", PassphraseCaption},
                                         AccessibilityCase{"Windows98", "win98", PassphraseCaption},
                                         AccessibilityCase{"Windows95", "win95", "Dialog"}),
                         [](const testing::TestParamInfo<AccessibilityCase>& param) {
                             return param.param.name;
                         });

}  // namespace
