/*
 * Hand-built directory and file records are fed to the extraction pipeline, and the tests compare
 * the returned status, the events the handler received, the tree on disk and the list of created
 * items. Most tests call Extract from the fixture, while two drive a ManualPipeline directly so
 * they can look at its fields or vary how bytes arrive. The fixture's output folder, handler and
 * created list outlive a single Extract, so a test that runs several clears the events and, where
 * a leftover would disturb the next pass, rolls the created items back. Disk behaviour is varied
 * by passing another FileSystem table, either a patched copy of the platform's or FailingDisk with
 * a fault plan. Groups of hostile, converted, device and oddly ended names run as parameterized
 * tests over the same fixture.
 */
#include "core/payload_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/core/extraction_harness.h"
#include "tests/support/failing_disk.h"
#include "tests/support/injection_guard.h"
#include "tools/qra/text_encoding.h"

namespace {

class WriterTest : public ExtractionTest {};

TEST_F(WriterTest, DirectoryThenFileInsideIt) {
    // The directory record has to come first, because the writer does not make a missing parent by
    // itself.
    const Bytes payload =
        Join({DirectoryRecord("docs"), FileRecord("docs\\a.txt", ToBytes("hello"))});
    ASSERT_EQ(Extract(payload), StatusOk);
    EXPECT_EQ(ReadFileBytes(Out("docs/a.txt")), ToBytes("hello"));
    // The created list runs newest first, so walking it from the head meets a file before the
    // folder that holds it. The paths are the output folder joined to the name as stored,
    // backslash included.
    EXPECT_EQ(CreatedPaths(), (std::vector<std::string>{output + "docs\\a.txt", output + "docs"}));
    EXPECT_EQ(handler.PathsOfKind(EventItem),
              (std::vector<std::string>{output + "docs", output + "docs\\a.txt"}));
    // A collision event goes out for a file even when nothing stands at its path, and a directory
    // gets none.
    EXPECT_EQ(handler.PathsOfKind(EventCollision),
              (std::vector<std::string>{output + "docs\\a.txt"}));
    EXPECT_TRUE(handler.OfKind(EventError).empty());
}

TEST_F(WriterTest, SlashSeparatesLevelsToo) {
    ASSERT_EQ(Extract(Join({DirectoryRecord("d"), FileRecord("d/x", ToBytes("1"))})), StatusOk);
    EXPECT_EQ(ReadFileBytes(Out("d/x")), ToBytes("1"));
}

// A file of size zero has no content byte that could trigger its completion, so it must be created
// and closed as soon as its header is complete. Otherwise the header of "next" would be taken for
// content or lost.
TEST_F(WriterTest, EmptyFileLeavesTheWriterReadyForTheNextRecord) {
    const Bytes payload = Join({FileRecord("empty", {}), FileRecord("next", ToBytes("abc")),
                                FileRecord("last-empty", {})});
    ASSERT_EQ(Extract(payload), StatusOk);
    EXPECT_TRUE(PathExists(Out("empty")));
    EXPECT_TRUE(ReadFileBytes(Out("empty")).empty());
    EXPECT_EQ(ReadFileBytes(Out("next")), ToBytes("abc"));
    // Nothing follows this record in the stream, so finishing an empty file cannot wait for the
    // next header either.
    EXPECT_TRUE(PathExists(Out("last-empty")));
    EXPECT_EQ(CreatedPaths().size(), 3u);
}

TEST_F(WriterTest, PathOf259CharactersIsWrittenAnd260IsRefused) {
    // The subtractions below are unsigned and would wrap for a long output path. The bound also
    // leaves more than 100 characters for the name.
    ASSERT_LT(output.size(), 259u - 100);
    // The limit applies to the whole path, not to the name. With an output path of 40 characters
    // this name has 219 and the path 259, while the later one has 220 and reaches 260.
    const std::string fits(259 - output.size(), 'n');
    ASSERT_EQ(Extract(FileRecord(fits, ToBytes("x"))), StatusOk);
    EXPECT_EQ(ReadFileBytes(output + fits), ToBytes("x"));
    // The list has to be empty before the second run, because the last check expects that the
    // refused name adds nothing to it.
    DropCreatedItems(&created);

    const std::string tooLong(260 - output.size(), 'm');
    handler.events.clear();
    EXPECT_EQ(Extract(FileRecord(tooLong, ToBytes("x"))), ErrorBufferTooSmall);
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorBufferTooSmall);
    EXPECT_EQ(error.path, tooLong);   // the bare record name
    EXPECT_EQ(error.nameUnended, 0);  // a name that ends is no damage
    // The length is checked before the item is announced, so the handler never hears of an item
    // that could not be named in full.
    EXPECT_TRUE(handler.OfKind(EventItem).empty());
    EXPECT_EQ(CreatedPaths(), std::vector<std::string>{});
}

TEST_F(WriterTest, NameThatDoesNotEndWithinItsFieldIsRefusedWithoutOverrunningIt) {
    const ArchiveTrailer noTrailer{};
    // Driving the pipeline by hand keeps it alive after the failure, so its name buffer and
    // counters can be inspected.
    ManualPipeline writer("", noTrailer, nullptr, &handler, output);
    ExtractionPipeline& pipeline = writer.pipeline;
    // After a whole record: the damage is named by where its own record begins.
    const Bytes before = FileRecord("a", ToBytes("abc"));
    const Bytes header = Join({before, RecordHeader(std::string(400, 'q'), 5)});
    // The loop stops one byte short of the header's end, so the refusal must come from the name
    // filling its field and not from the header being complete.
    for (std::size_t i = 0; i + 1 < header.size(); ++i) WritePayloadByte(header[i], &pipeline);

    EXPECT_EQ(pipeline.status, ErrorBufferTooSmall);
    EXPECT_EQ(pipeline.recordSize, 5u);  // the field after the name is untouched
    // The buffer stays a proper C string after the refusal, which is what lets the error event
    // carry the name cut to NameFieldSize - 1 characters.
    EXPECT_EQ(pipeline.name[NameFieldSize - 1], '\0');
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorBufferTooSmall);
    EXPECT_EQ(error.path, std::string(NameFieldSize - 1, 'q'));
    EXPECT_EQ(error.nameUnended, 1);
    // The offset counts payload bytes from the start of the stream, content included, so it equals
    // the full length of the record before.
    EXPECT_EQ(error.recordOffset, before.size());
    // The count stands at the size field plus NameFieldSize - 1 name bytes, which leaves the last
    // slot of the name for its null.
    EXPECT_EQ(pipeline.headerCount, SizeFieldBytes + NameFieldSize - 1);
}

