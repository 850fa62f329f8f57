// The icon label on screen: both looks, text changes, hiding, and icon 103 itself.
#include "dialog/icon_label.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/icon_label_record.h"
#include "resources/resource_ids.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char TestWindowClass[] = "ZEMqraIconLabelTest";
constexpr COLORREF ParentColour = RGB(0, 200, 0);
constexpr COLORREF Navy = RGB(0, 0, 128);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr int LabelWidth = 300;
constexpr int LabelHeight = 18;
constexpr char TemplateText[] = "Enter &passphrase";

// Reads what is on the screen inside a window.
class Pixels {
   public:
    explicit Pixels(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~Pixels() { ReleaseDC(window_, dc_); }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // Pixels in the rectangle that are none of the given colours.
    int CountOther(RECT area, std::vector<COLORREF> colours) const {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF c = At(x, y);
                bool known = false;
                for (COLORREF k : colours) known = known || c == k;
                if (!known) ++count;
            }
        }
        return count;
    }

   private:
    HWND window_;
    HDC dc_;
};

class IconLabelTest : public testing::Test {
   protected:
    void SetUp() override {
        RegisterPlainWindowClass(TestWindowClass, CreateSolidBrush(ParentColour));
        parent = CreateWindowExA(WS_EX_TOPMOST, TestWindowClass, "icon label test",
                                 WS_POPUP | WS_VISIBLE, 860, 40, 340, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        label = CreateWindowExA(0, "STATIC", TemplateText, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10,
                                LabelWidth, LabelHeight, parent, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
        ASSERT_NE(label, nullptr);
        icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_NOTICE));
        ASSERT_NE(icon, nullptr);
    }
    void TearDown() override {
        DetachIconLabel(label);
        DestroyWindow(parent);
    }

