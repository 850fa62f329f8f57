#include "secure_edit/secure_edit_paint.h"

#include "secure_edit/secure_edit_layout.h"
#include "win32/scoped_win.h"

namespace {

constexpr int DisplayPointSize = 8;
constexpr int PointsPerInch = 72;

HBRUSH WindowBackgroundBrush() { return reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1); }

// The NT family draws with the dialog's font, which the dialog manager made for the current
// DPI (a field outside a dialog: the stock GUI font); Windows 95, 98 and Me with an 8-point
// sans serif font of the input language's charset at the context's DPI.
LOGFONTA DisplayFontDescription(HDC paintContext, const SecureEdit* edit) {
    LOGFONTA description = {};
    if (edit->isUnicode) {
        HGDIOBJ font =
            reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(edit->window), WM_GETFONT, 0, 0));
        if (font == nullptr || GetObjectA(font, sizeof description, &description) == 0) {
            GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
        }
    } else {
        description.lfHeight =
            -MulDiv(DisplayPointSize, GetDeviceCaps(paintContext, LOGPIXELSY), PointsPerInch);
        description.lfCharSet = static_cast<BYTE>(edit->charset);
        description.lfPitchAndFamily = FF_SWISS;
    }
    return description;
}

// Measures and draws one UTF-16 unit at a time on the off-screen context.
class OffscreenCanvas : public SecureEditCanvas {
   public:
    explicit OffscreenCanvas(const SecureEdit* edit) : edit_(edit) {}

    int32_t MeasureUnit(uint16_t unit) override {
        const wchar_t glyph = static_cast<wchar_t>(unit);
        SIZE size = {};
        GetTextExtentPoint32W(edit_->memoryDC, &glyph, 1, &size);
        return size.cx;
    }

    void StartPass() override {
        FillRect(edit_->memoryDC, &edit_->clientRect, WindowBackgroundBrush());
    }

    void DrawUnit(uint16_t unit, int32_t x, int32_t y) override {
        const wchar_t glyph = static_cast<wchar_t>(unit);
        ExtTextOutW(edit_->memoryDC, x, y, ETO_CLIPPED, &edit_->clientRect, &glyph, 1, nullptr);
    }

   private:
    const SecureEdit* edit_;
};

// After the last glyph, but never past the right edge: a glyph that ends on the last column
// would otherwise leave the caret outside the field.
void PlaceCaret(const SecureEdit* edit) {
    const int width = edit->caretWidth > 0 ? edit->caretWidth : 1;
    int x = edit->penX + edit->caretGap;
    if (x > edit->clientRect.right - width) x = edit->clientRect.right - width;
    SetCaretPos(x, edit->penY + edit->caretGap);
}

}  // namespace

void PaintSecureEdit(HDC paintContext, SecureEdit* edit) {
    const LOGFONTA description = DisplayFontDescription(paintContext, edit);
    const RECT& client = edit->clientRect;
    {
        OwnedGdiObject<HFONT> font(CreateFontIndirectA(&description));
        SelectedObject selectedFont(edit->memoryDC, font.get());
        OffscreenCanvas canvas(edit);
        const SecureEditArea area = {client.right, client.bottom, edit->lineHeight};
        const PenPosition pen =
            LayOutSecureEditText(edit->typed, edit->hideText != 0, area, canvas);
        edit->penX = pen.x;
        edit->penY = pen.y;
    }
    BitBlt(paintContext, client.left, client.top, client.right - client.left,
           client.bottom - client.top, edit->memoryDC, 0, 0, SRCCOPY);
}

LRESULT OnSecureEditPaint(SecureEdit* edit) {
    PAINTSTRUCT paint = {};
    HDC paintContext = BeginPaint(edit->window, &paint);
    if (paintContext != nullptr) {
        PaintSecureEdit(paintContext, edit);
        EndPaint(edit->window, &paint);
        if (edit->hasFocus) PlaceCaret(edit);
    }
    return 0;
}

LRESULT OnSecureEditSetFocus(SecureEdit* edit) {
    edit->hasFocus = 1;
    CreateCaret(edit->window, nullptr, edit->caretWidth, edit->caretHeight);
    ShowCaret(edit->window);
    // The next paint places the caret.
    InvalidateSecureEdit(edit);
    return 0;
}

LRESULT OnSecureEditKillFocus(SecureEdit* edit) {
    edit->hasFocus = 0;
    DestroyCaret();
    return 0;
}

void OnSecureEditSize(SecureEdit* edit) {
    FillRect(edit->memoryDC, &edit->clientRect, WindowBackgroundBrush());
    GetClientRect(edit->window, &edit->clientRect);
    WindowDC windowContext(edit->window);
    HBITMAP bitmap =
        CreateCompatibleBitmap(windowContext.get(), edit->clientRect.right - edit->clientRect.left,
                               edit->clientRect.bottom - edit->clientRect.top);
    HGDIOBJ previous = SelectObject(edit->memoryDC, bitmap);
    edit->offscreenBitmap = bitmap;
    DeleteObject(previous);
}
