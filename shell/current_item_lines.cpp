#include "shell/current_item_lines.h"

#include <cstring>

#include "base/secure_wipe.h"
#include "core/bounded_format.h"

void BuildCurrentItemLines(const char* format, const char* path, CurrentItemLines* lines,
                           LeadBytePredicate isLeadByte) {
    char copy[CurrentItemBufferSize];
    FormatBounded(copy, sizeof copy, "%s", path);
    DropCutCharacter(copy, isLeadByte);
    lines->folderLine[0] = '\0';

    // Separators are found character by character: a trail byte 0x5C splits nothing.
    char* itemSeparator = const_cast<char*>(LastBackslash(copy, isLeadByte));
    if (itemSeparator == nullptr) {
        FormatBounded(lines->itemLine, sizeof lines->itemLine, "%s", copy);
    } else {
        *itemSeparator = '\0';
        FormatBounded(lines->itemLine, sizeof lines->itemLine, "%s", itemSeparator + 1);
        const char* folderName = copy;
        char* folderSeparator = const_cast<char*>(LastBackslash(copy, isLeadByte));
        if (folderSeparator != nullptr) {
            *folderSeparator = '\0';
            folderName = folderSeparator + 1;
        }
        FormatBounded(lines->folderLine, sizeof lines->folderLine, format, folderName, folderName);
        DropCutCharacter(lines->folderLine, isLeadByte);
    }
    SecureWipe(copy, sizeof copy);  // a path is a name the user may not want left behind
}
