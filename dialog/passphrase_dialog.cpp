#include "dialog/passphrase_dialog.h"

#include <cstdlib>
#include <cstring>

#include "base/secure_wipe.h"
#include "crypto/key_derivation.h"
#include "dialog/default_button.h"
#include "dialog/icon_label.h"
#include "dialog/output_folder_check.h"
#include "dialog/passphrase_request.h"
#include "dialog/text_fit.h"
#include "path_text/output_folder_text.h"
#include "resources/resource_ids.h"
#include "secure_edit/secure_edit.h"
#include "win32/ansi_code_page.h"
#include "win32/error_box.h"
#include "win32/module_instance.h"
#include "win32/string_table.h"
#include "win32/windows_family.h"

namespace {

constexpr char InvalidOutputDirectoryText[] = "Invalid output directory specified";
constexpr char PasteTurnedOffText[] = "Pasting is turned off in this field; type the passphrase.";

PassphraseRequest* FindRequest(HWND dialog) {
    return reinterpret_cast<PassphraseRequest*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

HWND PassphraseField(HWND dialog) { return GetDlgItem(dialog, IDC_PASSPHRASE_FIELD); }

// As the dialog manager moves it, so that the default button follows.
void MoveFocusTo(HWND dialog, int controlId) {
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, controlId)),
                 TRUE);
}

void SetTextFromStringTable(HWND dialog, int controlId, UINT stringId) {
    char text[StringTableBufferSize] = {};
    LoadStringA(GetModuleInstance(), stringId, text, StringTableBufferSize);
    SetDlgItemTextA(dialog, controlId, text);
}

void ShowCapsLockNote(HWND dialog, bool show) {
    HWND note = GetDlgItem(dialog, IDC_CAPS_LOCK_NOTE);
    // The line says something else for a while.
    const PassphraseRequest* request = FindRequest(dialog);
    if (request != nullptr && request->pasteNoteShown) show = true;
    // Asked every tick of the Caps Lock timer: only a change is drawn.
    const bool shown = (GetWindowLongA(note, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != show) ShowWindow(note, show ? SW_SHOW : SW_HIDE);
}

void UpdateCapsLockNote(HWND dialog) {
    ShowCapsLockNote(dialog, (GetKeyState(VK_CAPITAL) & 1) != 0);
}

void OnSecureEditNotify(HWND control, LONG_PTR) {
    ShowCapsLockNote(GetParent(control), IsSecureEditCapsLockOn(control) != 0);
}

// The Caps Lock note's line says it for a few seconds, then the note is back as the key has
// it: the static control's own text has stayed the template's.
void ShowPasteNote(HWND dialog, PassphraseRequest* request) {
    request->pasteNoteShown = 1;
    SetDlgItemTextA(dialog, IDC_CAPS_LOCK_NOTE, PasteTurnedOffText);
    FitDialogToText(dialog);
    ShowCapsLockNote(dialog, true);
    SetTimer(dialog, PasteNoteTimerId, PasteNoteMs, nullptr);
}

void EndPasteNote(HWND dialog, PassphraseRequest* request) {
    KillTimer(dialog, PasteNoteTimerId);
    request->pasteNoteShown = 0;
    char text[StringTableBufferSize] = {};
    GetDlgItemTextA(dialog, IDC_CAPS_LOCK_NOTE, text, StringTableBufferSize);
    SetDlgItemTextA(dialog, IDC_CAPS_LOCK_NOTE, text);
    UpdateCapsLockNote(dialog);
}

void ClearPassphraseField(HWND dialog) {
    ClearSecureEdit(PassphraseField(dialog));
    SetFocus(PassphraseField(dialog));
}

// The copy was allocated zero-filled, so nothing of it lies beyond its first zero byte.
void ReleasePassphraseCopy(PassphraseRequest* request) {
    if (request->passphraseUtf8 == nullptr) return;
    SecureWipe(request->passphraseUtf8,
               std::strlen(reinterpret_cast<const char*>(request->passphraseUtf8)) + 1);
    std::free(request->passphraseUtf8);
    request->passphraseUtf8 = nullptr;
}

// --- inner layer: opening, closing, Caps Lock, Hide Typing, Cancel, the timers ---

void OpenInner(HWND dialog, PassphraseRequest* request) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(request));
    request->hideTyping = 1;
    CheckDlgButton(dialog, IDC_HIDE_TYPING, BST_CHECKED);
    UpdateCapsLockNote(dialog);
    SetTimer(dialog, CapsLockTimerId, CapsLockCheckMs, nullptr);
    SetForegroundWindow(dialog);
}

