#include "core/payload_writer.h"

#include <cstring>

#include "base/secure_wipe.h"
#include "core/record_name.h"
#include "core/zone_mark.h"

namespace {

void MarkClosedFile(ExtractionPipeline* pipeline, const char* path) {
    MarkCreatedFile(pipeline->fileSystem, pipeline->zoneMark, pipeline->createdItems, path);
}

void SetSizeByte(ExtractionPipeline* pipeline, uint8_t byte) {
    const unsigned shift = static_cast<unsigned>(pipeline->headerCount) * 8;
    pipeline->recordSize &= ~(static_cast<uint64_t>(0xFF) << shift);
    pipeline->recordSize |= static_cast<uint64_t>(byte) << shift;
}

// A run of content bytes, none beyond the end of the current file. Without an output file the
// item is passed over: its bytes are dropped.
void WriteContentBytes(const uint8_t* bytes, std::size_t count, ExtractionPipeline* pipeline) {
    OutputFile* file = pipeline->outputFile;
    const std::size_t written =
        file == nullptr ? count
                        : pipeline->fileSystem->writeFile(pipeline->fileSystem, file, bytes, count);
    pipeline->written += written;
    if (written != count) {
        FailPipeline(pipeline, ErrorCannotCreateFile, pipeline->outputPath);
        return;  // the file stays open; the end of the run closes it
    }
    if (pipeline->written != pipeline->recordSize) return;
    pipeline->outputFile = nullptr;
    pipeline->headerMode = true;
    if (file == nullptr) return;
    // Buffered bytes reach the disk only now: a full disk shows here.
    if (!pipeline->fileSystem->closeFile(pipeline->fileSystem, file)) {
        FailPipeline(pipeline, ErrorCannotCreateFile, pipeline->outputPath);
        return;
    }
    MarkClosedFile(pipeline, pipeline->outputPath);
}

Status AnnounceItem(ExtractionPipeline* pipeline, const char* path, bool isDirectory,
                    bool separatorsDropped) {
    StatusEvent event{};
    event.kind = EventItem;
    event.item.path = path;
    event.item.size = isDirectory ? 0 : pipeline->recordSize;
    event.item.isDirectory = isDirectory ? 1 : 0;
    event.item.leadingSeparatorsDropped = separatorsDropped ? 1 : 0;
    return SendStatusEvent(pipeline, event);
}

// The handler passed the item over, or stopped the run with its answer. Passed over, a file's
// content is still read, with no file to go to.
bool PassedOverOrStopped(ExtractionPipeline* pipeline, Status answer) {
    if (answer == StatusOk) return false;
    if (answer != AnswerSkipItem) {
        pipeline->status = answer;
        return true;
    }
    pipeline->headerCount = 0;
    if (pipeline->recordSize != 0 && pipeline->recordSize != DirectoryMarker) {
        pipeline->headerMode = false;
        pipeline->written = 0;
    }
    return true;
}

void CreateDirectoryItem(ExtractionPipeline* pipeline, const char* path) {
    const FileSystem* fileSystem = pipeline->fileSystem;
    RunJournal* journal = pipeline->createdItems->journal;
    if (!JournalStep(journal, RecordFolder, path)) {
        FailPipeline(pipeline, ErrorCannotCreateFile, path);
        return;
    }
    // A directory that was there before the run is not ours: rollback must leave it alone.
    if (fileSystem->createDirectory(fileSystem, path)) {
        const Status recorded = RecordCreatedItem(pipeline->createdItems, path, true);
        if (recorded != StatusOk) {
            fileSystem->removeDirectory(fileSystem, path);
            FailPipeline(pipeline, recorded, path);
            return;
        }
    } else {
        JournalMark(journal, RecordNotMade);  // a folder there already is none of the run's
        if (!fileSystem->directoryExists(fileSystem, path)) {
            // Not made and no folder there (a full disk, no permission, a file of the user's
            // in its place): an empty folder of the archive would be missing without a word.
            FailPipeline(pipeline, ErrorCannotCreateFile, path);
            return;
        }
    }
    pipeline->headerCount = 0;
}

// Room for any name or path converted to UTF-8: at most four bytes for each stored byte.
constexpr std::size_t SeenTextSize = 4 * NameFieldSize;

// The name or path as the file system will see it; false when its bytes do not convert.
bool NameAsSeen(const FileSystem* fileSystem, const char* name, char (&text)[SeenTextSize]) {
    if (fileSystem->nameAsSeen != nullptr) {
        return fileSystem->nameAsSeen(fileSystem, name, text, sizeof text);
    }
    const std::size_t length = std::strlen(name);
    if (length >= sizeof text) return false;
    std::memcpy(text, name, length + 1);
    return true;
}

// Where device names are reserved, none is ever opened, whatever the handler chose; a path
// that does not convert is not opened either.
bool IsUnusableTarget(const FileSystem* fileSystem, const char* path) {
    if (!fileSystem->reservesDeviceNames) return false;
    char seen[SeenTextSize];
    const bool unusable = !NameAsSeen(fileSystem, path, seen) || LastComponentNamesDevice(seen);
    SecureWipe(seen, sizeof seen);  // decrypted names leave no copies behind, as the record's
    return unusable;
}

void CreateFileItem(ExtractionPipeline* pipeline, const char* path, bool nameReserved) {
    char chosenPath[PathBufferSize] = {};
    StatusEvent event{};
    event.kind = EventCollision;
    event.collision.proposedPath = path;
    event.collision.chosenPath = chosenPath;
    event.collision.nameReserved = nameReserved ? 1 : 0;
    event.collision.createdItems = pipeline->createdItems;
    event.collision.fileSystem = pipeline->fileSystem;
    if (PassedOverOrStopped(pipeline, SendStatusEvent(pipeline, event))) return;
    chosenPath[PathBufferSize - 1] = '\0';

    const FileSystem* fileSystem = pipeline->fileSystem;
    if (IsUnusableTarget(fileSystem, chosenPath)) {
        FailPipeline(pipeline, ErrorCannotCreateFile, chosenPath);
        return;
    }
    RunJournal* journal = pipeline->createdItems->journal;
    if (!JournalStep(journal, RecordFile, chosenPath)) {
        FailPipeline(pipeline, ErrorCannotCreateFile, chosenPath);
        return;
    }
    OutputFile* file = fileSystem->openFileForWriting(fileSystem, chosenPath);
    if (file == nullptr) {
        JournalMark(journal, RecordNotMade);  // whatever is there is not the run's
        FailPipeline(pipeline, ErrorCannotCreateFile, chosenPath);
        return;
    }
    const Status recorded = RecordCreatedItem(pipeline->createdItems, chosenPath, false);
    if (recorded != StatusOk) {
        fileSystem->closeFile(fileSystem, file);
        fileSystem->deleteFile(fileSystem, chosenPath);
        FailPipeline(pipeline, recorded, chosenPath);
        return;
    }
    pipeline->headerCount = 0;
    if (pipeline->recordSize == 0) {
        if (!fileSystem->closeFile(fileSystem, file)) {
            FailPipeline(pipeline, ErrorCannotCreateFile, chosenPath);
            return;
        }
        MarkClosedFile(pipeline, chosenPath);
        return;
    }
    pipeline->outputFile = file;
    std::memcpy(pipeline->outputPath, chosenPath, sizeof chosenPath);
    pipeline->headerMode = false;
    pipeline->written = 0;
}

// Once per item, and its time goes to the file system: optimised for size, with what it calls.
[[gnu::cold]] void CompleteHeader(ExtractionPipeline* pipeline) {
    const bool separatorsDropped = DropLeadingSeparators(pipeline->name);
    const char* name = pipeline->name;
    const std::size_t nameLength = std::strlen(name);
    const std::size_t directoryLength = std::strlen(pipeline->outputDirectory);
    if (nameLength + directoryLength >= PathBufferSize) {
        FailPipeline(pipeline, ErrorBufferTooSmall, name);
        return;
    }
    const FileSystem* fileSystem = pipeline->fileSystem;
    const bool isDirectory = pipeline->recordSize == DirectoryMarker;
    char seen[SeenTextSize];
    const bool leaves = !NameAsSeen(fileSystem, name, seen) || LeavesOutputDirectory(seen);
    // Where devices are reserved, a file's own name can be replaced by the user's choice, as in
    // a clash; a folder's cannot.
    const bool deviceFile =
        !leaves && fileSystem->reservesDeviceNames && LastComponentNamesDevice(seen);
    const bool deviceFolder = !leaves && fileSystem->reservesDeviceNames &&
                              (FolderNamesDevice(seen) || (deviceFile && isDirectory));
    SecureWipe(seen, sizeof seen);  // decrypted names leave no copies behind, as the record's
    if (leaves || deviceFolder) {
        FailPipeline(pipeline, ErrorCannotCreateFile, name);
        return;
    }
    char path[PathBufferSize];
    std::memcpy(path, pipeline->outputDirectory, directoryLength);
    std::memcpy(path + directoryLength, name, nameLength + 1);

    if (PassedOverOrStopped(pipeline,
                            AnnounceItem(pipeline, path, isDirectory, separatorsDropped))) {
        return;
    }
    if (isDirectory) {
        CreateDirectoryItem(pipeline, path);
    } else {
        CreateFileItem(pipeline, path, deviceFile);
    }
}

void WriteHeaderByte(uint8_t byte, ExtractionPipeline* pipeline) {
    if (pipeline->headerCount < SizeFieldBytes) {
        SetSizeByte(pipeline, byte);
        ++pipeline->headerCount;
        return;
    }
    const std::size_t index = static_cast<std::size_t>(pipeline->headerCount - SizeFieldBytes);
    if (index == NameFieldSize - 1 && byte != 0) {
        // Too long for any path; the field is never written beyond its end. No archive holds
        // such a name: the data is damaged.
        pipeline->name[index] = '\0';
        FailPipeline(pipeline, ErrorBufferTooSmall, pipeline->name, true);
        return;
    }
    pipeline->name[index] = static_cast<char>(byte);
    ++pipeline->headerCount;
    if (byte == 0) CompleteHeader(pipeline);
}

}  // namespace

