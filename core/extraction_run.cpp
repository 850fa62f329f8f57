#include "core/extraction_run.h"

#include <cstdio>

#include "base/secure_wipe.h"
#include "core/extraction_pipeline.h"
#include "core/file_seek.h"
#include "core/payload_writer.h"
#include "core/regular_file.h"
#include "core/run_shape.h"
#include "crypto/block_decryption.h"

namespace {

// The stream's buffer for the archive: the reader takes 512 bytes at a time, the system is
// asked for this many.
constexpr std::size_t ArchiveReadBufferSize = 64 * 1024;

// The same file LocateArchive read moments ago; it may be gone or locked by now, or something
// other than a file may stand in its place. `buffer` (ArchiveReadBufferSize bytes) must outlive
// the open file.
std::FILE* OpenArchiveAtData(const char* archivePath, uint32_t dataOffset, char* buffer) {
    std::FILE* file = OpenRegularFileForReading(archivePath);
    if (file == nullptr) return nullptr;
    std::setvbuf(file, buffer, _IOFBF, ArchiveReadBufferSize);  // a failure keeps its own
    if (!SeekFile64(file, dataOffset, SEEK_SET)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void SendFinalProgress(ExtractionPipeline* pipeline) {
    StatusEvent event{};
    event.kind = EventProgress;
    event.progress.done = pipeline->dataLength;
    event.progress.total = pipeline->dataLength;
    SendStatusEvent(pipeline, event);  // the run is over: the answer changes nothing
}

}  // namespace

Status RunExtraction(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                     CreatedItemList* createdItems, const char* archivePath,
                     const char* outputDirectory, StatusHandler handler, void* handlerContext,
                     const FileSystem* fileSystem, const char* executablePath) {
    ExtractionPipeline pipeline{};
    pipeline.handler = handler;
    pipeline.handlerContext = handlerContext;
    pipeline.archivePath = archivePath;

    char archiveBuffer[ArchiveReadBufferSize];
    std::FILE* archiveFile = OpenArchiveAtData(archivePath, trailer->dataOffset, archiveBuffer);
    if (archiveFile == nullptr) {
        FailPipeline(&pipeline, ErrorCannotOpenArchive, archivePath);
        return pipeline.status;
    }

    uint8_t rawBlock[BlockSize] = {};
    uint8_t plainBlock[BlockSize] = {};
    pipeline.reading.archiveFile = archiveFile;
    pipeline.reading.trailer = trailer;
    pipeline.reading.keySchedule = keySchedule;
    pipeline.dataLength = trailer->dataLength;
    pipeline.reading.rawBlock = rawBlock;
    pipeline.reading.plainBlock = plainBlock;
    pipeline.headerMode = true;
    pipeline.outputDirectory = outputDirectory;
    pipeline.createdItems = createdItems;
    pipeline.fileSystem = fileSystem;
    const ZoneMark zoneMark = ReadArchiveZoneMark(fileSystem, archivePath, executablePath);
    pipeline.zoneMark = &zoneMark;

    // Decryption and inflate on threads of their own where they can run beside this one, which
    // writes; the same run either way.
    Status ending = InflateWithChosenStages(&pipeline);
    // A stream that ends inside a record leaves a file short or an item missing.
    if (ending == StatusOk && !PayloadAtRecordBoundary(&pipeline)) ending = ErrorDamagedArchive;
    if (ending != StatusOk) FailPipeline(&pipeline, ending, archivePath);
    CloseUnfinishedOutputFile(&pipeline);

    SecureWipe(rawBlock, sizeof rawBlock);
    SecureWipe(plainBlock, sizeof plainBlock);
    SecureWipe(pipeline.name, sizeof pipeline.name);
    SecureWipe(pipeline.outputPath, sizeof pipeline.outputPath);
    SendFinalProgress(&pipeline);
    std::fclose(archiveFile);
    return pipeline.status;
}