// Runs on the close box and again when the window is destroyed; every step does nothing the
// second time. The first EndDialog decides the result.
void Close(HWND dialog, PassphraseRequest* request) {
    KillTimer(dialog, CapsLockTimerId);
    KillTimer(dialog, PasteNoteTimerId);
    ClearPassphraseField(dialog);
    DetachSecureEdit(PassphraseField(dialog));
    DetachIconLabel(GetDlgItem(dialog, IDC_CAPS_LOCK_NOTE));
    DetachIconLabel(GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT));
    if (request->noticeIcon != nullptr) {
        DestroyIcon(request->noticeIcon);
        request->noticeIcon = nullptr;
    }
    EndDialog(dialog, ErrorUserAbort);
}

void OnHideTyping(HWND dialog, PassphraseRequest* request) {
    request->hideTyping = IsDlgButtonChecked(dialog, IDC_HIDE_TYPING) == BST_CHECKED ? 1 : 0;
    SetSecureEditHiding(PassphraseField(dialog), request->hideTyping);
}

void InnerLayer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        OpenInner(dialog, reinterpret_cast<PassphraseRequest*>(lParam));
        return;
    }
    PassphraseRequest* request = FindRequest(dialog);
    if (request == nullptr) return;
    switch (message) {
        case WM_CLOSE:
        case WM_DESTROY:
        case WM_QUIT:
            Close(dialog, request);
            break;
        case WM_KEYUP:
            UpdateCapsLockNote(dialog);
            break;
        case WM_TIMER:
            if (wParam == ShakeTimerId) RunShakeStep(dialog, request);
            if (wParam == CapsLockTimerId) UpdateCapsLockNote(dialog);
            if (wParam == PasteNoteTimerId) EndPasteNote(dialog, request);
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, ErrorUserAbort);
            if (LOWORD(wParam) == IDC_HIDE_TYPING) OnHideTyping(dialog, request);
            if (wParam == MAKEWPARAM(IDC_PASSPHRASE_FIELD, SecureEditPasteRefused)) {
                ShowPasteNote(dialog, request);
            }
            break;
        default:
            break;
    }
}

// --- outer layer: the rest of the opening, OK and Browse ---

void OpenOuter(HWND dialog, PassphraseRequest* request) {
    request->noticeIcon = LoadIconA(GetModuleInstance(), MAKEINTRESOURCEA(IDI_NOTICE));
    AttachIconLabel(GetDlgItem(dialog, IDC_CAPS_LOCK_NOTE), request->noticeIcon, 0);
    AttachIconLabel(GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT), request->noticeIcon, 1);
    // Focus first, so that the secure field finds itself focused and shows its caret at once.
    SetFocus(PassphraseField(dialog));
    AttachSecureEdit(PassphraseField(dialog), request->hideTyping, OnSecureEditNotify,
                     reinterpret_cast<LONG_PTR>(request));
    SetTextFromStringTable(dialog, IDC_PASSPHRASE_PROMPT, IDS_ENTER_PASSPHRASE);
    SetDlgItemTextA(dialog, IDC_OUTPUT_DIRECTORY, request->outputDir);
    FitDialogToText(dialog);
}

void ShowWrongPassphrase(HWND dialog, PassphraseRequest* request) {
    SetTextFromStringTable(dialog, IDC_PASSPHRASE_PROMPT, IDS_WRONG_PASSPHRASE);
    SetIconLabelPlain(GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT), 0);
    FitDialogToText(dialog);
    StartShake(dialog, request);
}

