#include "core/run_journal.h"

#include <cstdlib>
#include <cstring>

#include "base/byte_order.h"
#include "base/secure_wipe.h"
#include "core/record_name.h"

const char JournalFileName[] = "~ZEMqra.jnl";

namespace {

const uint8_t Magic[8] = {'Z', 'E', 'M', 'q', 'r', 'a', 'J', 0};
constexpr std::size_t HeaderSize = 16;
// A record with two names of a whole path each, with their zeros, kind and check.
constexpr std::size_t LargestRecord = 1 + 2 * PathBufferSize + 2;
// Record offsets below this bit; the bit marks an 'A' whose copy the run hid.
constexpr uint32_t HiddenBit = 0x80000000u;

uint16_t Fletcher16(const uint8_t* bytes, std::size_t count) {
    unsigned low = 0, high = 0;
    for (std::size_t i = 0; i < count; ++i) {
        low = (low + bytes[i]) % 255;
        high = (high + low) % 255;
    }
    return static_cast<uint16_t>(high << 8 | low);
}

int NameCount(uint8_t kind) {
    switch (kind) {
        case RecordFolder:
        case RecordFile:
            return 1;
        case RecordAside:
            return 2;
        case RecordHidden:
        case RecordNotMade:
        case RecordSucceeded:
        case RecordEnded:
            return 0;
        default:
            return -1;
    }
}

bool Append(RunJournal* journal, const uint8_t* bytes, std::size_t count, bool flush) {
    const FileSystem* fs = journal->fileSystem;
    return fs->appendJournal(fs, journal->file, bytes, count) &&
           (!flush || fs->flushJournal(fs, journal->file));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The first `length` bytes of a and b are the same (neither may end before).
bool SameStart(const char* a, const char* b, std::size_t length) {
    for (std::size_t at = 0; at < length; ++at) {
        if (a[at] != b[at]) return false;
    }
    return true;
}

bool JournalPath(const char* outputDirectory, char (&path)[PathBufferSize]) {
    const std::size_t length = std::strlen(outputDirectory);
    if (length + sizeof JournalFileName > PathBufferSize) return false;
    std::memcpy(path, outputDirectory, length);
    std::memcpy(path + length, JournalFileName, sizeof JournalFileName);
    return true;
}

// One record as read: its kind and names (each ending with its zero), within the journal's
// bytes.
struct ReadRecord {
    uint8_t kind;
    bool fullPaths;
    const char* names[2];
};

// The record at `at`; its size, or 0 when it is damaged or cut short.
std::size_t ParseRecord(const uint8_t* data, std::size_t size, std::size_t at, ReadRecord* record) {
    if (at >= size) return 0;
    const uint8_t kind = data[at];
    const int names = NameCount(kind & ~JournalFullPaths);
    if (names < 0) return 0;
    record->kind = kind & ~JournalFullPaths;
    record->fullPaths = (kind & JournalFullPaths) != 0;
    std::size_t end = at + 1;
    for (int i = 0; i < names; ++i) {
        const void* zero = std::memchr(data + end, 0, size - end);
        if (zero == nullptr) return 0;
        const std::size_t length =
            static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - data) - end;
        if (length == 0 || length >= PathBufferSize) return 0;
        record->names[i] = reinterpret_cast<const char*>(data + end);
        end += length + 1;
    }
    if (size - end < 2 || (data[end] | data[end + 1] << 8) != Fletcher16(data + at, end - at)) {
        return 0;
    }
    return end + 2 - at;
}

// The journal of an earlier run, read whole, with the records that still count.
struct EarlierRun {
    uint8_t* data;
    std::size_t size;
    uint32_t* records;  // offsets, oldest first; HiddenBit on an 'A' whose copy was hidden
    std::size_t count;
    bool succeeded;
    bool ended;
};

void FreeEarlierRun(EarlierRun* run) {
    if (run->data != nullptr) SecureWipe(run->data, run->size);  // names of the archive
    std::free(run->data);
    std::free(run->records);
}

bool ReadWhole(const FileSystem* fs, JournalFile* file, EarlierRun* run) {
    std::size_t capacity = 0;
    for (;;) {
        if (run->size == capacity) {
            const std::size_t larger = capacity == 0 ? 4096 : capacity * 2;
            uint8_t* grown = static_cast<uint8_t*>(std::malloc(larger));
            if (grown == nullptr) return false;
            if (run->data != nullptr) {
                std::memcpy(grown, run->data, run->size);
                SecureWipe(run->data, run->size);
                std::free(run->data);
            }
            run->data = grown;
            capacity = larger;
        }
        const std::size_t got =
            fs->readJournal(fs, file, run->data + run->size, capacity - run->size);
        if (got == 0) return true;
        run->size += got;
    }
}

// The records that count: as far as they can be read, each 'N' taking the one before with it.
bool ListRecords(EarlierRun* run) {
    run->records = static_cast<uint32_t*>(std::malloc((run->size / 5 + 1) * sizeof(uint32_t)));
    if (run->records == nullptr) return false;
    ReadRecord record;
    std::size_t at = HeaderSize;
    while (std::size_t size = ParseRecord(run->data, run->size, at, &record)) {
        if (at >= HiddenBit) break;
        if (record.kind == RecordNotMade) {
            if (run->count > 0) --run->count;
        } else if (record.kind == RecordHidden) {
            if (run->count > 0) run->records[run->count - 1] |= HiddenBit;
        } else if (record.kind == RecordSucceeded) {
            run->succeeded = true;
        } else if (record.kind == RecordEnded) {
            run->ended = true;
        } else {
            run->records[run->count++] = static_cast<uint32_t>(at);
        }
        at += size;
    }
    return true;
}

void RecordAt(const EarlierRun& run, std::size_t index, ReadRecord* record) {
    ParseRecord(run.data, run.size, run.records[index] & ~HiddenBit, record);
}

// Name `which` of the record as a path: below the output folder (never leaving it), or full.
bool PathOf(const ReadRecord& record, int which, const char* folder, char (&path)[PathBufferSize]) {
    const std::size_t folderLength = record.fullPaths ? 0 : std::strlen(folder);
    const std::size_t length = std::strlen(record.names[which]);
    if (folderLength + length >= PathBufferSize) return false;
    std::memcpy(path, folder, folderLength);
    std::memcpy(path + folderLength, record.names[which], length + 1);
    return record.fullPaths || !LeavesOutputDirectory(path + folderLength);
}

bool SameFirstName(const ReadRecord& a, const ReadRecord& b) {
    return a.fullPaths == b.fullPaths && std::strcmp(a.names[0], b.names[0]) == 0;
}

// Newest first, as a rollback of the run itself: what it made goes, the user's files come back.
// Each step looks before it acts, so that doing it again changes nothing. A run that had
// succeeded is completed instead: each copy of a replaced file goes once the new file is on the
// disk.
void Settle(const FileSystem* fs, const EarlierRun& run, const char* folder) {
    char path[PathBufferSize];
    char copy[PathBufferSize];
    for (std::size_t i = run.count; i-- > 0;) {
        ReadRecord record;
        RecordAt(run, i, &record);
        if (!PathOf(record, 0, folder, path)) continue;
        const bool hidden = (run.records[i] & HiddenBit) != 0;
        if (record.kind == RecordAside) {
            if (!PathOf(record, 1, folder, copy) || !fs->pathExists(fs, copy)) continue;
            if (!fs->pathExists(fs, path)) {
                if (fs->renameFile(fs, copy, path) && hidden) fs->setHidden(fs, path, false);
            } else if (run.succeeded && fs->flushFile(fs, path)) {
                fs->deleteFile(fs, copy);
            }
        } else if (run.succeeded) {
            continue;
        } else if (record.kind == RecordFolder) {
            if (!record.fullPaths) fs->removeDirectory(fs, path);
        } else {
            ReadRecord before;
            if (i > 0) RecordAt(run, i - 1, &before);
            if (i > 0 && before.kind == RecordAside && SameFirstName(before, record)) {
                // Made in the place of a file moved aside: ours only while that copy is there
                // (once it is back under this name, the file is the user's).
                if (!PathOf(before, 1, folder, copy) || !fs->pathExists(fs, copy)) continue;
            } else if (record.fullPaths) {
                continue;  // outside the folder only a replaced file's place is taken back
            }
            if (fs->deleteFile(fs, path)) fs->deleteZoneMark(fs, path);
        }
    }
    SecureWipe(path, sizeof path);
    SecureWipe(copy, sizeof copy);
}

// Settles the journal just opened; the outcome says what it was.
JournalOutcome SettleJournal(const FileSystem* fs, JournalFile* file, const char* folder,
                             uint32_t codePage, uint32_t* journalCodePage) {
    EarlierRun run = {};
    JournalOutcome outcome = JournalCannotWrite;
    bool remove = false;
    if (ReadWhole(fs, file, &run)) {
        const std::size_t compared = run.size < sizeof Magic ? run.size : sizeof Magic;
        if (!SameStart(reinterpret_cast<const char*>(run.data),
                       reinterpret_cast<const char*>(Magic), compared)) {
            outcome = JournalNotOurs;
        } else if (run.size < HeaderSize) {
            // Killed before its header was whole: nothing was changed yet.
            outcome = JournalNoneFound;
            remove = true;
        } else if (LoadLittleEndian32(run.data + 8) - 1 >= JournalVersion) {
            outcome = JournalNotOurs;  // a version this one does not know
        } else if ((*journalCodePage = LoadLittleEndian32(run.data + 12)) != codePage) {
            outcome = JournalOtherCodePage;
        } else if (ListRecords(&run)) {
            remove = true;
            if (run.ended || run.count == 0) {
                outcome = JournalNoneFound;
            } else {
                Settle(fs, run, folder);
                outcome = run.succeeded ? JournalCompleted : JournalRolledBack;
            }
        }
    }
    FreeEarlierRun(&run);
    fs->closeJournal(fs, file, remove);
    return outcome;
}

JournalOutcome FromOpening(JournalOpening opening) {
    switch (opening) {
        case JournalMissing:
            return JournalNoneFound;
        case JournalBusy:
        case JournalTaken:
            return JournalInUse;
        case JournalForeign:
            return JournalNotOurs;
        default:
            return JournalCannotWrite;
    }
}

bool Settled(JournalOutcome outcome) {
    return outcome == JournalNoneFound || outcome == JournalRolledBack ||
           outcome == JournalCompleted;
}

}  // namespace

