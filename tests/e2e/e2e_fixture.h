#pragma once

// What every end-to-end case needs: the program under test, a folder of its own, real trees
// to pack, archives made by `qra create`, and comparisons of what ends up on disk.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

constexpr char PassphraseCaption[] = "ZEM Self Decrypting Archive - Enter Passphrase";
constexpr char ProgressCaption[] = "Decoding Self Decrypting Archive...";
constexpr char SaveAsCaption[] = "Please select another filename";
constexpr char EnterPrompt[] = "Archive is ZEM secured.  Enter the passphrase:";
constexpr char WrongPrompt[] = "Wrong passphrase. Please try again:";
constexpr DWORD ProgramExitStatus = 1;

// The UTF-8 passphrase of the sample archives and the same text as the field receives it.
extern const char SamplePassphrase[];
extern const char16_t SamplePassphraseUnits[];

// The folder of the executables under test (ZEMQRA_PROGRAM_DIR; a Unix path is taken as
// Wine sees it), ending with a backslash; empty when the variable is not set.
std::string ProgramFolder();

enum class Layout { SelfContained, Decoder };

struct ArchiveFiles {
    std::string executable;  // what the user runs
    std::string dataFile;    // the decoder's data file; empty for a self-contained archive
};

struct ArchiveSpec {
    std::string stub;        // the program that opens the archive
    std::string outputStem;  // folder and name: NAME.qra.exe or NAME.decoder.qra.exe
    Layout layout = Layout::SelfContained;
    std::vector<std::string> paths;  // packed each under its own name, in this order
    std::string passphrase = SamplePassphrase;
    int level = 9;
};

// Runs `qra create` on spec; fails the case (and returns empty paths) when it cannot.
ArchiveFiles CreateArchive(const ArchiveSpec& spec);

// Bytes of the archive data at `fraction` (0 to 1) of its encrypted length, inverted: what
// follows that point no longer decrypts as it was written.
void DamageArchiveData(const std::string& archiveFile, double fraction);

// Deterministic bytes that do not compress.
std::vector<uint8_t> NoiseBytes(uint32_t seed, std::size_t count);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
void MakeFolders(const std::string& path);  // and every missing parent

// Everything below folder as sorted relative paths, '/' between levels and after folders;
// the names in `skip` (first level only) are left out.
std::vector<std::string> ListTree(const std::string& folder,
                                  const std::vector<std::string>& skip = {});

// Same listing and, file by file, the same bytes.
testing::AssertionResult SameTree(const std::string& expected, const std::string& actual);

// A tree of real files under root\NAME: the system's own libraries, the program, the
// machine's licence texts when it has them, text, noise, an empty file and an empty folder,
// several levels deep. Returns root\NAME.
std::string MakeSampleTree(const std::string& root, const std::string& name = "payload");

// A case folder of its own, made fresh below the system drive's zemqra-e2e folder (no hidden
// folder on the way, so the folder browser reaches it) and removed after a case that passed.
class EndToEndTest : public testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // The case folder, ending with a backslash, and paths inside it.
    const std::string& folder() const { return folder_; }
    std::string At(const std::string& relative) const;

    std::string Program(const char* name = "ZEMqra.exe") const { return ProgramFolder() + name; }

    // The sample tree under At("source") and an archive of it in At(place), made for stub.
    std::string sampleTree;
    ArchiveFiles MakeSampleArchive(const std::string& place, Layout layout,
                                   const char* stub = "ZEMqra.exe");

   private:
    std::string folder_;
};

// Waits for the passphrase dialog and for its opening to have finished (the prompt drawn).
HWND WaitForPassphraseDialog(const ProgramRun& run);
// Types the passphrase into the secure field and presses OK.
void SubmitPassphrase(HWND dialog, const std::u16string& passphrase);
// Waits for a message box with this caption, checks its message, and presses OK.
testing::AssertionResult AnswerMessageBox(const ProgramRun& run, const std::string& caption,
                                          const std::string& message);