// The directory is checked before the passphrase is read; a missing one is made once the
// passphrase has been accepted. The copy is wiped right after the check; the field is emptied
// after a wrong passphrase and when the dialog ends, but keeps the passphrase when the folder
// cannot be made, so that the user only fixes the folder.
void OnOk(HWND dialog, PassphraseRequest* request) {
    GetDlgItemTextA(dialog, IDC_OUTPUT_DIRECTORY, request->outputDir, OutputDirTextLimit);
    // The backslash always fits (the field gives at most 259 characters); a folder that ends
    // with half a character cannot take one and is refused like a missing folder.
    if (!CanBeOutputFolder(request->outputDir) ||
        !EndWithBackslash(request->outputDir, OutputDirBufferSize, IsAnsiLeadByte)) {
        MessageBoxA(dialog, InvalidOutputDirectoryText, ProgramCaption, MB_OK | ErrorBoxFlags);
        // The passphrase stays: the user only fixes the folder.
        MoveFocusTo(dialog, IDC_OUTPUT_DIRECTORY);
        return;
    }

    ReleasePassphraseCopy(request);
    HWND field = PassphraseField(dialog);
    const uint32_t size = GetSecureEditTextLength(field) + 1;
    request->passphraseUtf8 = static_cast<uint8_t*>(std::calloc(size, 1));
    if (request->passphraseUtf8 == nullptr) {
        ClearPassphraseField(dialog);
        EndDialog(dialog, ErrorOutOfMemory);
        return;
    }
    GetSecureEditText(field, request->passphraseUtf8, size);
    const int accepted = CheckPassphrase(reinterpret_cast<const char*>(request->passphraseUtf8),
                                         request->archiveTrailer, &request->keySchedule);
    ReleasePassphraseCopy(request);
    if (!accepted) {
        ClearPassphraseField(dialog);
        ShowWrongPassphrase(dialog, request);
        return;
    }
    const Status made =
        request->makeFolder == nullptr
            ? StatusOk
            : request->makeFolder(dialog, request->outputDir, request->makeFolderContext);
    if (made == ErrorCannotCreateFile) {
        // As for a folder refused before the check: the user only fixes the folder.
        ReleaseKeySchedule(request->keySchedule);
        request->keySchedule = nullptr;
        MoveFocusTo(dialog, IDC_OUTPUT_DIRECTORY);
        return;
    }
    ClearPassphraseField(dialog);
    EndDialog(dialog, made);
}

void OnBrowse(HWND dialog, PassphraseRequest* request) {
    BrowseForOutputDir(dialog, request);
    // Also after a cancelled browse: the field shows the last stored directory again.
    SetDlgItemTextA(dialog, IDC_OUTPUT_DIRECTORY, request->outputDir);
    // Left on Browse, the next letter typed would act as a button's mnemonic (c: Cancel); the
    // folder is settled, the passphrase is what comes next.
    MoveFocusTo(dialog, IDC_PASSPHRASE_FIELD);
}

void OuterLayer(HWND dialog, UINT message, WPARAM wParam) {
    PassphraseRequest* request = FindRequest(dialog);
    if (request == nullptr) return;
    if (message == WM_INITDIALOG) {
        OpenOuter(dialog, request);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        OnOk(dialog, request);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDC_BROWSE) {
        OnBrowse(dialog, request);
    }
}

// Every message but DM_GETDEFID is answered with 0, so the dialog manager's default handling
// follows; for WM_INITDIALOG that keeps the focus where the opening put it.
INT_PTR CALLBACK PassphraseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter on Browse or Cancel presses that button, anywhere else OK.
    if (message == DM_GETDEFID) return AnswerDefaultButtonQuery(dialog, IDOK);
    InnerLayer(dialog, message, wParam, lParam);
    OuterLayer(dialog, message, wParam);
    return 0;
}

}  // namespace

Status AskPassphrase(HWND owner, const ArchiveTrailer* trailer, Cast5Context** keySchedule,
                     char* outputDir, OutputFolderMaker makeFolder, void* makeFolderContext) {
    PassphraseRequest request = {};
    request.archiveTrailer = trailer;
    request.outputDir = outputDir;
    request.makeFolder = makeFolder;
    request.makeFolderContext = makeFolderContext;
    const WORD templateId = IsWindows95() ? IDD_PASSPHRASE_PLAIN_EDIT : IDD_PASSPHRASE;
    const INT_PTR result =
        DialogBoxParamA(GetModuleInstance(), MAKEINTRESOURCEA(templateId), owner,
                        PassphraseDialogProc, reinterpret_cast<LPARAM>(&request));
    if (result != StatusOk) {
        ReleaseKeySchedule(request.keySchedule);
        request.keySchedule = nullptr;
    }
    *keySchedule = request.keySchedule;
    return static_cast<Status>(result);
}
