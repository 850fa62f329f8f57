#include "tools/qra/passphrase_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/secure_wipe.h"
#include "tools/qra/cancel_signals.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "win32/scoped_win.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

constexpr std::size_t LongestPassphraseLine = 65536;

constexpr int EndOfInput = -1, ReadFailed = -2;

// Reads bytes one at a time up to CR, LF or the end, so nothing after the line is consumed.
// Room for the longest line is taken at once: a string that grew would leave copies of the
// passphrase in the buffers it let go of. `readByte` gives a byte, EndOfInput or ReadFailed
// (with errno set).
template <typename ReadByte>
PassphraseRead ReadLine(ReadByte readByte, std::string* passphrase) {
    WipePassphrase(passphrase);
    passphrase->reserve(LongestPassphraseLine + 1);
    for (;;) {
        const int next = readByte();
        if (next == ReadFailed) {
            const int reason = errno;
            WipePassphrase(passphrase);
            errno = reason;
            return PassphraseUnreadable;
        }
        if (next < 0 || next == '\r' || next == '\n') return PassphraseReadOk;
        if (passphrase->size() >= LongestPassphraseLine) return PassphraseTooLong;
        passphrase->push_back(static_cast<char>(next));
    }
}

// Why a read failed: a cancel, or the system's reason (`reason`, errno right after the call).
std::string ReadFailure(int reason) {
    return CancelSignal() != 0 ? "cancelled" : std::strerror(reason);
}

#ifndef _WIN32
// A call a signal interrupted is made again, unless the signal asked to cancel.
bool CallAgain() { return errno == EINTR && CancelSignal() == 0; }

int ReadDescriptorByte(int descriptor) {
    unsigned char value;
    for (;;) {
        const ssize_t got = read(descriptor, &value, 1);
        if (got == 1) return value;
        if (got == 0) return EndOfInput;
        if (!CallAgain()) return ReadFailed;
    }
}
#endif

}  // namespace

void WipePassphrase(std::string* passphrase) {
    // The whole buffer: bytes past the end may be left from a longer text.
    passphrase->resize(passphrase->capacity());
    if (!passphrase->empty()) SecureWipe(&(*passphrase)[0], passphrase->size());
    passphrase->clear();
}

#ifndef _WIN32
PassphraseRead ReadPassphraseFile(const std::string& path, std::string* passphrase,
                                  std::string* error) {
    // Read with the system's calls: a stdio buffer would hold a copy of the line.
    int file;
    do {
        file = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a FIFO's writer is waited for
    } while (file < 0 && CallAgain());
    if (file < 0) {
        *error = "cannot open passphrase file '" + path + "': " + ReadFailure(errno);
        return PassphraseUnreadable;
    }
    struct stat status;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        // As ssh and gpg do: the secret is there for others to read.
        std::fprintf(stderr,
                     "qra: warning: passphrase file '%s' is readable by %s (mode %04o); "
                     "chmod 600 it\n",
                     path.c_str(), (status.st_mode & S_IROTH) != 0 ? "every user" : "its group",
                     static_cast<unsigned>(status.st_mode & 07777));
    }
    const PassphraseRead result = ReadLine([file] { return ReadDescriptorByte(file); }, passphrase);
    const int reason = errno;
    close(file);
    if (result == PassphraseUnreadable) {
        *error = "cannot read passphrase file '" + path + "': " + ReadFailure(reason);
    }
    if (result == PassphraseTooLong) {
        *error = "passphrase file '" + path + "' has an over-long first line";
    }
    return result;
}

PassphraseRead ReadPassphraseDescriptor(int descriptor, std::string* passphrase,
                                        std::string* error) {
    const PassphraseRead result =
        ReadLine([descriptor] { return ReadDescriptorByte(descriptor); }, passphrase);
    if (result == PassphraseUnreadable) {
        *error = "--passphrase-fd " + std::to_string(descriptor) +
                 " cannot be read: " + ReadFailure(errno);
    }
    if (result == PassphraseTooLong) {
        *error =
            "the passphrase read from descriptor " + std::to_string(descriptor) + " is over-long";
    }
    return result;
}
#else
PassphraseRead ReadPassphraseFile(const std::string& path, std::string* passphrase,
                                  std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open passphrase file '" + path + "': " + std::strerror(errno);
        return PassphraseUnreadable;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);  // no stdio copy of the secret
    const PassphraseRead result = ReadLine(
        [file] {
            const int next = std::fgetc(file);
            return next == EOF && std::ferror(file) ? ReadFailed : next;
        },
        passphrase);
    const int reason = errno;
    std::fclose(file);
    if (result == PassphraseUnreadable) {
        *error = "cannot read passphrase file '" + path + "': " + ReadFailure(reason);
    }
    if (result == PassphraseTooLong) {
        *error = "passphrase file '" + path + "' has an over-long first line";
    }
    return result;
}