TEST_F(WriterTest, MissingParentDirectoryFailsWithThePathTried) {
    // No directory record for "nowhere" precedes the file, and the writer reports the failed
    // create instead of making the folder.
    EXPECT_EQ(Extract(FileRecord("nowhere\\a.txt", ToBytes("abc"))), ErrorCannotCreateFile);
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorCannotCreateFile);
    EXPECT_EQ(error.path, output + "nowhere\\a.txt");
    EXPECT_TRUE(CreatedPaths().empty());
}

TEST_F(WriterTest, DirectoryThatExistedBeforeIsNotRecordedButWhatGoesInItIs) {
    // The folder is made by the test, standing for one the user already had. Listing it among the
    // created items would make a rollback delete something the run did not make.
    MakeDirectory(Out("mine"));
    const Bytes payload = Join({DirectoryRecord("mine"), FileRecord("mine\\new.txt", ToBytes("n")),
                                DirectoryRecord("theirs")});
    ASSERT_EQ(Extract(payload), StatusOk);
    EXPECT_EQ(CreatedPaths(),
              (std::vector<std::string>{output + "theirs", output + "mine\\new.txt"}));

    // Rollback takes away "theirs" and the new file but has to leave "mine", which is not on the
    // list.
    RollBackCreatedItems(&created);
    EXPECT_EQ(ListTree(output), std::vector<std::string>{"mine/"});  // still the user's, empty
}

// Gives the same false for a folder that exists and for one that is missing, so the writer cannot
// tell the cases apart from this call and has to find out whether the folder is there.
bool NeverCreated(const FileSystem*, const char*) { return false; }

TEST_F(WriterTest, DirectoryThatCannotBeMadeAndIsNotThereFailsTheRun) {
    // A copy of the platform's table with one entry replaced, so every other call still reaches
    // the real disk.
    FileSystem noNewFolders = PlatformFileSystem;
    noNewFolders.createDirectory = NeverCreated;
    MakeDirectory(Out("there"));
    // An existing one is fine; a missing one would leave the archive's empty folder out.
    EXPECT_EQ(Extract(Join({DirectoryRecord("there"), DirectoryRecord("empty")}), &noNewFolders),
              ErrorCannotCreateFile);
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorCannotCreateFile);
    EXPECT_EQ(error.path, Out("empty"));
}

TEST_F(WriterTest, FileGoesWhereTheCollisionAnswerSays) {
    WriteFileBytes(Out("report.txt"), ToBytes("the user's own"));
    // The answer changes where the file is created, but the item event has already gone out with
    // the proposed path and keeps it.
    handler.choosePath = [](const std::string& proposed) { return proposed + ".new"; };
    ASSERT_EQ(Extract(FileRecord("report.txt", ToBytes("from the archive"))), StatusOk);

    EXPECT_EQ(handler.PathsOfKind(EventCollision), std::vector<std::string>{Out("report.txt")});
    EXPECT_EQ(handler.PathsOfKind(EventItem), std::vector<std::string>{Out("report.txt")});
    EXPECT_EQ(ReadFileBytes(Out("report.txt")), ToBytes("the user's own"));
    EXPECT_EQ(ReadFileBytes(Out("report.txt.new")), ToBytes("from the archive"));
    // The list holds the path the handler chose. With the proposed path there, a rollback would
    // delete the user's own report.txt.
    EXPECT_EQ(CreatedPaths(), std::vector<std::string>{Out("report.txt.new")});
}

// A handler has no list of its own: the collision carries the run's list and disk, and a file
// of the user's moved aside with them is put back by a failed run and deleted after a good one.
TEST_F(WriterTest, CollisionCarriesWhatMovesTheUsersFileAside) {
    for (const bool runFails : {false, true}) {
        // Written anew on each pass, because the successful first pass leaves the archive's
        // content under this name.
        WriteFileBytes(Out("report.txt"), ToBytes("the user's own"));
        handler.events.clear();
        int collisions = 0;
        handler.answer = [&](const StatusEvent& event) -> Status {
            if (event.kind != EventCollision) return StatusOk;
            ++collisions;
            // The handler must get the very list and disk of this run, since what it moves aside
            // is settled together with the files the run creates.
            EXPECT_EQ(event.collision.createdItems, &created);
            EXPECT_EQ(event.collision.fileSystem, &FailingDisk);
            // In the failing pass "cut" also raises a collision but has no file at its path, so
            // there is nothing to move and the run simply goes on.
            if (!PathExists(event.collision.proposedPath)) return StatusOk;
            return MoveAsideExistingFile(event.collision.createdItems, event.collision.proposedPath,
                                         event.collision.fileSystem);
        };
        Bytes payload = FileRecord("report.txt", ToBytes("from the archive"));
        // The extra header promises 9 bytes and none follow, so the run fails only after
        // report.txt has been replaced.
        if (runFails) payload = Join({payload, RecordHeader("cut", 9)});
        const Status status = Extract(payload, &FailingDisk);
        ASSERT_EQ(status, runFails ? ErrorDamagedArchive : StatusOk);
        EXPECT_EQ(collisions, runFails ? 2 : 1) << runFails;  // "cut" is the second
        // At this point both passes look alike. A failed run leaves its files in place, and the
        // settling step below is what undoes them.
        EXPECT_EQ(ReadFileBytes(Out("report.txt")), ToBytes("from the archive")) << runFails;

        // The status decides the direction: a failure removes the new files and puts the old one
        // back, a success deletes the old one that was moved aside.
        SettleCreatedItems(status, &created, &FailingDisk);
        EXPECT_EQ(ReadFileBytes(Out("report.txt")),
                  ToBytes(runFails ? "the user's own" : "from the archive"))
            << runFails;
        // One entry in both cases means that neither the moved file nor the unfinished "cut" stays
        // behind.
        EXPECT_EQ(ListTree(output), std::vector<std::string>{"report.txt"}) << runFails;
        EXPECT_EQ(created.head, nullptr);
    }
}

