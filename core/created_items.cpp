#include "core/created_items.h"

#include <cstring>
#include <new>

#include "base/secure_wipe.h"
#include "core/bounded_format.h"

namespace {

void FreePath(char* path) {
    if (path == nullptr) return;
    SecureWipe(path, std::strlen(path));
    delete[] path;
}

// Paths are names from the archive: they are wiped before their memory goes back.
void FreeItem(CreatedItem* item) {
    FreePath(item->path);
    FreePath(item->movedAsidePath);
    delete item;
}

char* CopyPath(const char* path) {
    const std::size_t size = std::strlen(path) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy != nullptr) std::memcpy(copy, path, size);
    return copy;
}

// Moves the file at `path` to a name in its folder that nothing uses: "~ZEMqra" and a number,
// ".tmp". The rename itself fails on any name in use (a dangling link of the user's too), so a
// name taken between a look and the move is passed over, never replaced. False when no name
// fits below 260 characters or the file cannot be moved.
bool MoveToFreeNameBeside(const char* path, const FileSystem* fileSystem, RunJournal* journal,
                          char (&aside)[PathBufferSize]) {
    const char* end = path + std::strlen(path);
    const char* nameStart = end;
    while (nameStart != path && nameStart[-1] != '\\' && nameStart[-1] != '/') --nameStart;
    const std::size_t folderLength = static_cast<std::size_t>(nameStart - path);
    for (unsigned number = 0; number < 10000; ++number) {
        const int written = FormatBounded(aside, PathBufferSize, "%.*s~ZEMqra%u.tmp",
                                          static_cast<int>(folderLength), path, number);
        if (written < 0 || static_cast<std::size_t>(written) >= PathBufferSize) return false;
        if (fileSystem->pathExists(fileSystem, aside)) continue;
        if (!JournalStep(journal, RecordAside, path, aside)) return false;
        if (fileSystem->renameFile(fileSystem, path, aside)) return true;
        JournalMark(journal, RecordNotMade);
        // Taken meanwhile: the next number. Anything else is the move's own failure.
        if (!fileSystem->pathExists(fileSystem, aside)) return false;
    }
    return false;
}

// An archive may hold a file named like one of this run's moved-aside copies (under that name,
// or another spelling of it): that copy has then just moved again. It is still the user's file,
// to be deleted after success or put back after failure, so its item follows it to the new
// name. It is recognised by being gone from where it was: the one rename that can take it is
// the one just made.
CreatedItem* MovedAgain(CreatedItemList* list, const FileSystem* fileSystem) {
    for (CreatedItem* item = list->head; item != nullptr; item = item->next) {
        if (item->movedAsidePath != nullptr &&
            !fileSystem->pathExists(fileSystem, item->movedAsidePath)) {
            return item;
        }
    }
    return nullptr;
}

// Puts a node with copies of the paths at the front; false (nothing changed) when out of memory.
bool PushItem(CreatedItemList* list, const char* path, bool isDirectory, const char* asidePath) {
    char* copy = CopyPath(path);
    char* asideCopy = asidePath != nullptr ? CopyPath(asidePath) : nullptr;
    CreatedItem* item = new (std::nothrow) CreatedItem;
    if (copy == nullptr || (asidePath != nullptr && asideCopy == nullptr) || item == nullptr) {
        FreePath(copy);
        FreePath(asideCopy);
        delete item;
        return false;
    }
    item->path = copy;
    item->isDirectory = isDirectory;
    item->movedAsidePath = asideCopy;
    item->zoneMarked = false;
    item->asideHidden = false;
    item->next = list->head;
    list->head = item;
    return true;
}

// Shows again a file whose copy the run hid.
void ShowAgain(const FileSystem* fileSystem, const char* path, bool hidden) {
    if (hidden) fileSystem->setHidden(fileSystem, path, false);
}

}  // namespace

void AttachRunJournal(CreatedItemList* list, RunJournal* journal) {
    list->journal = journal;
    list->beforeJournal = list->head;
}

