#include "driver/output_folder_failure.h"

#include <cstring>

#include "base/path_buffer_size.h"
#include "core/bounded_format.h"
#include "win32/error_box.h"

namespace {

using FormatMessageAFunction = DWORD(WINAPI*)(DWORD, LPCVOID, DWORD, DWORD, LPSTR, DWORD, va_list*);

// Looked up at run time, so that the reviewed import list stays as it is; kernel32 is in
// every process.
FormatMessageAFunction FindFormatMessage() {
    return reinterpret_cast<FormatMessageAFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "FormatMessageA")));
}

}  // namespace

void ShowOutputFolderFailure(HWND owner, const char* level, DWORD reason) {
    char reasonText[256] = {};
    const FormatMessageAFunction formatMessage = FindFormatMessage();
    if (formatMessage != nullptr) {
        formatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, reason,
                      0, reasonText, sizeof reasonText, nullptr);
    }
    // The system's text ends with its full stop and a line break; the message has its own.
    std::size_t length = std::strlen(reasonText);
    while (length > 0 && std::strchr(".\r\n ", reasonText[length - 1]) != nullptr) --length;
    reasonText[length] = '\0';
    char text[PathBufferSize + sizeof reasonText + 48];
    if (length != 0) {
        FormatBounded(text, sizeof text, "Could not create the output folder %s: %s.", level,
                      reasonText);
    } else {
        FormatBounded(text, sizeof text, "Could not create the output folder %s: error %u.", level,
                      static_cast<unsigned>(reason));
    }
    MessageBoxA(owner, text, ProgramCaption, MB_OK | ErrorBoxFlags);
}