TEST_F(WriterTest, ChosenPathThatCannotBeCreatedIsTheErrorSubject) {
    // The chosen path lies in a folder that does not exist, so the create fails there and not at
    // the proposed a.txt. The error has to name the path that was really tried.
    handler.choosePath = [this](const std::string&) { return Out("missing/elsewhere.txt"); };
    EXPECT_EQ(Extract(FileRecord("a.txt", ToBytes("abc"))), ErrorCannotCreateFile);
    EXPECT_EQ(handler.OnlyError().path, Out("missing/elsewhere.txt"));
}

TEST_F(WriterTest, NonZeroAnswersStopBeforeAnythingIsCreated) {
    // Both events come before the file is created, so refusing at either one leaves the disk and
    // the list untouched.
    for (int32_t refusedKind : {EventItem, EventCollision}) {
        handler.events.clear();
        handler.answer = [refusedKind](const StatusEvent& event) {
            return event.kind == refusedKind ? ErrorUserAbort : 0;
        };
        EXPECT_EQ(Extract(Join({FileRecord("a.txt", ToBytes("abc")), DirectoryRecord("d")})),
                  ErrorUserAbort);
        // The handler stopped the run itself, so the abort is returned as the status and not
        // reported back to it as an error.
        EXPECT_TRUE(handler.OfKind(EventError).empty());
        EXPECT_TRUE(CreatedPaths().empty());
        EXPECT_TRUE(ListTree(output).empty());
    }
}

TEST_F(WriterTest, ItemsPassedOverAreNotMadeAndTheirContentIsDropped) {
    // Passed over at its announcement or at its collision; content longer than one of the
    // pipeline's chunks shows that every byte of it is consumed, not just the first run.
    Bytes big(200000);
    // The fixed seed gives the same content on every run. If a skipped file were consumed a byte
    // short or long, the next header would be read from the wrong place and the later files would
    // not come out right.
    std::mt19937 random(7);
    for (uint8_t& byte : big) byte = static_cast<uint8_t>(random());
    const Bytes payload =
        Join({DirectoryRecord("skipped"), FileRecord("skipped\\inner.bin", big),
              FileRecord("kept.txt", ToBytes("one")), FileRecord("at-collision.bin", big),
              FileRecord("empty-skipped", {}), DirectoryRecord("made"),
              FileRecord("made\\last.txt", ToBytes("last"))});
    handler.answer = [this](const StatusEvent& event) -> Status {
        // The kind decides which member of the event is read. Other kinds give an empty path,
        // which matches none of the conditions below.
        const std::string path = event.kind == EventItem        ? event.item.path
                                 : event.kind == EventCollision ? event.collision.proposedPath
                                                                : "";
        // Skipping a folder does not skip what is in it. The inner file is announced too, and the
        // handler turns it down here by the same path prefix.
        if (event.kind == EventItem &&
            (path.rfind(Out("skipped"), 0) == 0 || path == Out("empty-skipped"))) {
            return AnswerSkipItem;
        }
        if (event.kind == EventCollision && path == Out("at-collision.bin")) return AnswerSkipItem;
        return 0;
    };
    ASSERT_EQ(Extract(payload), StatusOk);
    EXPECT_EQ(ListTree(output), (std::vector<std::string>{"kept.txt", "made/", "made/last.txt"}));
    EXPECT_EQ(ReadFileBytes(Out("kept.txt")), ToBytes("one"));
    EXPECT_EQ(ReadFileBytes(Out("made/last.txt")), ToBytes("last"));
    EXPECT_EQ(CreatedPaths(),
              (std::vector<std::string>{output + "made\\last.txt", Out("made"), Out("kept.txt")}));
    // Files passed over at their announcement get no collision.
    EXPECT_EQ(handler.PathsOfKind(EventCollision),
              (std::vector<std::string>{Out("kept.txt"), Out("at-collision.bin"),
                                        output + "made\\last.txt"}));
    EXPECT_TRUE(handler.OfKind(EventError).empty());
}

TEST_F(WriterTest, EachItemIsAnnouncedWithItsKindAndSize) {
    ASSERT_EQ(Extract(Join({DirectoryRecord("d"), FileRecord("d\\f", ToBytes("12345")),
                            FileRecord("e", {})})),
              StatusOk);
    const std::vector<RecordedEvent> items = handler.OfKind(EventItem);
    ASSERT_EQ(items.size(), 3u);
    // The folder and the empty file "e" both have size 0, so isDirectory is the only field that
    // tells them apart.
    EXPECT_EQ(items[0].isDirectory, 1);
    EXPECT_EQ(items[0].size, 0u);
    EXPECT_EQ(items[1].isDirectory, 0);
    EXPECT_EQ(items[1].size, 5u);
    EXPECT_EQ(items[2].isDirectory, 0);
    EXPECT_EQ(items[2].size, 0u);
}

TEST_F(WriterTest, StreamEndingInsideContentIsDamagedAndKeepsTheShortFileOnTheList) {
    // The header promises 100 bytes and 60 arrive, so the stream ends with 40 still owed.
    const Bytes payload = Join({RecordHeader("cut.bin", 100), Bytes(60, 0x33)});
    EXPECT_EQ(Extract(payload), ErrorDamagedArchive);
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorDamagedArchive);
    // The fault lies in the archive, so its path is reported and not that of the file being
    // written. A disk failure is the opposite case and names the output file.
    EXPECT_EQ(error.path, archivePath);
    EXPECT_EQ(ReadFileBytes(Out("cut.bin")), Bytes(60, 0x33));  // closed with what came
    // The short file has to stay on the list, since that is how a later rollback finds and deletes
    // it.
    EXPECT_EQ(CreatedPaths(), std::vector<std::string>{Out("cut.bin")});
}

