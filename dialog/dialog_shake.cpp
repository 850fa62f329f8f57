#include "dialog/passphrase_request.h"

void MoveWindowBy(HWND window, int offset) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    SetWindowPos(window, nullptr, rect.left + offset, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void StartShake(HWND dialog, PassphraseRequest* request) {
    if (request->shakeStep != 0) return;
    MoveWindowBy(dialog, ShakeOffsets[0]);
    request->shakeStep = 1;
    SetTimer(dialog, ShakeTimerId, ShakeIntervalMs, nullptr);
}

void RunShakeStep(HWND dialog, PassphraseRequest* request) {
    if (request->shakeStep == ShakeSteps) {
        KillTimer(dialog, ShakeTimerId);
        request->shakeStep = 0;
        return;
    }
    MoveWindowBy(dialog, ShakeOffsets[request->shakeStep]);
    request->shakeStep += 1;
}