    void Redraw() {
        RedrawWindow(parent, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }

    RECT Whole() const { return {0, 0, LabelWidth, LabelHeight}; }

    HWND parent = nullptr;
    HWND label = nullptr;
    HICON icon = nullptr;
};

std::string ControlText(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST_F(IconLabelTest, SetWindowTextChangesWhatIsDrawnButNotTheControlsText) {
    AttachIconLabel(label, icon, 1);
    EXPECT_STREQ(FindIconLabel(label)->text, TemplateText);

    SetWindowTextA(label, "");
    Redraw();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(Pixels(label).CountOther(Whole(), {face}), 0);

    SetWindowTextA(label, "WWWW");
    Redraw();
    EXPECT_GT(Pixels(label).CountOther(Whole(), {face}), 20);
    EXPECT_STREQ(FindIconLabel(label)->text, "WWWW");
    EXPECT_EQ(ControlText(label), TemplateText);
}

TEST_F(IconLabelTest, NoticeLookHasFrameFillAndTheIcon) {
    AttachIconLabel(label, icon, 0);
    SetWindowTextA(label, "");
    Redraw();
    Pixels pixels(label);
    const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(pixels.At(0, 0), frame);
    EXPECT_EQ(pixels.At(LabelWidth - 1, LabelHeight - 1), frame);
    EXPECT_EQ(pixels.At(LabelWidth / 2, LabelHeight / 2), NoticeFill);
    // The disc covers columns and rows 3 to 13; the white "i" runs down its middle.
    EXPECT_EQ(pixels.At(8, 3), Navy);
    EXPECT_EQ(pixels.At(3, 8), Navy);
    EXPECT_EQ(pixels.At(13, 8), Navy);
    EXPECT_EQ(pixels.At(8, 13), Navy);
    EXPECT_EQ(pixels.At(8, 8), White);
    EXPECT_EQ(pixels.At(2, 8), NoticeFill);
    EXPECT_EQ(pixels.At(14, 8), NoticeFill);
    EXPECT_EQ(pixels.At(8, 14), NoticeFill);
}

// The text moves from x = 0 in the plain look to x = 16 in the notice look.
TEST_F(IconLabelTest, SwitchingToTheNoticeLookRedrawsIt) {
    AttachIconLabel(label, icon, 1);
    SetWindowTextA(label, "WWWWWWWW");
    Redraw();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_GT(Pixels(label).CountOther({0, 0, 16, LabelHeight}, {face}), 0);

    SetIconLabelPlain(label, 0);
    UpdateWindow(label);
    Pixels pixels(label);
    EXPECT_EQ(pixels.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixels.At(8, 8), White);
    // Between the icon and the text, nothing but fill and the disc.
    EXPECT_EQ(pixels.CountOther({14, 1, 16, LabelHeight - 1}, {NoticeFill}), 0);
    EXPECT_GT(pixels.CountOther({16, 2, LabelWidth - 2, LabelHeight - 2}, {NoticeFill}), 20);
}

// A long text is cut at the right edge of the text box, never wrapped onto a second line.
TEST_F(IconLabelTest, LongTextIsCutNotWrapped) {
    SetWindowPos(label, nullptr, 0, 0, LabelWidth, 3 * LabelHeight, SWP_NOMOVE | SWP_NOZORDER);
    AttachIconLabel(label, icon, 0);
    SetWindowTextA(label, std::string(200, 'W').c_str());
    Redraw();
    Pixels pixels(label);
    const int height = 3 * LabelHeight;
    EXPECT_GT(pixels.CountOther({16, 2, LabelWidth - 2, LabelHeight}, {NoticeFill}), 100);
    EXPECT_EQ(pixels.CountOther({16, 2 * LabelHeight, LabelWidth - 2, height - 2}, {NoticeFill}),
              0);
    EXPECT_EQ(pixels.CountOther({LabelWidth - 2, 1, LabelWidth - 1, height - 1}, {NoticeFill}), 0);
}

TEST_F(IconLabelTest, HiddenLabelPaintsNothingUntilShown) {
    ShowWindow(label, SW_HIDE);
    AttachIconLabel(label, icon, 1);
    SetWindowTextA(label, "WWWW");
    SetIconLabelPlain(label, 0);
    SendMessageA(label, WM_PAINT, 0, 0);
    Redraw();
    EXPECT_EQ(
        Pixels(parent).CountOther({10, 10, 10 + LabelWidth, 10 + LabelHeight}, {ParentColour}), 0);

    ShowWindow(label, SW_SHOW);
    UpdateWindow(label);
    Pixels pixels(label);
    EXPECT_EQ(pixels.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixels.At(8, 8), White);
    EXPECT_GT(pixels.CountOther({16, 2, LabelWidth - 2, LabelHeight - 2}, {NoticeFill}), 20);
}

TEST_F(IconLabelTest, DetachGivesTheControlBackAndTwiceIsHarmless) {
    const LONG_PTR original = GetWindowLongPtrA(label, GWLP_WNDPROC);
    DetachIconLabel(label);  // never attached
    AttachIconLabel(label, icon, 1);
    EXPECT_NE(GetWindowLongPtrA(label, GWLP_WNDPROC), original);
    DetachIconLabel(label);
    DetachIconLabel(label);
    EXPECT_EQ(GetWindowLongPtrA(label, GWLP_WNDPROC), original);
    EXPECT_EQ(FindIconLabel(label), nullptr);
    SetIconLabelPlain(label, 0);  // no label: nothing happens
    SetWindowTextA(label, "plain again");
    EXPECT_EQ(ControlText(label), "plain again");
}

// Which pixels of an icon image are opaque, and their colours.
struct IconImage {
    int size = 0;
    std::vector<bool> opaque;
    std::vector<COLORREF> colour;
};

IconImage ReadIcon(int size) {
    IconImage image;
    HICON loaded =
        static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_NOTICE),
                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (loaded == nullptr) return image;
    ICONINFO info = {};
    GetIconInfo(loaded, &info);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> mask(size * size), colour(size * size);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmMask, 0, size, mask.data(), &format, DIB_RGB_COLORS);
    GetDIBits(dc, info.hbmColor, 0, size, colour.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(loaded);
    image.size = size;
    for (int i = 0; i < size * size; ++i) {
        image.opaque.push_back((mask[i] & 0xFFFFFF) == 0);
        const uint32_t c = colour[i];
        image.colour.push_back(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
    return image;
}

TEST(NoticeIcon, DiscOfThe32PixelImageCoversColumns10To20AndRows9To19) {
    const IconImage image = ReadIcon(32);
    ASSERT_EQ(image.size, 32);
    int left = 32, right = -1, top = 32, bottom = -1;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!image.opaque[y * 32 + x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 20);
    EXPECT_EQ(top, 9);
    EXPECT_EQ(bottom, 19);
    EXPECT_EQ(image.colour[14 * 32 + 11], Navy);   // the disc
    EXPECT_EQ(image.colour[14 * 32 + 15], White);  // the stem of the "i"
    EXPECT_EQ(image.colour[11 * 32 + 15], White);  // its dot
}

TEST(NoticeIcon, HasA16PixelImage) {
    const IconImage image = ReadIcon(16);
    ASSERT_EQ(image.size, 16);
    int opaque = 0;
    for (bool o : image.opaque) opaque += o ? 1 : 0;
    EXPECT_GT(opaque, 60);
    EXPECT_LT(opaque, 16 * 16);
}

}  // namespace