TEST_F(WriterTest, StreamEndingInsideAHeaderIsDamagedAndCreatesNothingForIt) {
    const Bytes whole = Join({FileRecord("first", ToBytes("1")), RecordHeader("second", 4)});
    const std::size_t secondStart = FileRecord("first", ToBytes("1")).size();
    // The cuts fall just after the second header begins, further inside it, and one byte before
    // its end. A cut at secondStart itself would leave a valid archive with one file.
    for (std::size_t cut : {secondStart + 1, secondStart + 8, whole.size() - 1}) {
        handler.events.clear();
        EXPECT_EQ(Extract(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))),
                  ErrorDamagedArchive)
            << cut;
        EXPECT_EQ(handler.OnlyError().path, archivePath);
        EXPECT_EQ(ListTree(output), std::vector<std::string>{"first"});
        EXPECT_EQ(CreatedPaths(), std::vector<std::string>{Out("first")});
        // Each pass expects to create "first" afresh, so the one from this pass has to go.
        RollBackCreatedItems(&created);
    }
}

TEST_F(WriterTest, FullDiskFailsTheRunWithTheFilesPath) {
    DiskFaultPlan plan;
    // File "one" takes the first 5000 bytes, so byte 7000 comes after 2000 bytes of "two". The
    // fault plan counts bytes over the whole run and not per file.
    plan.failBytesFrom = 7000;  // inside the second file
    PlanDiskFaults(plan);
    const Bytes payload =
        Join({FileRecord("one", Bytes(5000, 1)), FileRecord("two", Bytes(5000, 2)),
              FileRecord("three", Bytes(10, 3))});
    EXPECT_EQ(Extract(payload, &FailingDisk), ErrorCannotCreateFile);
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorCannotCreateFile);
    EXPECT_EQ(error.path, Out("two"));
    // One refused write, and nothing is written after it.
    EXPECT_EQ(DiskFaultsSoFar().bytesWritten, 7000);
    // A count of one shows that the writer does not retry the write and does not try "three"
    // either.
    EXPECT_EQ(DiskFaultsSoFar().injected, 1);
    // "two" is listed although its content failed, because the file was already created and the
    // rollback has to remove it.
    EXPECT_EQ(CreatedPaths(), (std::vector<std::string>{Out("two"), Out("one")}));
    RollBackCreatedItems(&created);
    EXPECT_TRUE(ListTree(output).empty());
}

TEST_F(WriterTest, FailedCloseFailsTheRun) {
    DiskFaultPlan plan;
    // A disk may report lost data only when a file is closed, so a failed close has to count as a
    // failed file even after its writes succeeded.
    plan.failEveryCall = DiskCloseFile;
    // The empty file is closed without any content write before it, so its close result needs its
    // own check.
    for (const std::string name : {"full", "empty"}) {
        handler.events.clear();
        // Planning again restarts the fault count, which the check of exactly one injected fault
        // depends on.
        PlanDiskFaults(plan);
        const Bytes content = name == "full" ? Bytes(10, 1) : Bytes();
        EXPECT_EQ(Extract(FileRecord(name, content), &FailingDisk), ErrorCannotCreateFile);
        EXPECT_EQ(DiskFaultsSoFar().injected, 1) << name;
        const RecordedEvent error = handler.OnlyError();
        EXPECT_EQ(error.code, ErrorCannotCreateFile);
        EXPECT_EQ(error.path, Out(name));
        EXPECT_EQ(CreatedPaths(), std::vector<std::string>{Out(name)});
        RollBackCreatedItems(&created);
    }
}

// Names that must never reach anything outside the output folder, nor a device or a stream.
class HostileNameTest : public ExtractionTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HostileNameTest, IsRefusedAndNothingBesideTheOutputFolderChanges) {
    const std::string sentinel = temp / "sentinel.txt";
    WriteFileBytes(sentinel, ToBytes("keep me"));
    std::string name = GetParam();
    if (name == "<sentinel>") name = sentinel;  // the absolute path itself
    // Creating the archive file now puts it into the listing taken next, so its presence
    // afterwards does not count as a change.
    WriteFileBytes(archivePath, {});
    const std::vector<std::string> before = ListTree(temp.path());

    // The same name is tried as a file and as a folder, because either could reach outside if only
    // one kind were checked.
    for (const Bytes& record : {FileRecord(name, ToBytes("overwritten")), DirectoryRecord(name)}) {
        handler.events.clear();
        // A harmless record first, so rollback has something to do.
        EXPECT_EQ(Extract(Join({FileRecord("ok.txt", ToBytes("ok")), record})),
                  ErrorCannotCreateFile)
            << name;
        const RecordedEvent error = handler.OnlyError();
        EXPECT_EQ(error.code, ErrorCannotCreateFile);
        // Named as the writer saw it, the leading separators of a longer name dropped.
        const std::size_t lead = name.find_first_not_of("\\/");
        EXPECT_EQ(error.path, lead == std::string::npos ? name : name.substr(lead));
        // Only the harmless record is announced. The hostile name is refused before its item
        // event, so the handler gets no chance to accept it.
        EXPECT_EQ(handler.PathsOfKind(EventItem), std::vector<std::string>{Out("ok.txt")});
        RollBackCreatedItems(&created);
        EXPECT_EQ(ReadFileBytes(sentinel), ToBytes("keep me"));
        EXPECT_EQ(ListTree(temp.path()), before) << name;
    }
}

