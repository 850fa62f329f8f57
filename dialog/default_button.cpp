#include "dialog/default_button.h"

namespace {

bool IsPushButton(HWND control) {
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

INT_PTR AnswerDefaultButtonQuery(HWND dialog, int defaultId) {
    HWND focus = GetFocus();
    int id = defaultId;
    if (focus != nullptr && GetParent(focus) == dialog && IsPushButton(focus)) {
        id = static_cast<int>(GetWindowLongA(focus, GWL_ID));
    }
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                      static_cast<LONG_PTR>(MAKELRESULT(static_cast<WORD>(id), DC_HASDEFID)));
    return TRUE;
}
