/*
 * Drives one run of an archive by polling its visible dialogs and answering them by caption, then
 * judges the outcome by comparing snapshots of the whole case folder from before and after. A case
 * places a copy of a cached archive and passes it to RunAndCheck, which takes the first snapshot,
 * starts the program and lets a Driver fill a RunRecord until the program ends or the time limit
 * passes. The record decides whether the run counts as an extraction, and that choice selects the
 * tree the second snapshot must equal. Anything that must be part of the baseline, such as a
 * changed archive or extra files, has to be in place before RunAndCheck is called.
 */
#include "tests/e2e/fault_run.h"

#include <algorithm>
#include <iterator>

#include "base/archive_trailer.h"
#include "resources/resource_ids.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr DWORD DriveTimeoutMs = 40000;  // a whole run, within the case's 60 s
constexpr DWORD WindowGoneTimeoutMs = 5000;
// A Save-As dialog still open this long after OK did not take the name (a folder's name makes
// it open that folder instead).
constexpr DWORD NameNotTakenMs = 3000;

// A hidden window counts as gone too, so a dialog that is only hidden before it is destroyed does
// not hold up the wait.
bool Gone(HWND window) { return !IsWindow(window) || !IsWindowVisible(window); }

// Presses a button of a dialog and waits for the dialog to go; false if it stays.
bool PressAndWaitGone(HWND dialog, int button, DWORD timeoutMs = WindowGoneTimeoutMs) {
    PressButton(dialog, button);
    return WaitUntil([&] { return Gone(dialog); }, timeoutMs);
}

// Each search resumes after the value just inserted, so a value that contained its own token could
// not loop for ever. For an output folder "C:\case\out\", "<out>docs" becomes "C:\case\out\docs".
std::string Expand(std::string text, const std::string& dataFile, const std::string& output) {
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"<data>", dataFile},
                                       std::pair<std::string, std::string>{"<out>", output}}) {
        for (std::size_t at = text.find(token); at != std::string::npos;
             at = text.find(token, at + value.size())) {
            text.replace(at, token.size(), value);
        }
    }
    return text;
}

// Keeps the state of one run between polls. Each answer handles only what a dialog shows at that
// moment, and returning without acting means the dialog is looked at again on the next poll.
class Driver {
   public:
    Driver(RunningProgram& run, const std::string& outputFolder, ClashAnswer clash)
        : run_(run), outputFolder_(outputFolder), clash_(clash) {}

    RunRecord Drive() {
        const DWORD start = GetTickCount();
        while (!run_.HasEnded()) {
            // Unsigned subtraction gives the right elapsed time even when the tick count wraps to
            // 0 during the run.
            if (GetTickCount() - start > DriveTimeoutMs) {
                record_.stuck = run_.VisibleCaptions();
                break;
            }
            for (HWND dialog : run_.VisibleDialogs()) Answer(dialog);
            Sleep(10);
        }
        // A run that was given up gets no further time to exit, while one that ended by itself
        // gets the normal wait.
        record_.exitStatus = run_.WaitForExit(record_.stuck.empty() ? ExitTimeoutMs : 0);
        return record_;
    }

   private:
    void Answer(HWND dialog) {
        // The list was taken before the earlier dialogs in it were answered, and closing one may
        // have taken this one with it.
        if (Gone(dialog)) return;
        const std::string caption = WindowText(dialog);
        // The progress dialog needs no answer. It has to be sorted out here, because any caption
        // not recognised below is taken for a message box and would be recorded as one.
        if (caption == ProgressCaption) return;
        if (caption == PassphraseCaption) return AnswerPassphraseDialog(dialog);
        if (caption == SaveAsCaption) return AnswerSaveAs(dialog);
        // A message box: recorded once, then OK.
        if (caption == OverwriteCaption) {
            ++record_.overwritePrompts;
        } else {
            record_.messages.push_back({caption, MessageBoxText(dialog)});
        }
        // Waiting for the box to go keeps the next poll from finding it still open and recording
        // it a second time.
        PressAndWaitGone(dialog, IDOK);
    }