// Names such as "a/.." would resolve to the output folder itself and are refused all the same, so
// the rule does not depend on where a path ends up.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values("..", "..\\sentinel.txt", "../sentinel.txt", "a\\..\\..\\sentinel.txt",
                      "a/../../sentinel.txt", "a\\..", "a/..", "..\\", "../", "C:x", "c:\\x.txt",
                      "ok.txt:hidden", "x:Zone.Identifier",
                      // separators alone; drive-relative, the device namespace
                      "\\", "/", "\\/\\", "\\\\?\\C:\\x", "C:\\x", "a/..\\..\\sentinel.txt",
                      "\\\\..\\sentinel.txt", "/../sentinel.txt",
                      // streams
                      "f:s", "x.exe:Zone.Identifier", "con:",
                      // levels up on Windows 95, 98 and Me; dropped dots
                      "...", "...\\sentinel.txt", "a\\...\\..\\x", "a/.../sentinel.txt", "....\\x",
                      ".. \\sentinel.txt", ". .\\x"));

// A name that begins with separators is written inside the output folder without them, as
// tar writes it; the item event says they were dropped. The absolute path of a file beside the
// output folder, with its levels as folders before it, lands inside too, the file untouched.
struct LeadingSeparatorCase {
    std::vector<std::string> names;  // a folder record for each but the last, a file record last
    std::string written;             // the file's path below the output folder
};

// The test framework finds this by argument type and uses it to show the case in its output,
// instead of dumping the raw bytes of the struct.
void PrintTo(const LeadingSeparatorCase& c, std::ostream* out) { *out << c.names.back(); }

class LeadingSeparatorTest : public ExtractionTest,
                             public ::testing::WithParamInterface<LeadingSeparatorCase> {};

TEST_P(LeadingSeparatorTest, AreDroppedAndTheItemIsWrittenInsideTheOutputFolder) {
    const LeadingSeparatorCase& c = GetParam();
    Bytes payload;
    // With a single name this loop does not run and the payload is just the file record.
    for (std::size_t i = 0; i + 1 < c.names.size(); ++i) {
        payload = Join({payload, DirectoryRecord(c.names[i])});
    }
    payload = Join({payload, FileRecord(c.names.back(), ToBytes("inside"))});
    ASSERT_EQ(Extract(payload), StatusOk);
    EXPECT_EQ(ReadFileBytes(Out(c.written)), ToBytes("inside"));
    const std::vector<RecordedEvent> items = handler.OfKind(EventItem);
    ASSERT_EQ(items.size(), c.names.size());
    // The flag is expected on the folder events as well as on the file's.
    for (const RecordedEvent& item : items) EXPECT_EQ(item.separatorsDropped, 1) << item.path;
}

INSTANTIATE_TEST_SUITE_P(Names, LeadingSeparatorTest,
                         ::testing::Values(LeadingSeparatorCase{{"\\lead.txt"}, "lead.txt"},
                                           LeadingSeparatorCase{{"/lead.txt"}, "lead.txt"},
                                           LeadingSeparatorCase{{"\\/\\\\lead.txt"}, "lead.txt"},
                                           LeadingSeparatorCase{{"\\\\server", "\\\\server\\share",
                                                                 "\\\\server\\share\\x"},
                                                                "server/share/x"},
                                           LeadingSeparatorCase{{"/docs", "/docs/a.txt"},
                                                                "docs/a.txt"}));

TEST_F(WriterTest, AbsolutePathOfAFileBesideTheOutputFolderLandsInsideIt) {
    const std::string sentinel = temp / "sentinel.txt";
    if (sentinel[0] != '/') GTEST_SKIP() << "an absolute path here has a drive, refused";
    WriteFileBytes(sentinel, ToBytes("keep me"));
    Bytes payload;
    // The search starts at 1 to pass the leading slash. For "/tmp/t/sentinel.txt" it yields folder
    // records for "/tmp" and "/tmp/t", the parents the file record needs.
    for (std::size_t at = sentinel.find('/', 1); at != std::string::npos;
         at = sentinel.find('/', at + 1)) {
        payload = Join({payload, DirectoryRecord(sentinel.substr(0, at))});
    }
    payload = Join({payload, FileRecord(sentinel, ToBytes("overwritten"))});
    ASSERT_EQ(Extract(payload), StatusOk);
    EXPECT_EQ(ReadFileBytes(sentinel), ToBytes("keep me"));
    // Dropping the first character gives the place below the output folder, so
    // "/tmp/t/sentinel.txt" is expected at "tmp/t/sentinel.txt" there.
    EXPECT_EQ(ReadFileBytes(Out(sentinel.substr(1))), ToBytes("overwritten"));
}

// A disk that reads names in a code page, as qra's does and as Windows does with its ANSI code
// page: the checks run on the converted text. The disk underneath is the platform's; the names
// below are refused before they reach it.
unsigned TheNameCodePage = 1252;

bool NameInCodePage(const FileSystem*, const char* name, char* text, std::size_t size) {
    std::string utf8;
    // Fails both for bytes that do not convert and for text that does not fit. Comparing with >=
    // keeps a byte for the null, so a buffer of 10 takes at most 9 bytes of text.
    if (!CodePageToUtf8(name, TheNameCodePage, &utf8) || utf8.size() >= size) return false;
    std::memcpy(text, utf8.c_str(), utf8.size() + 1);
    return true;
}

FileSystem DiskReadingNamesIn(unsigned codePage) {
    TheNameCodePage = codePage;
    // Only the reading of names changes. Files are still created by the platform's functions under
    // the stored bytes.
    FileSystem disk = PlatformFileSystem;
    disk.nameAsSeen = NameInCodePage;
    return disk;
}

struct ConvertedName {
    unsigned codePage;
    std::string bytes;  // as stored
    // Used for the printed case name only, and no check compares it. For the lone lead bytes it is
    // a description and not the converted text.
    const char* seen;   // what the conversion makes of them
};

void PrintTo(const ConvertedName& name, std::ostream* out) {
    *out << "code page " << name.codePage << ": " << name.seen;
}

class HostileConvertedNameTest : public ExtractionTest,
                                 public ::testing::WithParamInterface<ConvertedName> {};

