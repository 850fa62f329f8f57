#include "dialog/icon_label.h"

#include <cstdlib>

#include "base/secure_wipe.h"
#include "dialog/icon_label_record.h"
#include "win32/scoped_win.h"

namespace {

// At 96 DPI the notice's 32 x 32 icon stands 7 pixels left of and 6 above the label's corner,
// clipped, so its disc lands at columns and rows 3 to 13; the text starts right of it. At other
// resolutions DrawIcon draws the large icon size (48 at 144 DPI, 64 at 192), whose image has
// its disc at the same place times size / 32: the offsets and the text's start scale by the
// same factor, the text's margin with the DPI.
constexpr int NoticeIconX = -7;
constexpr int NoticeIconY = -6;
constexpr int NoticeTextLeft = 16;
constexpr int NoticeTextMargin = 2;
constexpr int NominalIconSize = 32;
constexpr int NominalDpi = 96;

void CopyLabelText(IconLabel* label, const char* text) {
    lstrcpynA(label->text, text != nullptr ? text : "", IconLabelTextSize);
}

RECT LabelRect(HWND control) {
    RECT window = {};
    GetWindowRect(control, &window);
    return {0, 0, window.right - window.left, window.bottom - window.top};
}

}  // namespace

RECT IconLabelTextBox(const IconLabel* label, HDC dc, const RECT& whole) {
    if (label->plainLook != 0) return whole;
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int margin = MulDiv(NoticeTextMargin, GetDeviceCaps(dc, LOGPIXELSY), NominalDpi);
    return {MulDiv(NoticeTextLeft, iconSize, NominalIconSize), margin, whole.right - margin,
            whole.bottom - margin};
}

namespace {

// Draws frame, fill and icon; returns the text box.
RECT PaintNoticeBox(HDC dc, const IconLabel* label, const RECT& whole) {
    SelectObject(dc, label->fillBrush);
    SelectObject(dc, label->borderPen);
    SetTextColor(dc, NoticeText);
    SetBkColor(dc, NoticeFill);
    // One-pixel frame at every DPI, like the system's own control borders (SM_CXBORDER).
    Rectangle(dc, whole.left, whole.top, whole.right, whole.bottom);
    const int iconSize = GetSystemMetrics(SM_CXICON);
    DrawIcon(dc, MulDiv(NoticeIconX, iconSize, NominalIconSize),
             MulDiv(NoticeIconY, iconSize, NominalIconSize), label->icon);
    return IconLabelTextBox(label, dc, whole);
}

void PaintLabel(IconLabel* label) {
    const RECT whole = LabelRect(label->control);
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(label->control, &paint);
    if (dc == nullptr) return;
    {
        // Puts back everything the paint selected or set, whatever the look.
        const SavedDrawingState state(dc);
        SelectObject(dc, label->font);
        RECT textBox = whole;
        if (label->plainLook == 0) {
            textBox = PaintNoticeBox(dc, label, whole);
        } else {
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        }
        // One line, clipped at the box, no word wrap, an ampersand drawn as it is.
        ExtTextOutA(dc, textBox.left, textBox.top, ETO_CLIPPED | ETO_OPAQUE, &textBox, label->text,
                    static_cast<UINT>(lstrlenA(label->text)), nullptr);
    }
    EndPaint(label->control, &paint);
}

LRESULT CALLBACK IconLabelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    IconLabel* label = FindIconLabel(window);
    if (label == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_SETTEXT:
            // Not passed on: the static control keeps its template text and mnemonic.
            CopyLabelText(label, reinterpret_cast<const char*>(lParam));
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            if (IsWindowVisible(window)) PaintLabel(label);
            return 0;
        default:
            return CallWindowProcA(label->previousProc, window, message, wParam, lParam);
    }
}

}  // namespace

IconLabel* FindIconLabel(HWND control) {
    return reinterpret_cast<IconLabel*>(GetWindowLongPtrA(control, GWLP_USERDATA));
}

void AttachIconLabel(HWND control, HICON icon, int plain) {
    auto* label = static_cast<IconLabel*>(std::calloc(1, sizeof(IconLabel)));
    if (label == nullptr) return;
    label->control = control;
    SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(label));
    label->fillBrush = CreateSolidBrush(NoticeFill);
    label->borderPen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
    label->icon = icon;
    LOGFONTA iconTitleFont = {};
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof iconTitleFont, &iconTitleFont, 0);
    label->font = CreateFontIndirectA(&iconTitleFont);
    label->plainLook = plain;
    GetWindowTextA(control, label->text, IconLabelTextSize);
    label->previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconLabelWindowProc)));
}

void SetIconLabelPlain(HWND control, int plain) {
    IconLabel* label = FindIconLabel(control);
    if (label == nullptr) return;
    label->plainLook = plain;
    InvalidateRect(control, nullptr, TRUE);
}

void DetachIconLabel(HWND control) {
    IconLabel* label = FindIconLabel(control);
    if (label == nullptr) return;
    DeleteObject(label->fillBrush);
    DeleteObject(label->borderPen);
    DeleteObject(label->font);
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(label->previousProc));
    SetWindowLongPtrA(control, GWLP_USERDATA, 0);
    SecureWipe(label, sizeof(IconLabel));
    std::free(label);
}
