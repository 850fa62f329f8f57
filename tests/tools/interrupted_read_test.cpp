// Reads that wait, and the signals that come meanwhile. A cancel signal interrupts a passphrase
// read blocked on a pipe or on a FIFO's open: the read ends as cancelled and no passphrase (an
// empty or a partial one) is taken. A signal that does not cancel leaves the read to go on.
// Files the core reads are regular ones, opened without waiting on anything else.
//
// A cancel, once noted, stays for the process: each signal case runs in a child (a death test
// that is expected to exit 0, its findings on stderr otherwise).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/regular_file.h"
#include "tests/support/temp_directory.h"
#include "tools/qra/cancel_signals.h"
#include "tools/qra/passphrase_input.h"

namespace {

using namespace std::chrono_literals;

// Sends `signal` to the thread that made it, every few milliseconds, until the read it waits
// on is done; after `patience` it gives the reader `line` instead (from `feed`), so a reader
// that never returns for a signal ends, with the line, and fails its checks instead of hanging.
class SignalRepeater {
   public:
    template <typename Feed>
    SignalRepeater(int signal, std::chrono::milliseconds patience, Feed feed)
        : target_(pthread_self()), sender_([this, signal, patience, feed] {
              const auto start = std::chrono::steady_clock::now();
              while (!done_) {
                  if (std::chrono::steady_clock::now() - start > patience && !fed_) {
                      feed();
                      fed_ = true;
                  }
                  pthread_kill(target_, signal);
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    ~SignalRepeater() {
        done_ = true;
        sender_.join();
    }

   private:
    pthread_t target_;
    std::atomic<bool> done_{false};
    bool fed_ = false;
    std::thread sender_;
};

void WriteLine(int descriptor, const char* line) {
    const std::size_t length = std::char_traits<char>::length(line);
    if (write(descriptor, line, length) != static_cast<ssize_t>(length)) std::abort();
}

extern "C" void NoteOnly(int) {}

// A handler that returns, installed without SA_RESTART: the signal of some other part of a
// program that does not mean cancel.
void InterruptWithoutCancel(int signal) {
    struct sigaction action = {};
    action.sa_handler = NoteOnly;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

[[noreturn]] void ExitWith(bool held, const std::string& findings) {
    if (!held) std::fprintf(stderr, "%s\n", findings.c_str());
    std::exit(held ? 0 : 1);
}

std::string Findings(bool ok, const std::string& passphrase, const std::string& error) {
    return "ok=" + std::to_string(ok) + " passphrase='" + passphrase + "' error='" + error +
           "' cancel=" + std::to_string(CancelSignal());
}

void CancelDescriptorRead() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const CancelOnSignals cancel;
    std::string passphrase = "left over", error;
    bool ok;
    {
        const SignalRepeater repeater(SIGINT, 3000ms, [&] { WriteLine(pipeEnds[1], "late\n"); });
        ok = ReadPassphraseDescriptor(pipeEnds[0], &passphrase, &error) == PassphraseReadOk;
    }
    ExitWith(!ok && passphrase.empty() && error.find("cancelled") != std::string::npos &&
                 CancelSignal() == SIGINT,
             Findings(ok, passphrase, error));
}

void CancelFifoOpen() {
    const TempDirectory folder;
    const std::string fifo = folder / "passphrase.fifo";
    if (mkfifo(fifo.c_str(), 0600) != 0) std::abort();
    const CancelOnSignals cancel;
    std::string passphrase, error;
    bool ok;
    {
        const SignalRepeater repeater(SIGINT, 3000ms, [&] {
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) WriteLine(writer, "late\n");  // kept open: the line is read
        });
        ok = ReadPassphraseFile(fifo, &passphrase, &error) == PassphraseReadOk;
    }
    ExitWith(!ok && passphrase.empty() && error.find("cancelled") != std::string::npos,
             Findings(ok, passphrase, error));
}

// A signal interrupts the read after part of the line came: the part is not the passphrase.
void CancelAfterPartOfTheLine() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    WriteLine(pipeEnds[1], "part");
    const CancelOnSignals cancel;
    std::string passphrase, error;
    bool ok;
    {
        const SignalRepeater repeater(SIGTERM, 3000ms, [&] { WriteLine(pipeEnds[1], "\n"); });
        ok = ReadPassphraseDescriptor(pipeEnds[0], &passphrase, &error) == PassphraseReadOk;
    }
    ExitWith(!ok && passphrase.empty() && CancelSignal() == SIGTERM,
             Findings(ok, passphrase, error));
}

void OtherSignalGoesOn() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    InterruptWithoutCancel(SIGUSR1);
    std::string passphrase, error;
    bool ok;
    {
        const SignalRepeater repeater(SIGUSR1, 300ms, [&] { WriteLine(pipeEnds[1], "secret\n"); });
        ok = ReadPassphraseDescriptor(pipeEnds[0], &passphrase, &error) == PassphraseReadOk;
    }
    ExitWith(ok && passphrase == "secret" && CancelSignal() == 0, Findings(ok, passphrase, error));
}

// The core's reads go on after an interruption too: a stream of a pipe, read while a signal
// keeps coming, gives every byte that was sent.
void FileReadGoesOn() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    InterruptWithoutCancel(SIGUSR1);
    std::FILE* stream = fdopen(pipeEnds[0], "rb");
    char bytes[12] = {};
    std::size_t got;
    {
        const SignalRepeater repeater(SIGUSR1, 300ms,
                                      [&] { WriteLine(pipeEnds[1], "whole block"); });
        got = ReadFileBytes(stream, bytes, 11);
    }
    ExitWith(got == 11 && std::string(bytes) == "whole block",
             "got " + std::to_string(got) + " bytes: '" + bytes + "'");
}

