#include "tests/core/extraction_harness.h"

#include <algorithm>
#include <cstring>

#include "core/block_reader.h"
#include "core/extraction_run.h"
#include "core/file_seek.h"
#include "core/inflate_stage.h"
#include "core/payload_inflater.h"
#include "tests/support/failing_disk.h"

Status RecordingHandler::Handle(const StatusEvent* event, void* context) {
    RecordingHandler* self = static_cast<RecordingHandler*>(context);
    RecordedEvent recorded{event->kind, "", 0, 0, 0, 0, 0, 0};
    switch (event->kind) {
        case EventProgress:
            recorded.done = event->progress.done;
            recorded.total = event->progress.total;
            break;
        case EventItem:
            recorded.path = event->item.path;
            recorded.separatorsDropped = event->item.leadingSeparatorsDropped;
            recorded.size = event->item.size;
            recorded.isDirectory = event->item.isDirectory;
            break;
        case EventCollision: {
            recorded.path = event->collision.proposedPath;
            recorded.nameReserved = event->collision.nameReserved;
            const std::string chosen =
                self->choosePath ? self->choosePath(recorded.path) : recorded.path;
            std::snprintf(event->collision.chosenPath, PathBufferSize, "%s", chosen.c_str());
            break;
        }
        case EventError:
            recorded.path = event->error.subject;
            recorded.code = event->error.code;
            recorded.recordOffset = event->error.recordOffset;
            recorded.nameUnended = event->error.nameUnended;
            break;
        default:
            break;
    }
    self->events.push_back(recorded);
    if (event->kind == EventError || !self->answer) return 0;
    return self->answer(*event);
}

std::vector<RecordedEvent> RecordingHandler::OfKind(int32_t kind) const {
    std::vector<RecordedEvent> found;
    for (const RecordedEvent& event : events) {
        if (event.kind == kind) found.push_back(event);
    }
    return found;
}

std::vector<std::string> RecordingHandler::PathsOfKind(int32_t kind) const {
    std::vector<std::string> paths;
    for (const RecordedEvent& event : OfKind(kind)) paths.push_back(event.path);
    return paths;
}

RecordedEvent RecordingHandler::OnlyError() const {
    const std::vector<RecordedEvent> errors = OfKind(EventError);
    EXPECT_EQ(errors.size(), 1u);
    return errors.empty() ? RecordedEvent{EventError, "", 0, 0, 0, 0, 0, 0} : errors.front();
}

ExtractionTest::ExtractionTest() : output(temp / "out/") {
    MakeDirectory(output);
    PlanDiskFaults(DiskFaultPlan{});
    ClearZoneMarks();
}

ExtractionTest::~ExtractionTest() { DropCreatedItems(&created); }

Status ExtractionTest::Extract(const Bytes& payload, const FileSystem* fileSystem) {
    FixtureArchive archive;
    archive.data = ZlibCompress(payload);
    return ExtractArchive(archive, fileSystem);
}

Status ExtractionTest::ExtractArchive(const FixtureArchive& archive, const FileSystem* fileSystem) {
    const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
    const FixtureKey key(archive);
    return RunExtraction(&trailer, key.get(), &created, archivePath.c_str(), output.c_str(),
                         RecordingHandler::Handle, &handler, fileSystem);
}

std::vector<std::string> ExtractionTest::CreatedPaths() const {
    std::vector<std::string> paths;
    for (const CreatedItem* item = created.head; item != nullptr; item = item->next) {
        paths.push_back(item->path);
    }
    return paths;
}

std::string ExtractionTest::Out(const std::string& relative) const {
    std::string joined = relative;
    std::replace(joined.begin(), joined.end(), '/', NativeSeparator);
    return output + joined;
}

Status InflateOnStage(ExtractionPipeline* pipeline) {
    InflateStage* stage = StartInflateStage(pipeline, InflatePayload);
    return stage != nullptr ? FinishInflateStage(stage) : InflatePayload(pipeline);
}

ManualPipeline::ManualPipeline(const std::string& archivePath, const ArchiveTrailer& trailer,
                               const Cast5Context* keySchedule, RecordingHandler* handler,
                               const std::string& outputDirectory)
    : outputDirectory_(outputDirectory) {
    if (!archivePath.empty()) {
        pipeline.reading.archiveFile = std::fopen(archivePath.c_str(), "rb");
        EXPECT_NE(pipeline.reading.archiveFile, nullptr) << archivePath;
        if (pipeline.reading.archiveFile != nullptr) {
            EXPECT_TRUE(SeekFile64(pipeline.reading.archiveFile, trailer.dataOffset, SEEK_SET));
        }
    }
    pipeline.reading.trailer = &trailer;
    pipeline.reading.keySchedule = keySchedule;
    pipeline.dataLength = trailer.dataLength;
    pipeline.reading.rawBlock = rawBlock_;
    pipeline.reading.plainBlock = plainBlock_;
    pipeline.headerMode = true;
    pipeline.outputDirectory = outputDirectory_.c_str();
    pipeline.createdItems = &created_;
    pipeline.fileSystem = &PlatformFileSystem;
    pipeline.handler = RecordingHandler::Handle;
    pipeline.handlerContext = handler;
    pipeline.archivePath = "archive";
}

ManualPipeline::~ManualPipeline() {
    if (pipeline.outputFile != nullptr)
        PlatformFileSystem.closeFile(&PlatformFileSystem, pipeline.outputFile);
    if (pipeline.reading.archiveFile != nullptr) std::fclose(pipeline.reading.archiveFile);
    RollBackCreatedItems(&created_);
}

Bytes ManualPipeline::ReadAll() {
    Bytes bytes;
    for (int next; (next = ReadArchiveByte(&pipeline)) != EndOfData;) {
        bytes.push_back(static_cast<uint8_t>(next));
    }
    return bytes;
}