TEST_P(HostileConvertedNameTest, IsRefusedAndNothingBesideTheOutputFolderChanges) {
    const ConvertedName& name = GetParam();
    WriteFileBytes(temp / "sentinel.txt", ToBytes("keep me"));
    WriteFileBytes(archivePath, {});
    const std::vector<std::string> before = ListTree(temp.path());
    const FileSystem disk = DiskReadingNamesIn(name.codePage);
    for (const Bytes& record :
         {FileRecord(name.bytes, ToBytes("overwritten")), DirectoryRecord(name.bytes)}) {
        handler.events.clear();
        EXPECT_EQ(Extract(Join({FileRecord("ok", ToBytes("ok")), record}), &disk),
                  ErrorCannotCreateFile);
        const RecordedEvent error = handler.OnlyError();
        EXPECT_EQ(error.code, ErrorCannotCreateFile);
        // The error carries the stored bytes unchanged. The converted text serves the check and
        // does not replace the name.
        EXPECT_EQ(error.path, name.bytes);
        EXPECT_EQ(handler.PathsOfKind(EventItem), std::vector<std::string>{Out("ok")});
        RollBackCreatedItems(&created);
        EXPECT_EQ(ReadFileBytes(temp / "sentinel.txt"), ToBytes("keep me"));
        EXPECT_EQ(ListTree(temp.path()), before);
    }
}

// A check of the stored bytes alone would miss these: "..\x83" is not equal to "..", yet becomes
// it once the last byte is dropped. The device names here are refused outright even where the
// platform does not reserve them, since this disk keeps the platform's setting.
INSTANTIATE_TEST_SUITE_P(
    CodePages, HostileConvertedNameTest,
    ::testing::Values(
        // EBCDIC: no ASCII dot, slash, backslash or colon among the stored bytes
        ConvertedName{500, "\x4B\x4B\x61\xA2\x85\x95\xA3\x89\x95\x85\x93\x4B\xA3\xA7\xA3",
                      "../sentinel.txt"},
        ConvertedName{500, "\x4B\x4B", ".."}, ConvertedName{500, "\x4B\x4B\x4B", "..."},
        ConvertedName{500,
                      "\x81\x61\x4B\x4B\x61\x4B\x4B\x61\xA2\x85\x95\xA3\x89\x95\x85\x93\x4B"
                      "\xA3\xA7\xA3",
                      "a/../../sentinel.txt"},
        ConvertedName{500, "\xE0\xA2\x85\x95\xA3\x89\x95\x85\x93\x4B\xA3\xA7\xA3",
                      "\\sentinel.txt"},
        ConvertedName{500, "\xC3\x7A\xA7", "C:x"},
        // double-byte code pages: a lone lead byte, which the ANSI file calls drop
        ConvertedName{932, "..\x83", ".. and a lone lead byte"},
        ConvertedName{932, "a\\..\x83", "a\\.. and a lone lead byte"},
        ConvertedName{932, "NUL\x83", "NUL and a lone lead byte"},
        ConvertedName{932, "COM1\x9F", "COM1 and a lone lead byte"},
        ConvertedName{932, "..\x83.", "a lead byte before a dot, which is no trail byte"},
        ConvertedName{936, "..\x81", ".. and a lone lead byte"},
        ConvertedName{936, "AUX\xFE", "AUX and a lone lead byte"},
        ConvertedName{949, "..\xB0", ".. and a lone lead byte"},
        ConvertedName{949, "con\xC7", "con and a lone lead byte"},
        ConvertedName{950, "..\xA4", ".. and a lone lead byte"},
        ConvertedName{950, "lpt1\xB3", "lpt1 and a lone lead byte"}));

// Where device names are reserved (Windows), a file whose own name is a device's is taken like
// a clash: the handler is asked for another name and told the proposal cannot be used. A
// folder cannot be renamed that way, and a chosen path that is still a device's is refused.
// The names are read in a code page, as on Windows: the superscript digits of code page 1252
// and of code page 949 are port numbers alike.
FileSystem DiskReservingDeviceNames(unsigned codePage) {
    // Forcing the flag on a copy lets the device rules be tested on platforms whose own table does
    // not reserve these names.
    FileSystem disk = DiskReadingNamesIn(codePage);
    disk.reservesDeviceNames = true;
    return disk;
}

struct DeviceName {
    std::string bytes;  // as stored
    // The default lets most entries give just the bytes, and only those for another code page name
    // it.
    unsigned codePage = 1252;
};

void PrintTo(const DeviceName& name, std::ostream* out) {
    *out << "code page " << name.codePage << ": " << ::testing::PrintToString(name.bytes);
}

class DeviceNameTest : public ExtractionTest, public ::testing::WithParamInterface<DeviceName> {
   protected:
    const std::string& Name() const { return GetParam().bytes; }
    // Each call also sets the shared code page. The tests keep the result in a local, because
    // Extract takes the disk by pointer.
    FileSystem Disk() const { return DiskReservingDeviceNames(GetParam().codePage); }
    // A folder, the device-named file inside it, and a file after it.
    Bytes Payload() const {
        return Join({DirectoryRecord("d"), FileRecord("d\\" + Name(), ToBytes("device")),
                     FileRecord("after.txt", ToBytes("a"))});
    }
};

TEST_P(DeviceNameTest, FileIsOfferedForAnotherNameAndTheRunGoesOn) {
    const FileSystem disk = Disk();
    const std::string proposed = output + "d\\" + Name();
    handler.choosePath = [&](const std::string& path) {
        // Only the device path is answered with a new one. The second file keeps its proposal,
        // which shows that one rename does not carry over to the next item.
        return path == proposed ? Out("d/renamed") : path;
    };
    ASSERT_EQ(Extract(Payload(), &disk), StatusOk);
    const std::vector<RecordedEvent> collisions = handler.OfKind(EventCollision);
    ASSERT_EQ(collisions.size(), 2u);
    EXPECT_EQ(collisions[0].path, proposed);
    EXPECT_EQ(collisions[0].nameReserved, 1);
    EXPECT_EQ(collisions[1].nameReserved, 0);
    EXPECT_EQ(ReadFileBytes(Out("d/renamed")), ToBytes("device"));
    EXPECT_EQ(ReadFileBytes(Out("after.txt")), ToBytes("a"));
    // The three entries are the folder d, the renamed file in it and after.txt.
    EXPECT_EQ(ListTree(output).size(), 3u);
}