PassphraseRead ReadPassphraseDescriptor(int descriptor, std::string* passphrase,
                                        std::string* error) {
    const PassphraseRead result = ReadLine(
        [descriptor] {
            unsigned char value;
            const int got = _read(descriptor, &value, 1);
            return got == 1 ? static_cast<int>(value) : got == 0 ? EndOfInput : ReadFailed;
        },
        passphrase);
    if (result == PassphraseUnreadable) {
        *error = "--passphrase-fd " + std::to_string(descriptor) +
                 " cannot be read: " + ReadFailure(errno);
    }
    if (result == PassphraseTooLong) {
        *error =
            "the passphrase read from descriptor " + std::to_string(descriptor) + " is over-long";
    }
    return result;
}
#endif

namespace {

// The terminal with echo off for as long as the object lives.
#ifdef _WIN32
class QuietTerminal {
   public:
    QuietTerminal()
        : input_(CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr)) {
        if (!input_.valid()) return;
        GetConsoleMode(input_.get(), &mode_);
        SetConsoleMode(input_.get(), mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    // The mode goes back before the handle is closed (members go after the body).
    ~QuietTerminal() {
        if (input_.valid()) SetConsoleMode(input_.get(), mode_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    bool IsOpen() const { return input_.valid(); }
    bool Write(const char* text) {
        std::fputs(text, stderr);
        return std::fflush(stderr) == 0;
    }
    int ReadByte() {
        char value;
        DWORD got = 0;
        if (!ReadFile(input_.get(), &value, 1, &got, nullptr)) return ReadFailed;
        return got == 1 ? static_cast<int>(static_cast<unsigned char>(value)) : EndOfInput;
    }

   private:
    ScopedHandle input_;
    DWORD mode_ = 0;
};
#else
// A signal while echo is off (Ctrl-C at the prompt) puts the terminal back before it ends
// the process: the user's shell would otherwise stay without echo.
const int RestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int RestoringSignalCount = sizeof RestoringSignals / sizeof RestoringSignals[0];
struct sigaction savedActions[RestoringSignalCount];
int echoingTerminal = -1;
termios echoingSettings;

extern "C" void RestoreTerminalAndEnd(int signal) {
    if (echoingTerminal >= 0) tcsetattr(echoingTerminal, TCSAFLUSH, &echoingSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RestoreTerminalOnSignals(int terminal, const termios& settings) {
    echoingTerminal = terminal;
    echoingSettings = settings;
    for (int i = 0; i < RestoringSignalCount; ++i) {
        struct sigaction action = {};
        action.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(RestoringSignals[i], nullptr, &savedActions[i]);
        if (savedActions[i].sa_handler != SIG_IGN) {
            sigaction(RestoringSignals[i], &action, nullptr);
        }
    }
}

void KeepSignalsAsTheyWere() {
    for (int i = 0; i < RestoringSignalCount; ++i) {
        sigaction(RestoringSignals[i], &savedActions[i], nullptr);
    }
    echoingTerminal = -1;
}

class QuietTerminal {
   public:
    QuietTerminal() : terminal_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (terminal_ < 0) return;
        restore_ = tcgetattr(terminal_, &saved_) == 0;
        if (!restore_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON;
        RestoreTerminalOnSignals(terminal_, saved_);
        tcsetattr(terminal_, TCSAFLUSH, &quiet);
    }
    ~QuietTerminal() {
        if (terminal_ < 0) return;
        if (restore_) {
            tcsetattr(terminal_, TCSAFLUSH, &saved_);
            KeepSignalsAsTheyWere();
        }
        close(terminal_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    bool IsOpen() const { return terminal_ >= 0; }
    bool Write(const char* text) {
        const std::size_t length = std::char_traits<char>::length(text);
        ssize_t written;
        do {
            written = write(terminal_, text, length);
        } while (written < 0 && CallAgain());
        return written == static_cast<ssize_t>(length);
    }
    int ReadByte() { return ReadDescriptorByte(terminal_); }

   private:
    int terminal_;
    bool restore_ = false;
    termios saved_{};
};
#endif

}  // namespace

bool PromptForPassphrase(bool confirm, std::string* passphrase, std::string* error) {
    QuietTerminal terminal;
    if (!terminal.IsOpen()) {
        *error = "no terminal to ask for the passphrase: use --passphrase-file or --passphrase-fd";
        return false;
    }
    auto ask = [&terminal](const char* prompt, std::string* into) {
        if (!terminal.Write(prompt)) return false;
        const bool ok =
            ReadLine([&terminal] { return terminal.ReadByte(); }, into) == PassphraseReadOk;
        return terminal.Write("\n") && ok;
    };
    std::string again;
    bool ok = ask("Passphrase: ", passphrase) && (!confirm || ask("Again: ", &again));
    if (ok && confirm && again != *passphrase) {
        *error = "the two passphrases differ";
        ok = false;
    }
    WipePassphrase(&again);
    if (!ok && error->empty()) *error = "cannot read the passphrase";
    return ok;
}
