// The owners of win32/scoped_win.h give back what they hold when their scope ends, in the
// order that lets each release succeed.
#include "win32/scoped_win.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

bool IsOpenHandle(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(ScopedHandle, ClosesTheHandleAtTheEndOfTheScope) {
    HANDLE event = nullptr;
    {
        const ScopedHandle owner(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        event = owner.get();
        ASSERT_TRUE(owner.valid());
        ASSERT_TRUE(IsOpenHandle(event));
    }
    EXPECT_FALSE(IsOpenHandle(event));
}

// What CreateFile and CreateThread give back when they fail.
TEST(ScopedHandle, TakesNullAndTheInvalidValueForNoHandle) {
    const ScopedHandle noFile(CreateFileA("Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(noFile.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(noFile.valid());
    const ScopedHandle none(nullptr);
    EXPECT_FALSE(none.valid());
}

// A selected object cannot be deleted: the font goes only because the selection was put back
// first, and the context after both.
TEST(ScopedGdi, PutsTheSelectionBackThenDeletesTheObjectAndTheContext) {
    HDC dc = nullptr;
    HGDIOBJ font = nullptr;
    {
        const MemoryDC context(nullptr);
        dc = context.get();
        ASSERT_NE(dc, nullptr);
        const HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
        {
            LOGFONTA description = {};
            description.lfHeight = -20;
            const OwnedGdiObject<HFONT> owner(CreateFontIndirectA(&description));
            font = owner.get();
            const SelectedObject selected(dc, owner.get());
            EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
        }
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
        EXPECT_EQ(GetObjectType(font), 0u) << "the font was not deleted";
        EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(GetObjectType(dc), 0u) << "the context was not deleted";
}

// Whatever a paint selects or sets, in whatever order, comes back.
TEST(ScopedGdi, SavedDrawingStateRestoresObjectsAndColours) {
    const MemoryDC context(nullptr);
    HDC dc = context.get();
    ASSERT_NE(dc, nullptr);
    const OwnedGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    const OwnedGdiObject<HPEN> pen(CreatePen(PS_SOLID, 0, RGB(4, 5, 6)));
    LOGFONTA description = {};
    description.lfHeight = -30;
    const OwnedGdiObject<HFONT> font(CreateFontIndirectA(&description));
    SetTextColor(dc, RGB(10, 20, 30));
    SetBkColor(dc, RGB(40, 50, 60));
    const HGDIOBJ brushBefore = GetCurrentObject(dc, OBJ_BRUSH);
    const HGDIOBJ penBefore = GetCurrentObject(dc, OBJ_PEN);
    const HGDIOBJ fontBefore = GetCurrentObject(dc, OBJ_FONT);
    {
        const SavedDrawingState state(dc);
        SelectObject(dc, brush.get());
        SelectObject(dc, pen.get());
        SelectObject(dc, font.get());
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SetTextColor(dc, RGB(200, 0, 0));
        SetBkColor(dc, RGB(0, 200, 0));
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brushBefore);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), penBefore);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fontBefore);
    EXPECT_EQ(GetTextColor(dc), RGB(10, 20, 30));
    EXPECT_EQ(GetBkColor(dc), RGB(40, 50, 60));
}

// A task allocator that writes down what is asked of it.
class RecordingAllocator : public IMalloc {
   public:
    std::string calls;
    void* freed = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override {
        calls += "release;";
        return 1;
    }
    void* STDMETHODCALLTYPE Alloc(SIZE_T) override { return nullptr; }
    void* STDMETHODCALLTYPE Realloc(void*, SIZE_T) override { return nullptr; }
    void STDMETHODCALLTYPE Free(void* memory) override {
        calls += "free;";
        freed = memory;
    }
    SIZE_T STDMETHODCALLTYPE GetSize(void*) override { return 0; }
    int STDMETHODCALLTYPE DidAlloc(void*) override { return -1; }
    void STDMETHODCALLTYPE HeapMinimize() override {}
};

TEST(ShellMemory, IsFreedThroughTheAllocatorBeforeItIsReleased) {
    RecordingAllocator recorder;
    int chosen = 0;  // stands for the item id list the browser gave
    {
        const ShellAllocator allocator(&recorder);
        const ShellMemory list(allocator, &chosen);
        EXPECT_EQ(recorder.calls, "");
    }
    EXPECT_EQ(recorder.calls, "free;release;");
    EXPECT_EQ(recorder.freed, &chosen);
}

// A browse that chose nothing leaves nothing to free; the allocator is still released.
TEST(ShellMemory, NothingChosenIsOnlyReleased) {
    RecordingAllocator recorder;
    {
        const ShellAllocator allocator(&recorder);
        const ShellMemory list(allocator, nullptr);
    }
    EXPECT_EQ(recorder.calls, "release;");
}

}  // namespace
