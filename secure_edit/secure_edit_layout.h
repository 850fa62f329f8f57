#pragma once

// Where the glyphs of a secure field go: left to right from the top-left corner with no
// margin, a new line whenever a glyph would reach the right edge, and, when the lines do not
// fit, the whole text moved up by whole lines until the line with the last glyph is the lowest
// that fits. Portable; the window layer supplies measuring and drawing.

#include <cstdint>

#include "secure_edit/secure_edit_text.h"

// The drawing surface of one paint.
class SecureEditCanvas {
   public:
    virtual ~SecureEditCanvas() = default;
    // Width in pixels of one UTF-16 unit drawn alone.
    virtual int32_t MeasureUnit(uint16_t unit) = 0;
    // A pass begins: the whole client area is filled with the background.
    virtual void StartPass() = 0;
    // Draws one unit with its top-left corner at (x, y), clipped to the client area.
    virtual void DrawUnit(uint16_t unit, int32_t x, int32_t y) = 0;
};

struct SecureEditArea {
    int32_t right;       // client width: a glyph must end strictly left of it
    int32_t bottom;      // client height: a line must end at or above it
    int32_t lineHeight;  // line advance
};

struct PenPosition {
    int32_t x;
    int32_t y;
};

// Draws the text, or for each unit one to four spaces while hiding is on, and returns the
// position after the last glyph: where the caret goes. Each unit is measured and drawn by
// itself and unmasked only into a local value. A text that needs k lines more than fit is
// drawn in k + 1 passes.
PenPosition LayOutSecureEditText(const SecureEditText& text, bool hideText,
                                 const SecureEditArea& area, SecureEditCanvas& canvas);