TEST_P(DeviceNameTest, NameKeptByTheHandlerIsRefusedAndTheRunRolledBack) {
    const FileSystem disk = Disk();
    // Nothing sets choosePath here, so the proposal stands and is refused after the handler was
    // asked.
    EXPECT_EQ(Extract(Payload(), &disk), ErrorCannotCreateFile);
    const RecordedEvent error = handler.OnlyError();
    EXPECT_EQ(error.code, ErrorCannotCreateFile);
    EXPECT_EQ(error.path, output + "d\\" + Name());  // the path the handler chose
    RollBackCreatedItems(&created);
    EXPECT_TRUE(ListTree(output).empty());
}

TEST_P(DeviceNameTest, FolderIsRefused) {
    const FileSystem disk = Disk();
    // The device name is tried as a folder record and as a parent level inside a file's path.
    for (const Bytes& record :
         {DirectoryRecord(Name()), FileRecord(Name() + "\\x.txt", ToBytes("x"))}) {
        handler.events.clear();
        // This handler would rescue the item if it were asked: the file would land at "elsewhere"
        // and the run would succeed. The failure and the missing collision show that a folder name
        // is refused before any question.
        handler.choosePath = [&](const std::string&) { return Out("elsewhere"); };
        EXPECT_EQ(Extract(record, &disk), ErrorCannotCreateFile);
        EXPECT_EQ(handler.OnlyError().code, ErrorCannotCreateFile);
        EXPECT_TRUE(handler.OfKind(EventCollision).empty());
        RollBackCreatedItems(&created);
        EXPECT_TRUE(ListTree(output).empty());
    }
}

// A name counts as a device's whatever its case, extension, or trailing dots and spaces, so
// "Con.txt", "nul .txt" and "AUX." stand beside the plain forms.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNameTest,
    ::testing::Values(DeviceName{"CON"}, DeviceName{"con"}, DeviceName{"Con.txt"},
                      DeviceName{"NUL"}, DeviceName{"nul.tar.gz"}, DeviceName{"PRN"},
                      DeviceName{"aux"}, DeviceName{"aux.c"}, DeviceName{"con.h"},
                      DeviceName{"AUX."}, DeviceName{"nul .txt"}, DeviceName{"NUL  "},
                      DeviceName{"COM1"}, DeviceName{"com9.log"}, DeviceName{"COM1.log"},
                      DeviceName{"LPT1"}, DeviceName{"lpt9"}, DeviceName{"CONIN$"},
                      DeviceName{"conout$.txt"}, DeviceName{"CLOCK$"}, DeviceName{"clock$.c"},
                      DeviceName{"COM0"}, DeviceName{"lpt0.txt"}, DeviceName{"nul.txt"},
                      DeviceName{"COM1 "}, DeviceName{"COM\xB9"}, DeviceName{"lpt\xB2.txt"},
                      DeviceName{"COM\xA9\xF6", 949}, DeviceName{"lpt\xA9\xF8.log", 949}));

// The platform's own table: device names are reserved on Windows only; elsewhere they are
// files like any other.
TEST_F(WriterTest, DeviceNamesFollowThePlatformRule) {
    for (const std::string name : {"aux.c", "CON", "com1.log", "CLOCK$", "nul"}) {
        handler.events.clear();
        const Bytes payload =
            Join({FileRecord(name, ToBytes("device")), DirectoryRecord(name + ".d")});
        // The platform's own flag selects the expected result, so the test holds on either kind of
        // system. The name is offered for renaming first and refused because it was kept.
        if (PlatformFileSystem.reservesDeviceNames) {
            EXPECT_EQ(Extract(payload), ErrorCannotCreateFile) << name;
            // Using at() throws when no collision came, where plain indexing into an empty vector
            // would be undefined.
            EXPECT_EQ(handler.OfKind(EventCollision).at(0).nameReserved, 1) << name;
            RollBackCreatedItems(&created);
            EXPECT_TRUE(ListTree(output).empty());
            continue;
        }
        ASSERT_EQ(Extract(payload), StatusOk) << name;
        EXPECT_EQ(handler.OfKind(EventCollision).at(0).nameReserved, 0) << name;
        EXPECT_EQ(ReadFileBytes(Out(name)), ToBytes("device"));
        EXPECT_TRUE(PathExists(Out(name + ".d")));
    }
}

// Names that end in dots or spaces: Windows drops those, so the item may get a shorter name, but
// it is written inside the output folder and nowhere else.
class TrailingDotsAndSpacesTest : public ExtractionTest,
                                  public ::testing::WithParamInterface<std::string> {};

TEST_P(TrailingDotsAndSpacesTest, AreWrittenInsideTheOutputFolderOnly) {
    WriteFileBytes(temp / "sentinel.txt", ToBytes("keep me"));
    WriteFileBytes(archivePath, {});
    const std::vector<std::string> before = ListTree(temp.path());
    const std::string name = GetParam();
    for (const Bytes& record : {FileRecord(name, ToBytes("inside")), DirectoryRecord(name)}) {
        handler.events.clear();
        ASSERT_EQ(Extract(Join({record, FileRecord("after.txt", ToBytes("a"))})), StatusOk) << name;
        // Entries are counted and not compared by name, since the stored name may be shorter than
        // the one asked for. The two are the item and after.txt, which also shows that the run
        // went on.
        EXPECT_EQ(ListTree(output).size(), 2u) << name;
        for (const std::string& path : CreatedPaths()) EXPECT_EQ(path.rfind(output, 0), 0u) << path;
        RollBackCreatedItems(&created);
        EXPECT_EQ(ListTree(temp.path()), before) << name;
        EXPECT_EQ(ReadFileBytes(temp / "sentinel.txt"), ToBytes("keep me"));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, TrailingDotsAndSpacesTest,
                         ::testing::Values("x.", "x ", "x. .", "report.txt.", "report.txt  ",
                                           ".hidden."));

// Names too long for a path, or that do not end within the name field, are refused before
// anything of theirs reaches the disk.
TEST_F(WriterTest, OverlongNamesChangeNothingBesideTheOutputFolder) {
    WriteFileBytes(temp / "sentinel.txt", ToBytes("keep me"));
    WriteFileBytes(archivePath, {});
    const std::vector<std::string> before = ListTree(temp.path());
    // Filled so that the whole path has 260 characters, the first length that is refused.
    const std::string reaching260(260 - output.size(), 'm');
    const Bytes unterminated = Join({RecordHeader(std::string(400, 'q'), 5), ToBytes("12345")});
    for (const Bytes& record :
         {FileRecord("../" + reaching260, ToBytes("x")), FileRecord(reaching260, ToBytes("x")),
          DirectoryRecord(reaching260), unterminated}) {
        handler.events.clear();
        EXPECT_EQ(Extract(Join({FileRecord("ok.txt", ToBytes("ok")), record})),
                  ErrorBufferTooSmall);
        EXPECT_EQ(handler.OnlyError().code, ErrorBufferTooSmall);
        RollBackCreatedItems(&created);
        EXPECT_EQ(ListTree(temp.path()), before);
        EXPECT_EQ(ReadFileBytes(temp / "sentinel.txt"), ToBytes("keep me"));
    }
}

}  // namespace

