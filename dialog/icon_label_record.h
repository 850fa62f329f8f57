#pragma once

// The record of an attached icon label.

#include <windows.h>

constexpr int IconLabelTextSize = 1024;  // 1023 characters and the terminator
constexpr COLORREF NoticeFill = RGB(255, 255, 204);
constexpr COLORREF NoticeText = RGB(0, 0, 0);

struct IconLabel {
    HWND control;
    char text[IconLabelTextSize];  // what the label draws
    int plainLook;                 // 0: notice look; nonzero: plain look
    WNDPROC previousProc;
    HBRUSH fillBrush;  // NoticeFill; owned
    HFONT font;        // from the icon-title font; owned
    HICON icon;        // the caller's
    HPEN borderPen;    // COLOR_BTNSHADOW as it was at attach; owned
};

// The label attached to control, or null.
IconLabel* FindIconLabel(HWND control);

// Where a label of the whole rectangle draws its text in its present look.
RECT IconLabelTextBox(const IconLabel* label, HDC dc, const RECT& whole);
