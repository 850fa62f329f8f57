#pragma once

// The folder browser as the system can offer it: it opens at the folder the dialog shows, and
// where the shell is new enough (version 5 and later: Windows 2000, Me and on) it has the
// newer look with a button that makes a folder. That look needs OLE on the calling thread;
// ole32 is loaded at run time by its full system path, so that the program imports nothing
// that Windows 95 lacks.

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

// While it lives, OLE is initialised on this thread if the newer look can be had.
class FolderBrowserSetup {
   public:
    // startFolder: the text of the folder field; the browser opens at its deepest existing
    // level. Copied.
    explicit FolderBrowserSetup(const char* startFolder);
    ~FolderBrowserSetup();
    FolderBrowserSetup(const FolderBrowserSetup&) = delete;
    FolderBrowserSetup& operator=(const FolderBrowserSetup&) = delete;

    // Fills the flags, the callback and its parameter of info.
    void Apply(BROWSEINFOA* info) const;

   private:
    char startFolder_[MAX_PATH] = {};
    bool newLook_ = false;
    void(WINAPI* oleUninitialize_)() = nullptr;
};
