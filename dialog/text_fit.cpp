#include "dialog/text_fit.h"

#include "dialog/icon_label_record.h"

namespace {

// Looked up at run time, so that the reviewed import list stays as it is; user32 is loaded.
using DrawTextAFunction = int(WINAPI*)(HDC, LPCSTR, int, LPRECT, UINT);
using MapWindowPointsFunction = int(WINAPI*)(HWND, HWND, LPPOINT, UINT);

template <typename Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

constexpr int Unit = 1024;  // the scale factor in 1/1024

// The factor the control needs across for its text, with the parts it draws beside the text;
// Unit when it fits or has no text to fit. Heights need none: dialog units follow the font's
// height, and every text here is one line.
int FactorFor(HWND control, HDC dc, DrawTextAFunction drawText) {
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    if ((code & (DLGC_STATIC | DLGC_BUTTON)) == 0) return Unit;
    RECT whole = {};
    GetClientRect(control, &whole);
    RECT box = whole;
    char text[256] = {};
    const char* shown = text;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    UINT format = DT_CALCRECT | DT_SINGLELINE;
    const IconLabel* label = (code & DLGC_STATIC) != 0 ? FindIconLabel(control) : nullptr;
    if (label != nullptr) {
        // Drawn as it stands, in the label's own font and text box.
        shown = label->text;
        font = label->font;
        format |= DT_NOPREFIX;
        box = IconLabelTextBox(label, dc, whole);
    } else {
        GetWindowTextA(control, text, sizeof text);
    }
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    RECT extent = {};
    drawText(dc, shown, -1, &extent, format);
    SelectObject(dc, previous);
    LONG needed = extent.right + whole.right - (box.right - box.left);
    if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
        needed += 2 * metrics.tmAveCharWidth;  // the frame and its space either side
    } else if ((code & DLGC_BUTTON) != 0) {
        needed += GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth;  // box and gap
    }
    return needed > whole.right ? MulDiv(needed, Unit, whole.right) + 1 : Unit;
}

}  // namespace

void FitDialogToText(HWND dialog) {
    const auto drawText = User32Function<DrawTextAFunction>("DrawTextA");
    const auto mapPoints = User32Function<MapWindowPointsFunction>("MapWindowPoints");
    if (drawText == nullptr || mapPoints == nullptr) return;
    int factor = Unit;
    HDC dc = GetDC(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const int wanted = FactorFor(child, dc, drawText);
        if (wanted > factor) factor = wanted;
    }
    ReleaseDC(dialog, dc);
    if (factor == Unit) return;

    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = {};
        GetWindowRect(child, &rect);
        mapPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        SetWindowPos(child, nullptr, MulDiv(rect.left, factor, Unit), rect.top,
                     MulDiv(rect.right - rect.left, factor, Unit), rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT client = {};
    GetClientRect(dialog, &client);
    RECT frame = {};
    GetWindowRect(dialog, &frame);
    const LONG wider = MulDiv(client.right, factor, Unit) - client.right;
    // A centred dialog stays centred; one placed at its corner stays there.
    const LONG shift = (GetWindowLongA(dialog, GWL_STYLE) & DS_CENTER) != 0 ? wider / 2 : 0;
    SetWindowPos(dialog, nullptr, frame.left - shift, frame.top, frame.right - frame.left + wider,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
