#pragma once

// What the core's tests share: a handler that records every event, and a fixture that extracts
// a payload into a fresh output folder, with no faults planned for the failing disk.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/created_items.h"
#include "core/extraction_pipeline.h"
#include "core/file_system.h"
#include "core/status_event.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/failing_disk.h"
#include "tests/support/temp_directory.h"

struct RecordedEvent {
    int32_t kind;
    std::string path;  // item path, proposed path or error subject
    Status code;       // error code
    uint64_t done;
    uint64_t total;
    int32_t nameReserved;  // collision: the proposal names a device the file system reserves
    int32_t separatorsDropped = 0;  // item: its name's leading separators were dropped
    uint64_t size = 0;              // item: a file's content bytes
    int32_t isDirectory = 0;        // item: 1 for a directory
    uint64_t recordOffset = 0;      // error: where the record began in the payload
    int32_t nameUnended = 0;        // error: the record's name did not end within its field
};

class RecordingHandler {
   public:
    std::vector<RecordedEvent> events;
    // The answer to every event but EventError (after it is recorded); 0 when unset.
    std::function<Status(const StatusEvent&)> answer;
    // The path to write a proposed file to; the proposal itself when unset.
    std::function<std::string(const std::string&)> choosePath;

    static Status Handle(const StatusEvent* event, void* context);

    std::vector<RecordedEvent> OfKind(int32_t kind) const;
    std::vector<std::string> PathsOfKind(int32_t kind) const;
    // The one error event of the run (fails the test when there is not exactly one).
    RecordedEvent OnlyError() const;
};

class ExtractionTest : public ::testing::Test {
   protected:
    TempDirectory temp;
    std::string archivePath = temp / "archive.exe";
    std::string output;  // temp/out/, ending with the native separator
    RecordingHandler handler;
    CreatedItemList created{};

    ExtractionTest();
    ~ExtractionTest() override;

    // Compresses payload into a fixture archive and extracts it into output.
    Status Extract(const Bytes& payload, const FileSystem* fileSystem = &PlatformFileSystem);
    // Extracts a fixture archive as given (its data is the decrypted region).
    Status ExtractArchive(const FixtureArchive& archive,
                          const FileSystem* fileSystem = &PlatformFileSystem);
    // The created list, newest first.
    std::vector<std::string> CreatedPaths() const;
    // output + relative, '/' turned into the native separator.
    std::string Out(const std::string& relative) const;
};

// InflatePayload on the inflate stage, over whatever the pipeline has installed; inline when the
// stage cannot start.
Status InflateOnStage(ExtractionPipeline* pipeline);

// A pipeline set up as RunExtraction sets it up, for driving one stage by hand. An empty
// archivePath leaves the reader without a file (for driving the writer alone).
class ManualPipeline {
   public:
    ManualPipeline(const std::string& archivePath, const ArchiveTrailer& trailer,
                   const Cast5Context* keySchedule, RecordingHandler* handler,
                   const std::string& outputDirectory = "");
    ~ManualPipeline();
    ManualPipeline(const ManualPipeline&) = delete;
    ManualPipeline& operator=(const ManualPipeline&) = delete;

    ExtractionPipeline pipeline{};
    // Every byte ReadArchiveByte hands out until EndOfData.
    Bytes ReadAll();

   private:
    std::string outputDirectory_;
    CreatedItemList created_{};
    uint8_t rawBlock_[512] = {};
    uint8_t plainBlock_[512] = {};
};