    void AnswerPassphraseDialog(HWND dialog) {
        // Cancel has been pressed already; a dialog that is slow to close must not be judged
        // again.
        if (passphraseLeft_) return;
        HWND prompt = GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT);
        if (!record_.passphraseAsked) {
            // The opening has finished once the prompt is drawn.
            if (IconLabelText(run_.process(), prompt) != EnterPrompt) return;
            // SendMessage returns only once the dialog's thread has handled the message, so the
            // code that drew the prompt has had its turn before the fields are filled in.
            SendMessageA(dialog, WM_NULL, 0, 0);
            record_.passphraseAsked = true;
            // Messages shown before the submission must not count as its result. With one recorded
            // by now, a count of 1 later means keep waiting, and 2 means that a message followed
            // OK.
            messagesBeforeSubmit_ = record_.messages.size();
            SetControlText(dialog, IDC_OUTPUT_DIRECTORY, outputFolder_);
            SubmitPassphrase(dialog, SamplePassphraseUnits);
            return;
        }
        // Still open after OK: the passphrase was refused, or a message came (the folder).
        const bool refused = IconLabelText(run_.process(), prompt) == WrongPrompt;
        // Neither a refusal nor a new message yet: the program may still be working on the
        // passphrase, so the dialog is left alone until the next poll.
        if (!refused && record_.messages.size() == messagesBeforeSubmit_) return;
        record_.wrongPassphrase = refused;
        passphraseLeft_ = true;
        PressAndWaitGone(dialog, IDCANCEL);
    }

    void AnswerSaveAs(HWND dialog) {
        // The same window met again after OK is not a second clash, so it is cancelled before
        // saveAsDialogs is counted up.
        if (dialog == keptNameIn_) {
            // OK did not close it: the name was not taken as a file's.
            record_.clashCancelled = true;
            PressAndWaitGone(dialog, IDCANCEL);
            return;
        }
        ++record_.saveAsDialogs;
        // Once the program has said that it cannot replace the file, keeping the name again would
        // only bring the same refusal. Cancelling here stops Save-As, overwrite prompt and refusal
        // from going round until the time limit.
        const bool refusedBefore = std::any_of(
            record_.messages.begin(), record_.messages.end(),
            [](const ShownMessage& message) { return message.caption == CannotReplaceCaption; });
        if (clash_ == ClashAnswer::Cancel || refusedBefore) {
            record_.clashCancelled = true;
            PressAndWaitGone(dialog, IDCANCEL);
            return;
        }
        // The dialog opens on the taken name; OK keeps it.
        WaitUntil([&] { return !TextOf(SaveDialogNameField(dialog)).empty(); });
        // A dialog that stays open is only remembered here; the next poll finds it in keptNameIn_
        // and cancels it.
        if (!PressAndWaitGone(dialog, IDOK, NameNotTakenMs)) keptNameIn_ = dialog;
    }

    RunningProgram& run_;
    const std::string outputFolder_;
    const ClashAnswer clash_;
    RunRecord record_;
    bool passphraseLeft_ = false;
    std::size_t messagesBeforeSubmit_ = 0;
    HWND keptNameIn_ = nullptr;
};

std::string JoinMessages(const std::vector<ShownMessage>& messages) {
    std::string joined;
    for (const ShownMessage& message : messages) {
        joined += " ['" + message.caption + "': '" + message.text + "']";
    }
    return joined.empty() ? " none" : joined;
}

// Everything the archive holds, put in place below `outputRelative` ("out/").
TreeSnapshot WithTreeIn(TreeSnapshot snapshot, const std::string& outputRelative,
                        const TreeSnapshot& tree) {
    // Assignment lets an archive entry take the place of one already at that path, which is what
    // an agreed overwrite should leave. "payload/top.txt" goes in as "out/payload/top.txt". The
    // snapshot is a copy, so the caller's baseline stays as it was.
    for (const auto& [path, entry] : tree) snapshot[outputRelative + path] = entry;
    return snapshot;
}

