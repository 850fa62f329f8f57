#include "secure_edit/secure_edit_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t LineHeight = 13;

struct DrawnUnit {
    uint16_t unit;
    int32_t x;
    int32_t y;
    bool operator==(const DrawnUnit& other) const {
        return unit == other.unit && x == other.x && y == other.y;
    }
};

std::ostream& operator<<(std::ostream& out, const DrawnUnit& d) {
    return out << "{" << d.unit << " at " << d.x << "," << d.y << "}";
}

// Widths: 'W' 10, 'i' 3, space 4, 'M' 50 (wider than the narrow fields below), others 6.
class RecordingCanvas : public SecureEditCanvas {
   public:
    int32_t MeasureUnit(uint16_t unit) override {
        switch (unit) {
            case 'W':
                return 10;
            case 'i':
                return 3;
            case ' ':
                return 4;
            case 'M':
                return 50;
            default:
                return 6;
        }
    }
    void StartPass() override {
        ++passes;
        drawn.clear();
    }
    void DrawUnit(uint16_t unit, int32_t x, int32_t y) override { drawn.push_back({unit, x, y}); }

    int passes = 0;
    std::vector<DrawnUnit> drawn;  // of the last pass
};

// Masks 0, 1, 2, 3, 0, 1, ...: hidden units take 1, 2, 3, 4, 1, 2, ... spaces.
SecureEditText TextOf(const std::string& typed) {
    SecureEditText text = {};
    for (int i = 0; i < SecureEditSlots; ++i) text.mask[i] = static_cast<uint16_t>(i % 4 + 0x100);
    for (char c : typed) ApplyTypedCharacter(&text, static_cast<uint16_t>(c), nullptr, nullptr);
    return text;
}

struct LayoutResult {
    PenPosition pen;
    RecordingCanvas canvas;
};

LayoutResult LayOut(const std::string& typed, bool hide, int32_t right, int32_t bottom) {
    LayoutResult result;
    const SecureEditText text = TextOf(typed);
    result.pen = LayOutSecureEditText(text, hide, {right, bottom, LineHeight}, result.canvas);
    return result;
}

TEST(SecureEditLayout, EmptyTextIsOneBlankPass) {
    LayoutResult r = LayOut("", false, 100, 40);
    EXPECT_EQ(r.canvas.passes, 1);
    EXPECT_TRUE(r.canvas.drawn.empty());
    EXPECT_EQ(r.pen.x, 0);
    EXPECT_EQ(r.pen.y, 0);
}

TEST(SecureEditLayout, StartsAtTheTopLeftCornerWithoutMargin) {
    LayoutResult r = LayOut("WiW", false, 100, 40);
    EXPECT_EQ(r.canvas.drawn, (std::vector<DrawnUnit>{{'W', 0, 0}, {'i', 10, 0}, {'W', 13, 0}}));
    EXPECT_EQ(r.pen.x, 23);
    EXPECT_EQ(r.pen.y, 0);
}

TEST(SecureEditLayout, AGlyphEndingExactlyOnTheRightEdgeStartsANewLine) {
    LayoutResult r = LayOut("WWW", false, 30, 40);
    EXPECT_EQ(r.canvas.drawn,
              (std::vector<DrawnUnit>{{'W', 0, 0}, {'W', 10, 0}, {'W', 0, LineHeight}}));
    EXPECT_EQ(r.pen.x, 10);
    EXPECT_EQ(r.pen.y, LineHeight);

    LayoutResult oneMore = LayOut("WWW", false, 31, 40);
    EXPECT_EQ(oneMore.pen.y, 0);
}

// A glyph at least as wide as the field goes to a new line even as the first glyph of a line,
// leaving that line empty; the glyph after it goes to a new line too.
TEST(SecureEditLayout, AWideGlyphAlwaysGoesToANewLine) {
    LayoutResult r = LayOut("Mi", false, 50, 60);
    EXPECT_EQ(r.canvas.drawn,
              (std::vector<DrawnUnit>{{'M', 0, LineHeight}, {'i', 0, 2 * LineHeight}}));
    EXPECT_EQ(r.canvas.passes, 1);
}

// Five glyphs at two per line need three lines where two fit: the text moves up one line, in
// a second pass, and the line with the last glyph is the lowest.
TEST(SecureEditLayout, ScrollsByWholeLinesUntilTheLastLineFits) {
    LayoutResult r = LayOut("WWWWW", false, 25, 2 * LineHeight);
    EXPECT_EQ(r.canvas.passes, 2);
    EXPECT_EQ(r.canvas.drawn, (std::vector<DrawnUnit>{{'W', 0, -LineHeight},
                                                      {'W', 10, -LineHeight},
                                                      {'W', 0, 0},
                                                      {'W', 10, 0},
                                                      {'W', 0, LineHeight}}));
    EXPECT_EQ(r.pen.x, 10);
    EXPECT_EQ(r.pen.y, LineHeight);

    // Seven lines in a two-line field: six passes, last line still the lowest.
    LayoutResult tall = LayOut("WWWWWWWWWWWWW", false, 25, 2 * LineHeight + 5);
    EXPECT_EQ(tall.canvas.passes, 6);
    EXPECT_EQ(tall.pen.y, LineHeight);
}

TEST(SecureEditLayout, HiddenTextDrawsOneToFourSpacesPerUnit) {
    LayoutResult r = LayOut("WiWiW", true, 1000, 40);
    // Counts 1, 2, 3, 4, 1 from the masks: 11 spaces of width 4.
    EXPECT_EQ(r.canvas.drawn.size(), 11u);
    for (const DrawnUnit& d : r.canvas.drawn) EXPECT_EQ(d.unit, ' ');
    EXPECT_EQ(r.pen.x, 44);
    EXPECT_EQ(r.pen.y, 0);
}

TEST(SecureEditLayout, HiddenSpacesWrapLikeGlyphs) {
    // Ten spaces of width 4 in a field 21 wide: five per line.
    LayoutResult r = LayOut("abcd", true, 21, 40);
    EXPECT_EQ(r.pen.x, 20);
    EXPECT_EQ(r.pen.y, LineHeight);
}

}  // namespace
