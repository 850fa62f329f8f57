#pragma once

// What every end-to-end case needs: the program under test, a folder of its own, and the
// steps of the passphrase dialog and of message boxes.

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/archive_maker.h"
#include "tests/e2e/disk_tree.h"
#include "tests/e2e/running_program.h"

constexpr char PassphraseCaption[] = "ZEM Self Decrypting Archive - Enter Passphrase";
constexpr char ProgressCaption[] = "Decoding Self Decrypting Archive...";
constexpr char SaveAsCaption[] = "Please select another filename";
constexpr char OverwriteCaption[] = "File exists. Overwrite it?";
constexpr char EnterPrompt[] = "Archive is ZEM secured.  Enter the passphrase:";
constexpr char WrongPrompt[] = "Wrong passphrase. Please try again:";
// The program's exit status: 0 after a run that extracted everything, 1 after Cancel, a wrong
// archive or any failure.
constexpr DWORD SuccessExitStatus = 0;
constexpr DWORD FailureExitStatus = 1;

// The folder of the executables under test (ZEMQRA_PROGRAM_DIR; a Unix path is taken as
// Wine sees it), ending with a backslash; empty when the variable is not set.
std::string ProgramFolder();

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
// Template 104, shown on Windows 95, has the caption "Dialog".
HWND WaitForPassphraseDialog(const RunningProgram& run, const char* caption = PassphraseCaption);
// Types the passphrase into the secure field and presses OK.
void SubmitPassphrase(HWND dialog, const std::u16string& passphrase);

// Waits for the passphrase dialog, names `folder` as the output folder and submits the sample
// passphrase.
testing::AssertionResult StartInto(const RunningProgram& run, const std::string& folder);
// Waits for a message box with this caption, checks its message, and presses OK.
testing::AssertionResult AnswerMessageBox(const RunningProgram& run, const std::string& caption,
                                          const std::string& message);