// Files below folder that carry the read-only attribute, which a snapshot does not show.
std::vector<std::string> ReadOnlyFilesIn(const std::string& folder) {
    std::vector<std::string> readOnly;
    for (const std::string& entry : ListTree(folder)) {
        // Folders are listed with a trailing slash and are left out. The entries returned keep
        // their forward slashes, so they can be compared with snapshot paths; only the path for
        // the Windows call is converted.
        if (entry.back() == '/') continue;
        std::string path = folder + entry;
        std::replace(path.begin(), path.end(), '/', '\\');
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a file that could
        // not be queried would pass for read-only.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            readOnly.push_back(entry);
        }
    }
    return readOnly;
}

uint64_t LittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    // Goes from the last byte, the most significant, to the first: the bytes 34 12 give 0x12, then
    // 0x1234. A count above 8 would not fit the result.
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

std::string Describe(const RunRecord& record) {
    std::string text = "exit status " + std::to_string(record.exitStatus) +
                       (record.passphraseAsked ? ", passphrase asked" : ", passphrase not asked");
    if (record.wrongPassphrase) text += ", passphrase refused";
    if (record.saveAsDialogs > 0) text += ", Save-As " + std::to_string(record.saveAsDialogs);
    if (record.overwritePrompts > 0) {
        text += ", overwrite prompts " + std::to_string(record.overwritePrompts);
    }
    if (record.clashCancelled) text += ", clash cancelled";
    text += ", messages:" + JoinMessages(record.messages);
    if (!record.stuck.empty()) text += ", STUCK with " + record.stuck;
    return text;
}

RunRecord DriveToTheEnd(RunningProgram& run, const std::string& outputFolder, ClashAnswer clash) {
    return Driver(run, outputFolder, clash).Drive();
}

// A file too short to hold a trailer gives a region with only its size set and the rest 0.
// Otherwise offset and length are read from the trailer, while dataEnd follows from the file size,
// so it does not depend on the stated length.
DataRegion RegionOf(const std::vector<uint8_t>& file) {
    DataRegion region = {};
    region.size = file.size();
    if (file.size() < TrailerSize) return region;
    const uint8_t* trailer = file.data() + file.size() - TrailerSize;
    region.dataOffset =
        static_cast<std::size_t>(LittleEndian(trailer + TrailerDataOffsetOffset, 4));
    region.dataLength = LittleEndian(trailer + TrailerDataLengthOffset, 8);
    region.dataEnd = file.size() - TrailerSize;
    return region;
}

void FaultRunTest::SetUp() {
    EndToEndTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so it has to be checked here
    // before files are written to a folder that may not exist.
    if (HasFatalFailure()) return;
    MakeFolders(At("out"));
    // The two files are there to be noticed: the snapshots cover the whole case folder, so a run
    // that touches the user's file or writes outside the output folder shows up as a difference.
    WriteText(At("out\\mine.txt"), "the user's own file\r\n");
    WriteText(At("beside.txt"), "beside the output folder\r\n");
}

