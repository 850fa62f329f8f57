#pragma once

// Runs AskPassphrase on a thread of its own, as the program does on its worker thread, so that
// the test's thread can drive the dialog with real messages and keystrokes.

#include <windows.h>

#include <functional>
#include <string>

#include "base/archive_trailer.h"
#include "base/status_codes.h"
#include "crypto/cast5.h"

// A trailer whose check value accepts passphrase (its bytes as given, UTF-8 for the dialog).
ArchiveTrailer TrailerFor(const std::string& passphrase);

class PassphraseDialogSession {
   public:
    // beforeDialog runs on the dialog's thread right before AskPassphrase.
    PassphraseDialogSession(const ArchiveTrailer& trailer, const std::string& defaultDirectory,
                            std::function<void()> beforeDialog = {});
    ~PassphraseDialogSession();
    PassphraseDialogSession(const PassphraseDialogSession&) = delete;
    PassphraseDialogSession& operator=(const PassphraseDialogSession&) = delete;

    // The dialog once it is visible and its opening has finished; null after the time limit or
    // when AskPassphrase has returned without one (status tells why).
    HWND WaitForDialog(const char* caption);
    // Runs work on the dialog's thread and returns when it is done.
    void OnDialogThread(const std::function<void()>& work);
    // Waits for AskPassphrase to return; false after the time limit.
    bool WaitForEnd(DWORD timeoutMs = 10000);

    HWND Control(int id) const { return GetDlgItem(dialog_, id); }
    void TypeIntoField(const std::u16string& units);    // WM_CHAR, one per unit
    void TypeBytesIntoField(const std::string& bytes);  // WM_CHAR through the ANSI functions
    // Posted key-down and key-up to the focused control, times in a row: all are queued before
    // the dialog's thread handles the first.
    void PressKey(WPARAM key, int times = 1);
    void SetDirectoryField(const std::string& text);
    std::string DirectoryField() const;

    DWORD threadId() const { return threadId_; }
    HWND dialog() const { return dialog_; }
    HWND owner() const { return owner_; }

    bool richEditLoaded = false;
    Status status = 12345;
    Cast5Context* keySchedule = reinterpret_cast<Cast5Context*>(1);
    char outputDir[264] = {};

   private:
    static DWORD WINAPI Run(void* self);
    static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ArchiveTrailer trailer_;
    std::function<void()> beforeDialog_;
    HANDLE ownerReady_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
};
