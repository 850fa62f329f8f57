// The payload writer fed arbitrary decompressed bytes into a fresh output folder, with a
// handler that replaces, moves aside or refuses existing files and may cancel, and a disk whose
// writes may fail. A failed run, rolled back, leaves the output folder empty; a successful one
// leaves exactly the records' tree; nothing outside the output folder ever changes.

#include <cstring>

#include "core/extraction_pipeline.h"
#include "core/payload_writer.h"
#include "crypto/secure_wipe.h"
#include "fuzz/extraction_driver.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/payload_model.h"
#include "fuzz/scratch_root.h"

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
    run.fileSystem = DiskFailingWritesFrom(settings.failWritesFrom);

    // Set up as RunExtraction sets up its pipeline, without a reader.
    ExtractionPipeline pipeline{};
    pipeline.headerMode = true;
    pipeline.outputDirectory = scratch.output().c_str();
    pipeline.createdItems = &created;
    pipeline.fileSystem = run.fileSystem;
    pipeline.handler = HandleFuzzEvent;
    pipeline.handlerContext = &run;
    pipeline.archivePath = "archive";
    for (std::size_t i = 0; i < payloadSize; ++i) WritePayloadByte(payload[i], &pipeline);
    // The end of the stream, as RunExtraction ends it.
    if (!PayloadAtRecordBoundary(&pipeline)) {
        FailPipeline(&pipeline, ErrorDamagedArchive, pipeline.archivePath);
    }
    CloseUnfinishedOutputFile(&pipeline);
    Require(pipeline.outputFile == nullptr, "an output file left open");
    Require(std::memchr(pipeline.name, 0, sizeof pipeline.name) != nullptr,
            "the name field without a terminator");

    const PayloadModel model = ModelPayload(payload, payloadSize);
    FinishFuzzRun(pipeline.status, run, &model);
    return 0;
}
