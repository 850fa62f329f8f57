#pragma once

// Faults met by the real program: one driver that answers whatever the program shows until it
// exits, and one check of the outcome. Every run must leave exactly the archive's tree, or show
// a clear message (or refuse the passphrase, or be cancelled by the user) and leave the case
// folder, the output folder and the archive's folder with it, byte for byte as before.

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/block_decryption.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/tree_snapshot.h"

constexpr char NotValidCaption[] = "ZEM Error";
constexpr char NotValidText[] = "This is not a valid ZEM QRA file!";
constexpr char DecodingErrorText[] = "Error decoding file";
constexpr char CannotReplaceCaption[] = "Could not write to file!";
constexpr char OverLengthText[] =
    "Filename exceeds maximum length.\nTry decrypting to the root of a volume.";

// How the driver answers the Save-As dialog of a name clash.
enum class ClashAnswer {
    Cancel,       // cancels the run
    KeepTheName,  // keeps the name and agrees to overwrite; once that is refused, cancels
};

struct ShownMessage {
    std::string caption;
    std::string text;
};

// What the driver met in one run, from the start to the exit.
struct RunRecord {
    bool passphraseAsked = false;
    bool wrongPassphrase = false;        // refused in the dialog; the driver cancelled the dialog
    int saveAsDialogs = 0;               // name clashes asked about
    int overwritePrompts = 0;            // "File exists. Overwrite it?", answered with OK
    bool clashCancelled = false;         // the driver cancelled a Save-As dialog
    std::vector<ShownMessage> messages;  // every other message box, answered with OK
    DWORD exitStatus = NotRunning;
    std::string stuck;  // what was on screen when the run had to be given up; empty if it ended
};

std::string Describe(const RunRecord& record);

// Types the passphrase and the output folder into the passphrase dialog and answers every
// dialog and message box that follows, until the program exits or a time limit passes (then
// the program is killed and `stuck` says what was showing).
RunRecord DriveToTheEnd(RunningProgram& run, const std::string& outputFolder,
                        ClashAnswer clash = ClashAnswer::Cancel);

enum class Ending {
    Extracted,           // exactly the archive's tree, nothing asked or shown
    Message,             // one message box: caption and text as given, or any when empty
    WrongPassphrase,     // the dialog refused the passphrase
    ClashCancelled,      // the Save-As dialog of a clash, cancelled; the message given, if any
    Overwritten,         // a clash, overwrite agreed: the archive's tree, the user's file replaced
    ExtractedOrMessage,  // a fault that may be harmless: Extracted or Message
};

// An expected outcome. In caption and text, "<data>" stands for the file that holds the
// archive data and "<out>" for the output folder (with its backslash).
struct Expected {
    Ending ending;
    std::string caption;
    std::string text;
    // Also accepted, under any caption, when set: a second message the same fault may show,
    // depending on the bytes it turns into.
    std::string otherText = "";
};

// The archive of every fault case: a small tree of real files (some 60 blocks of data) under
// "payload", made once per layout and copied into each case's bin folder. The case folder also
// holds the output folder "out" with a file of the user's, and a file beside both.
class FaultRunTest : public EndToEndTest {
   protected:
    void SetUp() override;

    // The archive's files, written to At("bin").
    ArchiveFiles PlaceArchive(Layout layout);
    // The file that holds the archive data: the data file of a decoder, else the executable.
    static const std::string& DataFileOf(const ArchiveFiles& archive);

    // Runs the archive with the driver, output into `output` (a folder inside the case
    // folder), and checks the outcome against the case folder as it is just before the run.
    void RunAndCheck(const ArchiveFiles& archive, const std::string& output,
                     const Expected& expected, ClashAnswer clash = ClashAnswer::Cancel);

   private:
    // Bytes of the archive's files as the writer made them, and the tree it holds.
    struct Pristine {
        std::vector<uint8_t> executable;
        std::vector<uint8_t> dataFile;  // empty for a self-contained archive
        TreeSnapshot tree;              // "payload/..."
    };
    const Pristine& PristineArchive(Layout layout);
};

// Where the data and the trailer lie in the file that holds the archive data.
struct DataRegion {
    std::size_t dataOffset;  // first encrypted block
    uint64_t dataLength;     // bytes of the zlib stream
    std::size_t dataEnd;     // end of the last block: the trailer starts here
    std::size_t size;        // the whole file
    std::size_t blocks() const { return (dataEnd - dataOffset) / BlockSize; }
};
DataRegion RegionOf(const std::vector<uint8_t>& file);