// Bytes handed over in runs of any length do exactly what the same bytes do one call at a
// time: the same events, files, counts and failures.
TEST_F(WriterTest, RunsOfAnyLengthActAsSingleBytes) {
    // The content adds up to 5003 bytes: 0 to 4999 belong to "d\\a" and 5000 to 5002 to "b".
    // Without a disk fault the run gets as far as the 300-character name and stops there, so
    // "after" is not written in any case.
    const Bytes payload =
        Join({DirectoryRecord("d"), FileRecord("d\\a", Bytes(5000, 7)), FileRecord("empty", {}),
              FileRecord("b", ToBytes("xyz")), FileRecord(std::string(300, 'q'), ToBytes("long")),
              FileRecord("after", ToBytes("never written"))});

    // Collects what can be seen from outside together with the pipeline's own counters, so a
    // difference in either makes two runs unequal.
    struct Outcome {
        std::vector<std::string> events;  // kind, path and code of each
        std::vector<std::string> tree;    // names and contents left in the output folder
        long bytesWritten, injected;
        Status status;
        uint64_t written, headerCount;
        bool operator==(const Outcome& o) const {
            return events == o.events && tree == o.tree && bytesWritten == o.bytesWritten &&
                   injected == o.injected && status == o.status && written == o.written &&
                   headerCount == o.headerCount;
        }
    };
    const ArchiveTrailer noTrailer{};
    // Runs the whole payload once and returns its outcome. It must leave the output folder empty,
    // because the next call starts from the same place.
    auto drive = [&](long failWriteFrom, unsigned seed) {
        handler.events.clear();
        DiskFaultPlan plan;
        plan.failBytesFrom = failWriteFrom;
        PlanDiskFaults(plan);
        std::mt19937 random(seed);
        Outcome outcome;
        {
            // The pipeline lives only in this block, and leaving it removes the files. The tree,
            // status and counters therefore have to be copied out before the closing brace.
            ManualPipeline writer("", noTrailer, nullptr, &handler, output);
            writer.pipeline.fileSystem = &FailingDisk;
            // The loop does not look at the status, so bytes keep coming after a failure and the
            // pipeline has to ignore them in both ways of feeding.
            for (std::size_t at = 0; at < payload.size();) {
                // seed 0: one byte per call; otherwise runs of 1 to 6000 bytes.
                const std::size_t run =
                    std::min<std::size_t>(seed == 0 ? 1 : 1 + random() % 6000, payload.size() - at);
                // Testing the seed as well keeps a random run that happens to be one byte long on
                // the WritePayloadBytes path, so that length is covered too.
                if (run == 1 && seed == 0) {
                    WritePayloadByte(payload[at], &writer.pipeline);
                } else {
                    WritePayloadBytes(&payload[at], run, &writer.pipeline);
                }
                at += run;
            }
            // A disk fault can stop the run in the middle of a file, which is then still open. It
            // is closed before the tree is read, so the content compared is what was really
            // written.
            CloseUnfinishedOutputFile(&writer.pipeline);
            for (const std::string& name : ListTree(output)) {
                const Bytes content = ReadFileBytes(output + name);
                outcome.tree.push_back(name + "=" + std::string(content.begin(), content.end()));
            }
            outcome.status = writer.pipeline.status;
            outcome.written = writer.pipeline.written;
            outcome.headerCount = writer.pipeline.headerCount;
        }  // rolls back what it created
        for (const RecordedEvent& event : handler.events) {
            outcome.events.push_back(std::to_string(event.kind) + " " + event.path + " " +
                                     std::to_string(event.code));
        }
        outcome.bytesWritten = DiskFaultsSoFar().bytesWritten;
        outcome.injected = DiskFaultsSoFar().injected;
        return outcome;
    };
    const ExpectDiskFaultsInjected guard("runs of any length on a full disk");
    // -1 injects nothing, 0 hits the first content byte, 2999 falls inside the large file, and
    // 5000 and 5002 are the first and last bytes of "b", where a file starts or is about to be
    // finished.
    for (long failWriteFrom : {-1L, 0L, 2999L, 5000L, 5002L}) {
        const Outcome expected = drive(failWriteFrom, 0);
        // Content byte 5002 is the last one written, so only a fault at or before it can come
        // ahead of the overlong name. A later one would not be reached and the run would fail on
        // the name instead.
        EXPECT_EQ(expected.status, failWriteFrom < 0 || failWriteFrom > 5002
                                       ? ErrorBufferTooSmall
                                       : ErrorCannotCreateFile);
        for (unsigned seed : {1u, 2u, 3u}) {
            // The position and seed in the message are enough to repeat a failing case, because
            // the same seed gives the same run lengths.
            EXPECT_TRUE(drive(failWriteFrom, seed) == expected)
                << "fail from " << failWriteFrom << ", seed " << seed;
        }
    }
}