TEST(InterruptedRead, ACancelEndsAPassphraseReadBlockedOnAPipe) {
    EXPECT_EXIT(CancelDescriptorRead(), testing::ExitedWithCode(0), "");
}

TEST(InterruptedRead, ACancelEndsTheOpenOfAPassphraseFifoWithoutAWriter) {
    EXPECT_EXIT(CancelFifoOpen(), testing::ExitedWithCode(0), "");
}

TEST(InterruptedRead, ACancelAfterPartOfTheLineLeavesNoPassphrase) {
    EXPECT_EXIT(CancelAfterPartOfTheLine(), testing::ExitedWithCode(0), "");
}

TEST(InterruptedRead, AnotherSignalLeavesThePassphraseReadToGoOn) {
    EXPECT_EXIT(OtherSignalGoesOn(), testing::ExitedWithCode(0), "");
}

TEST(InterruptedRead, TheCoresFileReadsGoOnAfterAnInterruption) {
    EXPECT_EXIT(FileReadGoesOn(), testing::ExitedWithCode(0), "");
}

// What stands at the path is what counts: anything but a regular file is refused at once (a
// FIFO without a writer included), with a reason; a regular file is read as usual, in blocking
// mode.
TEST(RegularFile, AnythingButARegularFileIsRefusedAtOnce) {
    const TempDirectory folder;
    const std::string fifo = folder / "archive.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int reason;
    } cases[] = {
        {fifo, ENXIO}, {"/dev/null", ENXIO}, {folder.path(), EISDIR}, {folder / "missing", ENOENT}};
    for (const auto& refused : cases) {
        errno = 0;
        EXPECT_EQ(OpenRegularFileForReading(refused.path.c_str()), nullptr) << refused.path;
        EXPECT_EQ(errno, refused.reason) << refused.path;
    }
}

TEST(RegularFile, ARegularFileIsReadInBlockingMode) {
    const TempDirectory folder;
    const std::string path = folder / "archive.qra.exe";
    std::FILE* written = std::fopen(path.c_str(), "wb");
    ASSERT_NE(written, nullptr);
    std::fputs("archive bytes", written);
    std::fclose(written);
    std::FILE* file = OpenRegularFileForReading(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fcntl(fileno(file), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, 0);
    char bytes[14] = {};
    EXPECT_EQ(ReadFileBytes(file, bytes, 13), 13u);
    EXPECT_STREQ(bytes, "archive bytes");
    std::fclose(file);
}

}  // namespace