// Builds the archive in the folder of whichever case asks first and keeps its bytes in a static,
// so the reference stays valid for later cases. An empty executable marks a layout not made yet,
// so a failed attempt is tried again by the next caller.
const FaultRunTest::Pristine& FaultRunTest::PristineArchive(Layout layout) {
    static Pristine made[2];
    Pristine& pristine = made[layout == Layout::Decoder ? 1 : 0];
    if (!pristine.executable.empty()) return pristine;

    const std::string source = At("make\\source\\payload\\");
    MakeFolders(source + "docs");
    MakeFolders(source + "empty folder");
    MakeFolders(source + "data\\deep");
    WriteText(source + "docs\\readme.txt",
              "The figures of the third quarter.\r\nOpen them with any viewer.\r\n");
    WriteBytes(source + "docs\\empty.txt", {});
    WriteBytes(source + "data\\noise.bin", NoiseBytes(11, 24000));
    WriteBytes(source + "data\\deep\\leaf.bin", NoiseBytes(12, 6000));
    WriteText(source + "top.txt", "top of the tree\r\n");
    ArchivePlan plan;
    plan.stub = Program();
    plan.outputStem = At("make\\sample");
    plan.layout = layout;
    plan.paths = {At("make\\source\\payload")};
    const ArchiveFiles files = CreateArchive(plan);
    if (!files.executable.empty()) {
        pristine.executable = ReadFileBytes(files.executable);
        if (!files.dataFile.empty()) pristine.dataFile = ReadFileBytes(files.dataFile);
        // Taken from the parent of "payload", so the paths begin with "payload/" as they will
        // below the output folder.
        pristine.tree = SnapshotTree(At("make\\source"));
    }
    // The build folder must go, whether or not the archive was made, so that the case folder holds
    // only what the case itself put there.
    RemoveTree(At("make"));
    return pristine;
}

// Writes fresh copies, so a case can alter its files without touching the cached bytes. An empty
// dataFile in the result means a self-contained archive; DataFileOf and RunAndCheck tell the
// layouts apart by it.
ArchiveFiles FaultRunTest::PlaceArchive(Layout layout) {
    const Pristine& pristine = PristineArchive(layout);
    // ASSERT macros can be used only in functions returning void, so a failure is noted here and
    // the function goes on.
    EXPECT_FALSE(pristine.executable.empty()) << "the archive could not be made";
    MakeFolders(At("bin"));
    ArchiveFiles files;
    if (layout == Layout::Decoder) {
        files = {At("bin\\sample.decoder.qra.exe"), At("bin\\sample.qra.exe")};
        WriteBytes(files.dataFile, pristine.dataFile);
    } else {
        files = {At("bin\\sample.qra.exe"), ""};
    }
    WriteBytes(files.executable, pristine.executable);
    return files;
}

// The reference points into the argument, so the ArchiveFiles must outlive its use.
const std::string& FaultRunTest::DataFileOf(const ArchiveFiles& archive) {
    return archive.dataFile.empty() ? archive.executable : archive.dataFile;
}

