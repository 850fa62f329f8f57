#pragma once

// Uncopyable owners for the Win32 resources the program holds for the length of a scope: each
// gives its resource back on every path out of the scope. Header only, and each calls only the
// function that gives its resource back, so a user imports nothing it did not import already.
// Resources that live in a record beyond one scope (the secure field's drawing surface, the
// label's brush, pen and font) are given back by the record's own detach.

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

// A kernel handle (file, thread, event, semaphore) closed at the end of the scope. Both null
// and INVALID_HANDLE_VALUE mean "none": CreateFile fails with the one, CreateThread with the
// other.
class ScopedHandle {
   public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() {
        if (valid()) CloseHandle(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

   private:
    HANDLE handle_;
};

// GetDC / ReleaseDC.
class WindowDC {
   public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

   private:
    HWND window_;
    HDC dc_;
};

// CreateCompatibleDC / DeleteDC: a memory drawing context like `like` (null: like the screen).
class MemoryDC {
   public:
    explicit MemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~MemoryDC() {
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return dc_; }

   private:
    HDC dc_;
};

// A GDI object (font, brush, pen, bitmap) deleted at the end of the scope.
template <typename Handle>
class OwnedGdiObject {
   public:
    explicit OwnedGdiObject(Handle handle) : handle_(handle) {}
    ~OwnedGdiObject() {
        if (handle_ != nullptr) DeleteObject(handle_);
    }
    OwnedGdiObject(const OwnedGdiObject&) = delete;
    OwnedGdiObject& operator=(const OwnedGdiObject&) = delete;
    Handle get() const { return handle_; }

   private:
    Handle handle_;
};

// Selects an object into a drawing context and puts the previous one back at the end of the
// scope, before the object itself may be deleted: declared after the object's owner.
class SelectedObject {
   public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ != nullptr) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

   private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Puts back the brush, pen, font and text colours of a drawing context, however many times a
// paint selected or set them (where a paint's helpers select in turn, one SelectedObject each
// would not fit).
class SavedDrawingState {
   public:
    explicit SavedDrawingState(HDC dc)
        : dc_(dc),
          brush_(GetCurrentObject(dc, OBJ_BRUSH)),
          pen_(GetCurrentObject(dc, OBJ_PEN)),
          font_(GetCurrentObject(dc, OBJ_FONT)),
          textColour_(GetTextColor(dc)),
          backgroundColour_(GetBkColor(dc)) {}
    ~SavedDrawingState() {
        SelectObject(dc_, brush_);
        SelectObject(dc_, pen_);
        SelectObject(dc_, font_);
        SetTextColor(dc_, textColour_);
        SetBkColor(dc_, backgroundColour_);
    }
    SavedDrawingState(const SavedDrawingState&) = delete;
    SavedDrawingState& operator=(const SavedDrawingState&) = delete;

   private:
    HDC dc_;
    HGDIOBJ brush_;
    HGDIOBJ pen_;
    HGDIOBJ font_;
    COLORREF textColour_;
    COLORREF backgroundColour_;
};

// The shell's task allocator (from SHGetMalloc, which the program looks up at run time),
// released at the end of the scope. It is COM's task allocator: what it frees is what
// CoTaskMemFree would free, without importing ole32.
class ShellAllocator {
   public:
    explicit ShellAllocator(IMalloc* allocator) : allocator_(allocator) {}
    ~ShellAllocator() {
        if (allocator_ != nullptr) allocator_->Release();
    }
    ShellAllocator(const ShellAllocator&) = delete;
    ShellAllocator& operator=(const ShellAllocator&) = delete;
    IMalloc* get() const { return allocator_; }

   private:
    IMalloc* allocator_;
};

// Task memory the shell handed out (an item id list), freed through the task allocator at the
// end of the scope: declared after the ShellAllocator, so it goes first. The allocator is one
// the shell gave (not null).
class ShellMemory {
   public:
    ShellMemory(const ShellAllocator& allocator, void* memory)
        : allocator_(allocator.get()), memory_(memory) {}
    ~ShellMemory() {
        if (memory_ != nullptr) allocator_->Free(memory_);
    }
    ShellMemory(const ShellMemory&) = delete;
    ShellMemory& operator=(const ShellMemory&) = delete;

   private:
    IMalloc* allocator_;
    void* memory_;
};
