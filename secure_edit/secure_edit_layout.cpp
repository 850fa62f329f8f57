#include "secure_edit/secure_edit_layout.h"

namespace {

constexpr uint16_t SpaceUnit = 0x0020;

// One pass at the given scroll. Returns false when a line did not fit: the caller scrolls by
// one more line and starts again.
bool DrawPass(const SecureEditText& text, bool hideText, const SecureEditArea& area, int32_t scroll,
              SecureEditCanvas& canvas, PenPosition* pen) {
    canvas.StartPass();
    pen->x = 0;
    pen->y = -scroll;
    for (int32_t i = 0; i < text.length; ++i) {
        const uint16_t glyph = hideText ? SpaceUnit : SecureEditUnitAt(text, i);
        const int32_t repeat = hideText ? HiddenSpaceCount(text, i) : 1;
        for (int32_t r = 0; r < repeat; ++r) {
            const int32_t width = canvas.MeasureUnit(glyph);
            if (pen->x + width >= area.right) {
                pen->y += area.lineHeight;
                pen->x = 0;
                if (pen->y + area.lineHeight > area.bottom) {
                    pen->y -= area.lineHeight;
                    return false;
                }
            }
            canvas.DrawUnit(glyph, pen->x, pen->y);
            pen->x += width;
        }
    }
    return true;
}

}  // namespace

PenPosition LayOutSecureEditText(const SecureEditText& text, bool hideText,
                                 const SecureEditArea& area, SecureEditCanvas& canvas) {
    PenPosition pen = {0, 0};
    int32_t scroll = 0;
    while (!DrawPass(text, hideText, area, scroll, canvas, &pen)) scroll += area.lineHeight;
    return pen;
}
