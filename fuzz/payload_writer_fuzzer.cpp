// The payload writer fed arbitrary decompressed bytes into a fresh output folder, with a
// handler that replaces, moves aside or refuses existing files and may cancel, and a disk that
// may have room for only so many bytes. A failed run, rolled back, leaves the output folder
// empty; a successful one leaves exactly the records' tree; a run that reaches the file the
// disk has no room for fails there, naming it; nothing outside the output folder ever changes.
// Every file carries the archive's Zone.Identifier mark, and a rollback takes the marks too.
// The injection guard fails a fuzzing run in which the disk never refused a write or no cancel
// was ever given (the seeds "disk-full" and "cancel" make both happen).

#include <algorithm>
#include <cstring>

#include "base/secure_wipe.h"
#include "core/extraction_pipeline.h"
#include "core/payload_writer.h"
#include "core/zone_mark.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/injection_guard.h"
#include "fuzz/payload_model.h"
#include "fuzz/scratch_root.h"
#include "tests/support/failing_disk.h"

namespace {

// The refused write, seen from the run: whether the run got as far as the go-ahead for the file
// the disk has no room for, and then that it failed there.
void RequireRefusedWriteFailsTheRun(const PayloadModel& model, const FuzzRun& run, Status status) {
    const std::string path = *run.outputDirectory + model.refusedName;
    const long answers =
        std::count(run.acceptedCollisions.begin(), run.acceptedCollisions.end(), path);
    const bool reached = model.writeRefused && answers > static_cast<long>(model.sameNameBefore);
    const long injected = DiskFaultsSoFar().injected;
    Require(injected == 0 || reached, "the disk refused a write where the model saw room", [&] {
        return model.writeRefused ? "expected at " + path : std::string("expected none");
    });
    if (!reached) return;
    Require(injected != 0, "a file the disk had no room for was written", [&] { return path; });
    Require(status == ErrorCannotCreateFile && run.errors == 1 && run.lastErrorSubject == path,
            "a refused write did not fail the run with ErrorCannotCreateFile and the file's path",
            [&] { return std::to_string(status) + " " + run.lastErrorSubject; });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    GuardInjectionsAtExit(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const ScratchRoot& scratch = ScratchRoot::Get();
    const WriterSettings settings = DecodeWriterSettings(data, size);
    const uint8_t* payload = data + std::min(size, WriterSettingsSize);
    const std::size_t payloadSize = size - std::min(size, WriterSettingsSize);

    CreatedItemList created{};
    FuzzRun run;
    run.collision = settings.collision;
    run.cancelAtEvent = settings.cancelAtEvent;
    run.outputDirectory = &scratch.output();
    run.created = &created;
    // failWritesFrom is 1-based: the disk has room for the bytes before it.
    const uint64_t diskRoom =
        settings.failWritesFrom == 0 ? NoDiskLimit : settings.failWritesFrom - 1;
    DiskFaultPlan plan;
    if (diskRoom != NoDiskLimit) plan.failBytesFrom = static_cast<long>(diskRoom);
    PlanDiskFaults(plan);
    // The failing disk in front of the run's own disk, as the program and qra extract through.
    FileSystem* confined = OpenConfinedFileSystem(scratch.output().c_str());
    Require(confined != nullptr, "the output folder cannot be opened");
    const FileSystem failing = FailingDiskOver(confined);
    run.fileSystem = &failing;

    // Set up as RunExtraction sets up its pipeline, without a reader.
    ExtractionPipeline pipeline{};
    pipeline.headerMode = true;
    pipeline.outputDirectory = scratch.output().c_str();
    pipeline.createdItems = &created;
    pipeline.fileSystem = run.fileSystem;
    pipeline.handler = HandleFuzzEvent;
    pipeline.handlerContext = &run;
    pipeline.archivePath = "archive";
    static const char mark[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
    ZoneMark zoneMark{};
    zoneMark.size = sizeof mark - 1;
    std::memcpy(zoneMark.bytes, mark, zoneMark.size);
    pipeline.zoneMark = &zoneMark;
    run.zoneMark = mark;
    for (std::size_t i = 0; i < payloadSize; ++i) WritePayloadByte(payload[i], &pipeline);
    // The end of the stream, as RunExtraction ends it.
    if (!PayloadAtRecordBoundary(&pipeline)) {
        FailPipeline(&pipeline, ErrorDamagedArchive, pipeline.archivePath);
    }
    CloseUnfinishedOutputFile(&pipeline);
    Require(pipeline.outputFile == nullptr, "an output file left open");
    Require(std::memchr(pipeline.name, 0, sizeof pipeline.name) != nullptr,
            "the name field without a terminator");

    const PayloadModel model = ModelPayload(payload, payloadSize, diskRoom,
                                            settings.collision == CollisionAnswer::MoveAside);
    RequireRefusedWriteFailsTheRun(model, run, pipeline.status);
    TallyInjection(InjectedFault::DiskWrite, diskRoom != NoDiskLimit,
                   DiskFaultsSoFar().injected != 0);
    FinishFuzzRun(pipeline.status, run, &model);
    CloseConfinedFileSystem(confined);
    return 0;
}
