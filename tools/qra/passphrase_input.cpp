#include "tools/qra/passphrase_input.h"

#include <cstdio>

#include "crypto/secure_wipe.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t LongestPassphraseLine = 65536;

// Reads bytes one at a time up to CR, LF or the end, so nothing after the line is consumed.
template <typename ReadByte>
bool ReadLine(ReadByte readByte, std::string* passphrase) {
    passphrase->clear();
    passphrase->reserve(1024);
    for (;;) {
        const int next = readByte();
        if (next < 0 || next == '\r' || next == '\n') return true;
        if (passphrase->size() >= LongestPassphraseLine) return false;
        passphrase->push_back(static_cast<char>(next));
    }
}

}  // namespace

void WipePassphrase(std::string* passphrase) {
    if (!passphrase->empty()) SecureWipe(&(*passphrase)[0], passphrase->size());
    passphrase->clear();
}

bool ReadPassphraseFile(const std::string& path, std::string* passphrase, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open passphrase file '" + path + "'";
        return false;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);  // no stdio copy of the secret
    const bool ok = ReadLine([file] { return std::fgetc(file); }, passphrase);
    std::fclose(file);
    if (!ok) *error = "passphrase file '" + path + "' has an over-long first line";
    return ok;
}

bool ReadPassphraseDescriptor(int descriptor, std::string* passphrase, std::string* error) {
    const bool ok = ReadLine(
        [descriptor] {
            unsigned char value;
#ifdef _WIN32
            return _read(descriptor, &value, 1) == 1 ? static_cast<int>(value) : -1;
#else
            return read(descriptor, &value, 1) == 1 ? static_cast<int>(value) : -1;
#endif
        },
        passphrase);
    if (!ok)
        *error =
            "the passphrase read from descriptor " + std::to_string(descriptor) + " is over-long";
    return ok;
}

#ifdef _WIN32

bool PromptForPassphrase(bool confirm, std::string* passphrase, std::string* error) {
    HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        *error = "no console to ask for the passphrase: use --passphrase-file";
        return false;
    }
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    auto ask = [&](const char* prompt, std::string* into) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        const bool ok = ReadLine(
            [input] {
                char value;
                DWORD got = 0;
                return ReadFile(input, &value, 1, &got, nullptr) && got == 1
                           ? static_cast<int>(static_cast<unsigned char>(value))
                           : -1;
            },
            into);
        std::fputs("\n", stderr);
        return ok;
    };
    std::string again;
    bool ok = ask("Passphrase: ", passphrase) && (!confirm || ask("Again: ", &again));
    SetConsoleMode(input, mode);
    CloseHandle(input);
    if (ok && confirm && again != *passphrase) {
        *error = "the two passphrases differ";
        ok = false;
    }
    WipePassphrase(&again);
    if (!ok && error->empty()) *error = "cannot read the passphrase";
    return ok;
}

#else

bool PromptForPassphrase(bool confirm, std::string* passphrase, std::string* error) {
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        *error = "no terminal to ask for the passphrase: use --passphrase-file or --passphrase-fd";
        return false;
    }
    termios saved;
    const bool haveTerminal = tcgetattr(terminal, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON;
        tcsetattr(terminal, TCSAFLUSH, &quiet);
    }
    auto ask = [&](const char* prompt, std::string* into) {
        if (write(terminal, prompt, std::char_traits<char>::length(prompt)) < 0) return false;
        const bool ok = ReadLine(
            [terminal] {
                unsigned char value;
                return read(terminal, &value, 1) == 1 ? static_cast<int>(value) : -1;
            },
            into);
        if (write(terminal, "\n", 1) < 0) return false;
        return ok;
    };
    std::string again;
    bool ok = ask("Passphrase: ", passphrase) && (!confirm || ask("Again: ", &again));
    if (haveTerminal) tcsetattr(terminal, TCSAFLUSH, &saved);
    close(terminal);
    if (ok && confirm && again != *passphrase) {
        *error = "the two passphrases differ";
        ok = false;
    }
    WipePassphrase(&again);
    if (!ok && error->empty()) *error = "cannot read the passphrase";
    return ok;
}

#endif
