// The dialogs at the display's resolution: run at 96 DPI and, through run-at-dpi.sh, at 144
// and 192 DPI (ZEMQRA_EXPECT_DPI says which). The controls grow with the DPI, the field's text
// and caret stay inside the field, and both icons have an image of the size the system asks
// for, which the notice label draws where its text leaves room.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog/icon_label.h"
#include "dialog/icon_label_record.h"
#include "resources/resource_ids.h"
#include "secure_edit/secure_edit.h"
#include "secure_edit/secure_edit_record.h"
#include "tests/win/dialog/dialog_template.h"
#include "tests/win/dialog/passphrase_dialog_session.h"
#include "tests/win/support/gui_support.h"
#include "win32/scoped_win.h"

namespace {

constexpr char Caption[] = "ZEM Self Decrypting Archive - Enter Passphrase";
constexpr COLORREF Navy = RGB(0, 0, 128);
constexpr int NominalDpi = 96;

int ExpectedDpi() {
    const char* value = std::getenv("ZEMQRA_EXPECT_DPI");
    return value != nullptr ? std::atoi(value) : NominalDpi;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

double Scale() { return static_cast<double>(ExpectedDpi()) / NominalDpi; }

// The dialog manager's base units for the template's font at 96 DPI: what the controls
// measure on a display of nominal resolution.
SIZE NominalBaseUnits(const DialogTemplate& t) {
    LOGFONTA description = {};
    description.lfHeight = -MulDiv(t.pointSize, NominalDpi, 72);
    lstrcpynA(description.lfFaceName, t.fontName.c_str(), LF_FACESIZE);
    const OwnedGdiObject<HFONT> font(CreateFontIndirectA(&description));
    const MemoryDC dc(nullptr);
    const SelectedObject selected(dc.get(), font.get());
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent = {};
    GetTextExtentPoint32A(dc.get(), letters, 52, &extent);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc.get(), &metrics);
    return {(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

// Which pixels of the off-screen image of a field are ink (not the window background).
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive, -1: none
    int count = 0;
};

Ink InkOf(const SecureEdit* edit, int fromY, int toY) {
    Ink ink;
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    for (int y = std::max(0, fromY); y < std::min<int>(toY, edit->clientRect.bottom); ++y) {
        for (int x = 0; x < edit->clientRect.right; ++x) {
            if (GetPixel(edit->memoryDC, x, y) == background) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

TEST(Resolution, IsTheOneThisRunAskedFor) { EXPECT_EQ(ScreenDpi(), ExpectedDpi()); }

TEST(DpiScaling, EveryControlGrowsWithTheResolution) {
    const DialogTemplate t = LoadDialogTemplate(IDD_PASSPHRASE);
    ASSERT_TRUE(t.found);
    const SIZE base = NominalBaseUnits(t);
    PassphraseDialogSession session(TrailerFor("correct horse"), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    RECT client = {};
    GetClientRect(dialog, &client);
    EXPECT_NEAR(client.right / (MulDiv(t.cx, base.cx, 4) * Scale()), 1.0, 0.1);
    EXPECT_NEAR(client.bottom / (MulDiv(t.cy, base.cy, 8) * Scale()), 1.0, 0.1);
    for (const DialogItemTemplate& item : t.items) {
        HWND control = GetDlgItem(dialog, item.id == -1 ? 0xFFFF : item.id);
        ASSERT_NE(control, nullptr) << item.id;
        RECT rect = {};
        GetWindowRect(control, &rect);
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
        const double left = MulDiv(item.x, base.cx, 4) * Scale();
        const double top = MulDiv(item.y, base.cy, 8) * Scale();
        const double width = MulDiv(item.cx, base.cx, 4) * Scale();
        const double height = MulDiv(item.cy, base.cy, 8) * Scale();
        EXPECT_NEAR((rect.right - rect.left) / width, 1.0, 0.1) << item.id;
        EXPECT_NEAR((rect.bottom - rect.top) / height, 1.0, 0.1) << item.id;
        EXPECT_NEAR(rect.left / left, 1.0, 0.1) << item.id;
        EXPECT_NEAR(rect.top / top, 1.0, 0.1) << item.id;
    }
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(session.WaitForEnd());
}

// Shown text that fills more lines than the field has: every glyph and the caret lie inside the
// client area, the glyphs are as tall as the DPI makes them and the caret is as wide.
TEST(DpiScaling, FieldTextAndCaretStayInsideTheField) {
    PassphraseDialogSession session(TrailerFor("correct horse"), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    HWND field = session.Control(IDC_PASSPHRASE_FIELD);
    SendMessageA(session.Control(IDC_HIDE_TYPING), BM_CLICK, 0, 0);
    session.OnDialogThread([&] { SetFocus(field); });
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"Wij ";
    session.TypeIntoField(text);

    POINT caret = {-1, -1};
    int caretWidth = 0;
    Ink all, firstLine, lastLine;
    RECT client = {};
    int lineHeight = 0;
    int penY = 0;
    session.OnDialogThread([&] {
        UpdateWindow(field);
        GetCaretPos(&caret);
        const SecureEdit* edit = FindSecureEdit(field);
        client = edit->clientRect;
        lineHeight = edit->lineHeight;
        penY = edit->penY;
        caretWidth = edit->caretWidth > 0 ? edit->caretWidth : 1;
        all = InkOf(edit, 0, client.bottom);
        firstLine = InkOf(edit, 0, lineHeight);
        lastLine = InkOf(edit, penY, penY + lineHeight);
    });
    // The text scrolled: the caret's line is the lowest that fits.
    ASSERT_GT(penY, 0);
    EXPECT_LE(penY + lineHeight, client.bottom);
    EXPECT_GT(lastLine.count, 0);
    EXPECT_GE(all.left, 0);
    EXPECT_LT(all.right, client.right);
    EXPECT_LE(all.bottom, penY + lineHeight - 1);
    // A capital W at 8 points is 8 pixels tall at 96 DPI.
    EXPECT_GE(firstLine.bottom - firstLine.top + 1, 7 * Scale());

    EXPECT_GE(caret.x, 0);
    EXPECT_LE(caret.x + caretWidth, client.right);
    EXPECT_GE(caret.y, penY);
    EXPECT_EQ(caretWidth, ExpectedDpi() > NominalDpi ? MulDiv(1, ExpectedDpi(), NominalDpi) : 1);
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(session.WaitForEnd());
}

// The image LoadIconA or the shell would pick from an icon group for a size.
int ImageSizeChosen(int group, int size) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(group), RT_GROUP_ICON);
    if (found == nullptr) return -1;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, found)));
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), RT_ICON);
    if (image == nullptr) return -1;
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
    return header->biWidth;
}

// Drawn for the size, not stretched from a smaller one.
TEST(DpiIcons, BothIconsHaveAnImageOfTheLargeAndTheSmallIconSize) {
    const int large = GetSystemMetrics(SM_CXICON);
    EXPECT_EQ(large, MulDiv(32, ExpectedDpi(), NominalDpi));
    for (int group : {IDI_NOTICE, IDI_APPLICATION_ICON}) {
        EXPECT_EQ(ImageSizeChosen(group, large), large) << group;
    }
    EXPECT_EQ(ImageSizeChosen(IDI_APPLICATION_ICON, GetSystemMetrics(SM_CXSMICON)),
              GetSystemMetrics(SM_CXSMICON));
}

constexpr char TestWindowClass[] = "ZEMqraDpiLabelTest";

// A notice label as tall as the Caps Lock note at this DPI (11 dialog units).
TEST(DpiIcons, NoticeLabelDrawsTheWholeDiscLeftOfItsText) {
    RegisterPlainWindowClass(TestWindowClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    const int width = static_cast<int>(400 * Scale());
    const int height = static_cast<int>(18 * Scale());
    HWND parent = CreateWindowExA(WS_EX_TOPMOST, TestWindowClass, "dpi label test",
                                  WS_POPUP | WS_VISIBLE, 40, 40, width + 20, height + 20, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    HWND label = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, width,
                                 height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_NOTICE));
    ASSERT_NE(icon, nullptr);
    AttachIconLabel(label, icon, 0);
    SetWindowTextA(label, "WWWW");
    RedrawWindow(parent, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    HDC dc = GetDC(label);
    int discLeft = width, discRight = -1, discTop = height, discBottom = -1, textLeft = width;
    int textTop = height, textBottom = -1;
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            if (pixel == Navy) {
                discLeft = std::min(discLeft, x);
                discRight = std::max(discRight, x);
                discTop = std::min(discTop, y);
                discBottom = std::max(discBottom, y);
            } else if (pixel == NoticeText) {
                textLeft = std::min(textLeft, x);
                textTop = std::min(textTop, y);
                textBottom = std::max(textBottom, y);
            }
        }
    }
    ReleaseDC(label, dc);
    DetachIconLabel(label);
    DestroyWindow(parent);

    // The 11-pixel disc of 96 DPI, redrawn at this size, with its margin above and to the left.
    const int diameter = static_cast<int>(11 * Scale() + 0.5);
    EXPECT_NEAR(discRight - discLeft + 1, diameter, 1);
    EXPECT_NEAR(discBottom - discTop + 1, diameter, 1);
    EXPECT_NEAR(discLeft, 3 * Scale(), 1.5);
    EXPECT_NEAR(discTop, 3 * Scale(), 1.5);
    EXPECT_GT(textLeft, discRight + 1);
    EXPECT_GE(textTop, 1);
    EXPECT_LT(textBottom, height - 1);
}

}  // namespace