void FaultRunTest::RunAndCheck(const ArchiveFiles& archive, const std::string& output,
                               const Expected& expected, ClashAnswer clash) {
    // The output has to lie inside the case folder: the prefix is cut off below to get the
    // snapshot path, and a folder elsewhere would not be covered by the snapshots. With the case
    // folder "C:\case\", the output "C:\case\out" becomes "out/".
    ASSERT_EQ(output.compare(0, folder().size(), folder()), 0) << output;
    std::string outputRelative = WithBackslash(output).substr(folder().size());
    std::replace(outputRelative.begin(), outputRelative.end(), '\\', '/');
    const Layout layout = archive.dataFile.empty() ? Layout::SelfContained : Layout::Decoder;
    const TreeSnapshot before = SnapshotTree(folder());
    const std::vector<std::string> readOnlyBefore = ReadOnlyFilesIn(folder());

    RunningProgram run(archive.executable);
    ASSERT_TRUE(run.started()) << archive.executable;
    const RunRecord record = DriveToTheEnd(run, output, clash);
    const TreeSnapshot after = SnapshotTree(folder());
    const std::string what = Describe(record);

    // Judged only from what the driver met. A Save-As dialog or an overwrite prompt does not rule
    // out an extraction; the checks below decide whether it was expected.
    const bool extracted = record.messages.empty() && !record.wrongPassphrase &&
                           !record.clashCancelled && record.stuck.empty();
    // Never a hang, and a status that tells a whole extraction from anything else.
    EXPECT_EQ(record.stuck, "") << what;
    EXPECT_EQ(record.exitStatus, extracted ? SuccessExitStatus : FailureExitStatus) << what;
    if (extracted) {
        if (record.saveAsDialogs == 0) {
            EXPECT_TRUE(expected.ending == Ending::Extracted ||
                        expected.ending == Ending::ExtractedOrMessage)
                << "extracted although a message was expected; " << what;
        } else {
            EXPECT_TRUE(expected.ending == Ending::Overwritten && record.overwritePrompts > 0)
                << "a file of the user's was replaced; " << what;
        }
        const TreeSnapshot& archiveTree = PristineArchive(layout).tree;
        // Comparing the whole case folder catches missing files as well as leftovers, and any
        // change to the user's other files or to the archive itself.
        EXPECT_EQ(DescribeDifference(WithTreeIn(before, outputRelative, archiveTree), after), "")
            << "not exactly the archive's tree";
        // The files the archive replaced are its own now.
        const auto replacedByTheArchive = [&](const std::string& path) {
            // The prefix test comes first, so substr is never asked to start past the end of a
            // shorter path. "out/payload/top.txt" is looked up as "payload/top.txt" and found;
            // "out/mine.txt" is looked up as "mine.txt" and is not.
            return path.compare(0, outputRelative.size(), outputRelative) == 0 &&
                   archiveTree.count(path.substr(outputRelative.size())) != 0;
        };
        std::vector<std::string> readOnly;
        std::copy_if(readOnlyBefore.begin(), readOnlyBefore.end(), std::back_inserter(readOnly),
                     [&](const std::string& path) { return !replacedByTheArchive(path); });
        // Replaced files are expected to have lost the attribute and all others to have kept it.
        // Both lists come from ListTree, and the comparison depends on their order as well.
        EXPECT_EQ(ReadOnlyFilesIn(folder()), readOnly) << "read-only files; " << what;
        return;
    }
    // A message, a refusal or a cancel: everything as it was.
    EXPECT_EQ(DescribeDifference(before, after), "") << "changed by a run that failed; " << what;
    EXPECT_EQ(ReadOnlyFilesIn(folder()), readOnlyBefore) << "read-only files; " << what;
    const std::string caption =
        Expand(expected.caption, DataFileOf(archive), WithBackslash(output));
    const std::string text = Expand(expected.text, DataFileOf(archive), WithBackslash(output));
    // An empty caption or text accepts anything in its place, and otherText is compared without
    // regard to the caption.
    const auto matches = [&](const ShownMessage& message) {
        return ((caption.empty() || message.caption == caption) &&
                (text.empty() || message.text == text)) ||
               (!expected.otherText.empty() && message.text == expected.otherText);
    };
    // Only runs that did not extract get this far, which is why ExtractedOrMessage can share the
    // check for Message.
    switch (expected.ending) {
        case Ending::Extracted:
        case Ending::Overwritten:
            ADD_FAILURE() << "the tree should have been extracted; " << what;
            break;
        case Ending::Message:
        case Ending::ExtractedOrMessage:
            EXPECT_TRUE(record.messages.size() == 1 && matches(record.messages[0]) &&
                        !record.wrongPassphrase && !record.clashCancelled)
                << "expected one message '" << caption << "': '" << text << "'; " << what;
            break;
        case Ending::WrongPassphrase:
            EXPECT_TRUE(record.wrongPassphrase && record.messages.empty()) << what;
            break;
        case Ending::ClashCancelled:
            EXPECT_TRUE(record.clashCancelled && !record.wrongPassphrase) << what;
            // The whole && expression is the condition: with neither caption nor text expected, no
            // message at all may have been shown; otherwise there must be exactly one, and it must
            // match.
            EXPECT_TRUE(caption.empty() && text.empty()
                            ? record.messages.empty()
                            : record.messages.size() == 1 && matches(record.messages[0]))
                << "expected the message '" << caption << "': '" << text << "'; " << what;
            break;
    }
}
