#pragma once

// Uncopyable owners for the GDI handles of the Win32 layer: each gives its handle back on every
// path out of a scope.

#include <windows.h>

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
// scope, before the object itself may be deleted.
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