void WritePayloadByte(uint8_t byte, ExtractionPipeline* pipeline) {
    WritePayloadBytes(&byte, 1, pipeline);
}

void WritePayloadBytes(const uint8_t* bytes, std::size_t count, ExtractionPipeline* pipeline) {
    std::size_t at = 0;
    while (at < count && pipeline->status == StatusOk) {
        if (pipeline->headerMode) {
            if (pipeline->headerCount == 0) pipeline->recordStart = pipeline->payloadBytes;
            ++pipeline->payloadBytes;
            WriteHeaderByte(bytes[at++], pipeline);
            continue;
        }
        // Content up to the end of this file or of the bytes given, whichever comes first.
        const uint64_t rest = pipeline->recordSize - pipeline->written;
        const std::size_t run = rest < count - at ? static_cast<std::size_t>(rest) : count - at;
        pipeline->payloadBytes += run;
        WriteContentBytes(bytes + at, run, pipeline);
        at += run;
    }
}

bool PayloadAtRecordBoundary(const ExtractionPipeline* pipeline) {
    return pipeline->headerMode && pipeline->headerCount == 0;
}

void CloseUnfinishedOutputFile(ExtractionPipeline* pipeline) {
    if (pipeline->outputFile == nullptr) return;
    OutputFile* file = pipeline->outputFile;
    pipeline->outputFile = nullptr;
    if (!pipeline->fileSystem->closeFile(pipeline->fileSystem, file)) {
        FailPipeline(pipeline, ErrorCannotCreateFile, pipeline->outputPath);
        return;
    }
    // Short as it is, it may stay where the caller keeps what a run made: marked like the rest.
    MarkClosedFile(pipeline, pipeline->outputPath);
}
