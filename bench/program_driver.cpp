// Drives the Windows program through one extraction without a person, for the whole-run
// benchmark: starts it, waits for the passphrase dialog, puts the output folder into its field
// (2252), types the passphrase into the passphrase field (1239) as characters, presses OK and
// waits for the program to end. Prints how long that took.
//
// usage: program_driver.exe PROGRAM OUTPUT_FOLDER PASSPHRASE_FILE [TIMEOUT_SECONDS]
// Exit status: 0 when the program ran to its end (it always exits with 1 itself), 1 when it
// could not be driven (no dialog, or it did not end in time: it is then stopped).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char DialogCaption[] = "ZEM Self Decrypting Archive - Enter Passphrase";
constexpr int OutputFolderField = 2252;
constexpr int PassphraseField = 1239;

struct Search {
    DWORD processId;
    HWND dialog;
};

BOOL CALLBACK FindDialogOf(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[128] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (owner == search->processId && std::strcmp(caption, DialogCaption) == 0 &&
        IsWindowVisible(window)) {
        search->dialog = window;
        return FALSE;
    }
    return TRUE;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& rate) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(rate.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: program_driver PROGRAM OUTPUT_FOLDER PASSPHRASE_FILE [SECONDS]\n");
        return 1;
    }
    const DWORD timeoutMs = static_cast<DWORD>((argc > 4 ? std::atoi(argv[4]) : 600) * 1000);
    char passphrase[512] = {};
    std::FILE* file = std::fopen(argv[3], "rb");
    if (file == nullptr || std::fgets(passphrase, sizeof passphrase, file) == nullptr) {
        std::fprintf(stderr, "program_driver: cannot read %s\n", argv[3]);
        return 1;
    }
    std::fclose(file);
    passphrase[std::strcspn(passphrase, "\r\n")] = '\0';

    LARGE_INTEGER rate, launched, pressed, ended;
    QueryPerformanceFrequency(&rate);
    QueryPerformanceCounter(&launched);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    char commandLine[MAX_PATH + 2];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
    if (!CreateProcessA(argv[1], commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "program_driver: cannot start %s\n", argv[1]);
        return 1;
    }

    Search search = {process.dwProcessId, nullptr};
    for (DWORD waited = 0; search.dialog == nullptr && waited < timeoutMs; waited += 20) {
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
        EnumWindows(FindDialogOf, reinterpret_cast<LPARAM>(&search));
    }
    if (search.dialog == nullptr) {
        std::fprintf(stderr, "program_driver: no passphrase dialog appeared\n");
        TerminateProcess(process.hProcess, 2);
        return 1;
    }
    SetDlgItemTextA(search.dialog, OutputFolderField, argv[2]);
    HWND field = GetDlgItem(search.dialog, PassphraseField);
    for (const char* c = passphrase; *c != '\0'; ++c) {
        SendMessageA(field, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 1);
    }
    QueryPerformanceCounter(&pressed);
    PostMessageA(search.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.dialog, IDOK)));

    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "program_driver: the program did not end in time\n");
        TerminateProcess(process.hProcess, 2);
        return 1;
    }
    QueryPerformanceCounter(&ended);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    std::printf("ok_to_exit_seconds %.3f\n", Seconds(pressed, ended, rate));
    std::printf("launch_to_exit_seconds %.3f\n", Seconds(launched, ended, rate));
    std::printf("exit_code %lu\n", static_cast<unsigned long>(exitCode));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
