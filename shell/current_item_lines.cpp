#include "shell/current_item_lines.h"

#include <cstring>

#include "core/bounded_format.h"
#include "crypto/secure_wipe.h"

void BuildCurrentItemLines(const char* format, const char* path, CurrentItemLines* lines) {
    char copy[CurrentItemBufferSize];
    FormatBounded(copy, sizeof copy, "%s", path);
    lines->folderLine[0] = '\0';

    char* itemSeparator = std::strrchr(copy, '\\');
    if (itemSeparator == nullptr) {
        FormatBounded(lines->itemLine, sizeof lines->itemLine, "%s", copy);
    } else {
        *itemSeparator = '\0';
        FormatBounded(lines->itemLine, sizeof lines->itemLine, "%s", itemSeparator + 1);
        const char* folderName = copy;
        char* folderSeparator = std::strrchr(copy, '\\');
        if (folderSeparator != nullptr) {
            *folderSeparator = '\0';
            folderName = folderSeparator + 1;
        }
        FormatBounded(lines->folderLine, sizeof lines->folderLine, format, folderName, folderName);
    }
    SecureWipe(copy, sizeof copy);  // a path is a name the user may not want left behind
}
