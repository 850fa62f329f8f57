#pragma once

// Labels whole in every locale and at every resolution: a dialog's template sizes are made for
// a Latin font at 96 DPI, and a wider font (Japanese) cuts their texts. The dialog and every
// control grow across by one factor, so that the layout keeps its proportions.

#include <windows.h>

// Measures every label, icon label, check box and push button of the dialog with the font it
// draws with; when one of their texts does not fit, scales the positions and sizes of all
// controls and the dialog's client area across by the largest shortfall (a centred dialog
// keeps its centre).
// Does nothing when every text fits. Call once the texts are in place, and again when one
// changes.
void FitDialogToText(HWND dialog);
