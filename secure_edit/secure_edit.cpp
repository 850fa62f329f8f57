#include "secure_edit/secure_edit.h"

#include <cstdlib>
#include <ctime>

#include "base/secure_wipe.h"
#include "secure_edit/secure_edit_accessible.h"
#include "secure_edit/secure_edit_record.h"
#include "win32/scoped_win.h"
#include "win32/windows_family.h"

namespace {

// EM_SETEDITSTYLE and SES_USEAIMM: the rich edit style that selects the Active IMM input
// method component, for the byte characters of Windows 95, 98 and Me.
constexpr UINT SetEditStyleMessage = 0x04CC;
constexpr LPARAM UseActiveImmStyle = 0x40;

constexpr int NominalDpi = 96;
// SPI_GETCARETWIDTH: Windows 2000 and later; older systems draw a one-pixel caret.
constexpr UINT GetCaretWidthAction = 0x2006;

void ReadTextMetrics(SecureEdit* edit, HDC windowContext) {
    TEXTMETRICA metrics = {};
    GetTextMetricsA(windowContext, &metrics);
    edit->caretHeight = metrics.tmAscent;
    edit->lineHeight = metrics.tmHeight;
}

// The caret's width and gap grow with the DPI, so that it stays as visible as at 96 DPI.
void ReadCaretSize(SecureEdit* edit, HDC windowContext) {
    const int dpi = GetDeviceCaps(windowContext, LOGPIXELSY);
    edit->caretGap = dpi > NominalDpi ? MulDiv(1, dpi, NominalDpi) : 1;
    if (dpi <= NominalDpi) {
        edit->caretWidth = 0;
        return;
    }
    DWORD systemWidth = 0;
    if (!SystemParametersInfoA(GetCaretWidthAction, 0, &systemWidth, 0) || systemWidth == 0) {
        systemWidth = 1;
    }
    edit->caretWidth = MulDiv(static_cast<int>(systemWidth), dpi, NominalDpi);
}

void CreateOffscreenSurface(SecureEdit* edit, HDC windowContext) {
    edit->memoryDC = CreateCompatibleDC(windowContext);
    edit->offscreenBitmap =
        CreateCompatibleBitmap(windowContext, edit->clientRect.right - edit->clientRect.left,
                               edit->clientRect.bottom - edit->clientRect.top);
    SelectObject(edit->memoryDC, edit->offscreenBitmap);
}

void InstallWindowProc(SecureEdit* edit) {
    const LONG_PTR procedure = reinterpret_cast<LONG_PTR>(SecureEditWindowProc);
    LONG_PTR previous = 0;
    if (edit->isUnicode) {
        previous = SetWindowLongPtrW(edit->window, GWLP_WNDPROC, procedure);
    } else {
        SendMessageA(edit->window, SetEditStyleMessage, UseActiveImmStyle, UseActiveImmStyle);
        previous = SetWindowLongPtrA(edit->window, GWLP_WNDPROC, procedure);
    }
    edit->previousProc = reinterpret_cast<WNDPROC>(previous);
}

}  // namespace

SecureEdit* FindSecureEdit(HWND control) {
    return reinterpret_cast<SecureEdit*>(GetWindowLongPtrA(control, GWLP_USERDATA));
}

void InvalidateSecureEdit(const SecureEdit* edit) { InvalidateRect(edit->window, nullptr, FALSE); }

void RefreshCapsLock(SecureEdit* edit) {
    edit->capsLock = GetKeyState(VK_CAPITAL) & 1;
    if (edit->notify != nullptr) edit->notify(edit->window, edit->notifyData);
}

void AttachSecureEdit(HWND control, int hide, SecureEditNotify notify, LONG_PTR notifyData) {
    auto* edit = static_cast<SecureEdit*>(std::calloc(1, sizeof(SecureEdit)));
    if (edit == nullptr) return;
    edit->window = control;
    edit->isUnicode = IsWindowsNt() ? 1 : 0;
    GetClientRect(control, &edit->clientRect);
    {
        WindowDC windowContext(control);
        ReadTextMetrics(edit, windowContext.get());
        ReadCaretSize(edit, windowContext.get());
        if (!edit->isUnicode) edit->charset = CharsetFromKeyboardLayout();
        CreateOffscreenSurface(edit, windowContext.get());
    }
    SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(edit));
    InstallWindowProc(edit);
    edit->typed.length = 0;
    edit->hideText = hide != 0;
    edit->notify = notify;
    edit->notifyData = notifyData;
    RefreshCapsLock(edit);

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    DrawSecureEditMasks(&edit->typed, RandomMaskWord);

    if (GetFocus() == control) {
        edit->hasFocus = 1;
        CreateCaret(control, nullptr, edit->caretWidth, edit->caretHeight);
        ShowCaret(control);
    }
}

void DetachSecureEdit(HWND control) {
    SecureEdit* edit = FindSecureEdit(control);
    if (edit == nullptr) return;
    if (edit->hasFocus) DestroyCaret();
    EndAccessibleObject(edit);
    // The context goes first: a bitmap still selected into it could not be deleted.
    DeleteDC(edit->memoryDC);
    DeleteObject(edit->offscreenBitmap);
    const LONG_PTR previous = reinterpret_cast<LONG_PTR>(edit->previousProc);
    if (edit->isUnicode) {
        SetWindowLongPtrW(control, GWLP_WNDPROC, previous);
    } else {
        SetWindowLongPtrA(control, GWLP_WNDPROC, previous);
    }
    SetWindowLongPtrA(control, GWLP_USERDATA, 0);
    SecureWipe(edit, sizeof(SecureEdit));
    std::free(edit);
}

BOOL ClearSecureEdit(HWND control) {
    SecureEdit* edit = FindSecureEdit(control);
    if (edit == nullptr) return 0;
    ClearSecureEditText(&edit->typed, RandomMaskWord);
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    InvalidateRect(control, nullptr, TRUE);
    return UpdateWindow(control);
}

uint32_t GetSecureEditTextLength(HWND control) {
    SecureEdit* edit = FindSecureEdit(control);
    return edit != nullptr ? CountSecureEditUtf8(&edit->typed) : 0;
}

void GetSecureEditText(HWND control, uint8_t* buffer, uint32_t capacity) {
    SecureEdit* edit = FindSecureEdit(control);
    if (edit != nullptr) {
        FetchSecureEditUtf8(&edit->typed, buffer, capacity);
    } else if (capacity > 0) {
        buffer[0] = 0;
    }
}

int IsSecureEditCapsLockOn(HWND control) {
    const SecureEdit* edit = FindSecureEdit(control);
    return edit != nullptr ? edit->capsLock : 0;
}

void SetSecureEditHiding(HWND control, int hide) {
    SecureEdit* edit = FindSecureEdit(control);
    const int32_t hideText = hide != 0;
    if (edit == nullptr || edit->hideText == hideText) return;
    edit->hideText = hideText;
    InvalidateSecureEdit(edit);
}