Status RecordCreatedItem(CreatedItemList* list, const char* path, bool isDirectory) {
    return PushItem(list, path, isDirectory, nullptr) ? StatusOk : ErrorOutOfMemory;
}

Status MoveAsideExistingFile(CreatedItemList* list, const char* path,
                             const FileSystem* fileSystem) {
    char aside[PathBufferSize];
    if (NamesJournal(path) || !MoveToFreeNameBeside(path, fileSystem, list->journal, aside)) {
        return ErrorCannotCreateFile;
    }
    // Hidden while it waits; one hidden already stays so (its own attribute, put back with it).
    const bool hidden =
        fileSystem->setHidden != nullptr && fileSystem->setHidden(fileSystem, aside, true);
    if (hidden) JournalMark(list->journal, RecordHidden);
    if (CreatedItem* earlier = MovedAgain(list, fileSystem)) {
        char* asideCopy = CopyPath(aside);
        if (asideCopy == nullptr) {
            fileSystem->renameFile(fileSystem, aside, path);
            ShowAgain(fileSystem, path, hidden);
            return ErrorOutOfMemory;
        }
        FreePath(earlier->movedAsidePath);
        earlier->movedAsidePath = asideCopy;
        return StatusOk;
    }
    if (!PushItem(list, path, false, aside)) {
        fileSystem->renameFile(fileSystem, aside, path);
        ShowAgain(fileSystem, path, hidden);
        return ErrorOutOfMemory;
    }
    list->head->asideHidden = hidden;
    return StatusOk;
}

void RollBackCreatedItems(CreatedItemList* list, const FileSystem* fileSystem) {
    while (list->head != nullptr) {
        CreatedItem* item = list->head;
        if (item == list->beforeJournal) EndRunJournal(list->journal);
        list->head = item->next;
        if (item->movedAsidePath != nullptr) {
            // The file written in its place is newer, so it is gone already.
            fileSystem->deleteFile(fileSystem, item->path);
            if (fileSystem->renameFile(fileSystem, item->movedAsidePath, item->path)) {
                ShowAgain(fileSystem, item->path, item->asideHidden);
            }
        } else if (item->isDirectory) {
            fileSystem->removeDirectory(fileSystem, item->path);
        } else {
            // A file that cannot be deleted keeps its mark.
            if (fileSystem->deleteFile(fileSystem, item->path) && item->zoneMarked) {
                fileSystem->deleteZoneMark(fileSystem, item->path);
            }
        }
        FreeItem(item);
    }
    EndRunJournal(list->journal);
}

void DropCreatedItems(CreatedItemList* list, const FileSystem* fileSystem) {
    // A copy goes only once the file in its place is on the disk: a power cut right after
    // success then leaves one of them whole. Files that replaced nothing need no flush.
    bool replaced = false;
    for (CreatedItem* item = list->head; item != nullptr; item = item->next) {
        if (item->movedAsidePath == nullptr) continue;
        replaced = true;
        if (fileSystem->flushFile == nullptr || fileSystem->flushFile(fileSystem, item->path)) {
            continue;
        }
        ShowAgain(fileSystem, item->movedAsidePath, item->asideHidden);
        FreePath(item->movedAsidePath);
        item->movedAsidePath = nullptr;
    }
    JournalMark(list->journal, RecordSucceeded, replaced);
    while (list->head != nullptr) {
        CreatedItem* item = list->head;
        list->head = item->next;
        if (item->movedAsidePath != nullptr)
            fileSystem->deleteFile(fileSystem, item->movedAsidePath);
        FreeItem(item);
    }
    EndRunJournal(list->journal);
}

void SettleCreatedItems(Status status, CreatedItemList* list, const FileSystem* fileSystem) {
    if (status != StatusOk) {
        RollBackCreatedItems(list, fileSystem);
    } else {
        DropCreatedItems(list, fileSystem);
    }
}