JournalOutcome RepairRunJournal(const FileSystem* fileSystem, const char* outputDirectory,
                                uint32_t codePage, uint32_t* journalCodePage) {
    char path[PathBufferSize];
    if (fileSystem->openJournal == nullptr) return JournalNoneFound;
    if (!JournalPath(outputDirectory, path)) return JournalCannotWrite;
    JournalOpening opening = JournalFailed;
    JournalFile* file = fileSystem->openJournal(fileSystem, path, false, &opening);
    if (file == nullptr) return FromOpening(opening);
    return SettleJournal(fileSystem, file, outputDirectory, codePage, journalCodePage);
}

JournalOutcome BeginRunJournal(RunJournal* journal, const FileSystem* fileSystem,
                               const char* outputDirectory, uint32_t codePage,
                               uint32_t* journalCodePage) {
    std::memset(journal, 0, sizeof *journal);
    char path[PathBufferSize];
    if (fileSystem->openJournal == nullptr) return JournalNoneFound;
    const std::size_t length = std::strlen(outputDirectory);
    if (!JournalPath(outputDirectory, path)) return JournalCannotWrite;
    JournalOutcome settled = JournalNoneFound;
    // A journal made by another run between a look and the making is looked at again, twice.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const JournalOutcome found =
            RepairRunJournal(fileSystem, outputDirectory, codePage, journalCodePage);
        if (!Settled(found)) return found;
        if (found != JournalNoneFound) settled = found;
        JournalOpening opening = JournalFailed;
        JournalFile* file = fileSystem->openJournal(fileSystem, path, true, &opening);
        if (file == nullptr && opening == JournalTaken) continue;
        if (file == nullptr) return FromOpening(opening);
        uint8_t header[HeaderSize];
        std::memcpy(header, Magic, sizeof Magic);
        StoreLittleEndian32(header + 8, JournalVersion);
        StoreLittleEndian32(header + 12, codePage);
        if (!fileSystem->appendJournal(fileSystem, file, header, sizeof header)) {
            fileSystem->closeJournal(fileSystem, file, true);
            return JournalCannotWrite;
        }
        journal->fileSystem = fileSystem;
        journal->file = file;
        std::memcpy(journal->folder, outputDirectory, length + 1);
        journal->folderLength = length;
        return settled;
    }
    return JournalInUse;
}

