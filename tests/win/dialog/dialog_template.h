#pragma once

// Reads a dialog template (the DIALOG form) from the executable's resources, as the dialog
// manager gets it, before any control adjusts its own styles.

#include <windows.h>

#include <string>
#include <vector>

struct DialogItemTemplate {
    DWORD style;
    short x, y, cx, cy;
    int id;                 // -1 for 0xFFFF
    std::string className;  // predefined classes by name: "Button", "Edit", "Static", ...
    std::string text;
};

struct DialogTemplate {
    bool found = false;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    int pointSize = 0;
    std::string fontName;
    std::vector<DialogItemTemplate> items;
};

DialogTemplate LoadDialogTemplate(int id);
