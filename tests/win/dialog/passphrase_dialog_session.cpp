#include "tests/win/dialog/passphrase_dialog_session.h"

#include <cstring>

#include "crypto/key_derivation.h"
#include "dialog/passphrase_dialog.h"
#include "dialog/passphrase_request.h"
#include "resources/resource_ids.h"
#include "tests/win/support/gui_support.h"
#include "win32/system_functions.h"

namespace {
constexpr char OwnerClass[] = "ZEMqraDialogTestOwner";
constexpr UINT RunWorkMessage = WM_APP + 1;
constexpr uint16_t TestIterations = 64;
// The first dialog of a process also starts the rich edit and OLE machinery, which can take
// Wine a while.
constexpr DWORD DialogStartLimitMs = 30000;
}  // namespace

ArchiveTrailer TrailerFor(const std::string& passphrase) {
    ArchiveTrailer trailer = {};
    std::memcpy(trailer.magic, TrailerMagic, sizeof trailer.magic);
    const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(trailer.salt, salt, sizeof salt);
    trailer.iterationCount = TestIterations;
    uint8_t digest[ArchiveDigestSize] = {};
    DeriveArchiveDigest(passphrase.c_str(), trailer.salt, trailer.iterationCount, digest);
    ComputeCheckValue(digest, trailer.checkValue);
    return trailer;
}

PassphraseDialogSession::PassphraseDialogSession(const ArchiveTrailer& trailer,
                                                 const std::string& defaultDirectory,
                                                 std::function<void()> beforeDialog)
    : trailer_(trailer), beforeDialog_(std::move(beforeDialog)) {
    lstrcpynA(outputDir, defaultDirectory.c_str(), sizeof outputDir);
    // The program loads the rich edit library and the system functions (the folder browser's)
    // at start-up.
    richEditLoaded = LoadRichEditLibrary();
    LoadSystemFunctions();
    ownerReady_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, &threadId_);
    WaitForSingleObject(ownerReady_, 10000);
}

PassphraseDialogSession::~PassphraseDialogSession() {
    // A dialog still open is cancelled, so the thread can end.
    if (WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT && dialog_ != nullptr) {
        PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
    }
    WaitForSingleObject(thread_, INFINITE);  // the watchdog ends a hang
    CloseHandle(thread_);
    CloseHandle(ownerReady_);
    if (status == StatusOk) ReleaseKeySchedule(keySchedule);
}

DWORD WINAPI PassphraseDialogSession::Run(void* self) {
    auto* session = static_cast<PassphraseDialogSession*>(self);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = OwnerClass;
    RegisterClassA(&windowClass);
    // Hidden, as the progress dialog is not: the dialog only needs an owner on this thread.
    session->owner_ = CreateWindowExA(0, OwnerClass, "owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    SetEvent(session->ownerReady_);
    if (session->beforeDialog_) session->beforeDialog_();
    session->status = AskPassphrase(session->owner_, &session->trailer_, &session->keySchedule,
                                    session->outputDir);
    DestroyWindow(session->owner_);
    return 0;
}

LRESULT CALLBACK PassphraseDialogSession::OwnerProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    if (message == RunWorkMessage) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND PassphraseDialogSession::WaitForDialog(const char* caption) {
    WaitUntil(
        [&] { return (dialog_ = FindThreadWindow(threadId_, caption, "#32770")) != nullptr; });
    if (dialog_ == nullptr) return nullptr;
    // Bound after the opening: the request sits in the dialog's user-data slot.
    WaitUntil([&] { return GetWindowLongPtrA(dialog_, GWLP_USERDATA) != 0; });
    SendMessageA(dialog_, WM_NULL, 0, 0);  // the opening has returned to the message loop
    return dialog_;
}

void PassphraseDialogSession::OnDialogThread(const std::function<void()>& work) {
    SendMessageA(owner_, RunWorkMessage, 0, reinterpret_cast<LPARAM>(&work));
}

bool PassphraseDialogSession::WaitForEnd(DWORD timeoutMs) {
    return WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0;
}

void PassphraseDialogSession::TypeIntoField(const std::u16string& units) {
    for (char16_t unit : units) SendMessageW(Control(IDC_PASSPHRASE_FIELD), WM_CHAR, unit, 1);
}

void PassphraseDialogSession::TypeBytesIntoField(const std::string& bytes) {
    for (char c : bytes) {
        SendMessageA(Control(IDC_PASSPHRASE_FIELD), WM_CHAR, static_cast<uint8_t>(c), 1);
    }
}

void PassphraseDialogSession::PressKey(WPARAM key, int times) {
    HWND focus = nullptr;
    OnDialogThread([&] { focus = GetFocus(); });
    HWND target = focus != nullptr ? focus : dialog_;
    for (int i = 0; i < times; ++i) {
        PostMessageA(target, WM_KEYDOWN, key, 1);
        PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
}

void PassphraseDialogSession::SetDirectoryField(const std::string& text) {
    SetWindowTextA(Control(IDC_OUTPUT_DIRECTORY), text.c_str());
}

std::string PassphraseDialogSession::DirectoryField() const {
    return WindowText(Control(IDC_OUTPUT_DIRECTORY));
}