bool JournalStep(RunJournal* journal, JournalRecordKind kind, const char* path,
                 const char* copyPath) {
    if (journal == nullptr || journal->file == nullptr) return true;
    const char* names[2] = {path, copyPath};
    const int count = copyPath != nullptr ? 2 : 1;
    bool below = true;
    for (int i = 0; i < count; ++i) {
        below = below && SameStart(names[i], journal->folder, journal->folderLength) &&
                names[i][journal->folderLength] != '\0';
    }
    uint8_t record[LargestRecord];
    std::size_t size = 0;
    record[size++] = static_cast<uint8_t>(below ? kind : kind | JournalFullPaths);
    for (int i = 0; i < count; ++i) {
        const char* name = below ? names[i] + journal->folderLength : names[i];
        const std::size_t length = std::strlen(name) + 1;
        if (length > PathBufferSize) return false;
        std::memcpy(record + size, name, length);
        size += length;
    }
    const uint16_t check = Fletcher16(record, size);
    record[size++] = static_cast<uint8_t>(check);
    record[size++] = static_cast<uint8_t>(check >> 8);
    // The move of a user's file is on the disk before the file moves: a power cut never leaves
    // it under a name nothing leads back from.
    const bool written = Append(journal, record, size, kind == RecordAside);
    SecureWipe(record, size);
    return written;
}

bool JournalMark(RunJournal* journal, JournalRecordKind kind, bool flush) {
    if (journal == nullptr || journal->file == nullptr) return true;
    uint8_t record[3] = {kind, 0, 0};
    const uint16_t check = Fletcher16(record, 1);
    record[1] = static_cast<uint8_t>(check);
    record[2] = static_cast<uint8_t>(check >> 8);
    return Append(journal, record, sizeof record, flush);
}

void EndRunJournal(RunJournal* journal) {
    if (journal == nullptr || journal->file == nullptr) return;
    // Where a journal can only be removed once closed (Windows), a run that opens it in between
    // finds it settled.
    JournalMark(journal, RecordEnded);
    journal->fileSystem->closeJournal(journal->fileSystem, journal->file, true);
    journal->file = nullptr;
    SecureWipe(journal->folder, sizeof journal->folder);
}

bool NamesJournal(const char* path) {
    const char* name = path + std::strlen(path);
    while (name != path && !IsSeparator(name[-1])) --name;
    for (std::size_t i = 0; i < sizeof JournalFileName; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        char j = JournalFileName[i];
        if (j >= 'A' && j <= 'Z') j = static_cast<char>(j - 'A' + 'a');
        if (c != j) return false;
    }
    return true;
}
