#include "core/created_items.h"

#include <cstring>
#include <new>

#include "crypto/secure_wipe.h"

namespace {

// Paths are names from the archive: they are wiped before their memory goes back.
void FreeItem(CreatedItem* item) {
    SecureWipe(item->path, std::strlen(item->path));
    delete[] item->path;
    delete item;
}

}  // namespace

Status RecordCreatedItem(CreatedItemList* list, const char* path, bool isDirectory) {
    const std::size_t size = std::strlen(path) + 1;
    char* copy = new (std::nothrow) char[size];
    CreatedItem* item = new (std::nothrow) CreatedItem;
    if (copy == nullptr || item == nullptr) {
        delete[] copy;
        delete item;
        return ErrorOutOfMemory;
    }
    std::memcpy(copy, path, size);
    item->path = copy;
    item->isDirectory = isDirectory;
    item->next = list->head;
    list->head = item;
    return StatusOk;
}

void RollBackCreatedItems(CreatedItemList* list, const FileSystem* fileSystem) {
    while (list->head != nullptr) {
        CreatedItem* item = list->head;
        list->head = item->next;
        if (item->isDirectory) {
            fileSystem->removeDirectory(item->path);
        } else {
            fileSystem->deleteFile(item->path);
        }
        FreeItem(item);
    }
}

void DropCreatedItems(CreatedItemList* list) {
    while (list->head != nullptr) {
        CreatedItem* item = list->head;
        list->head = item->next;
        FreeItem(item);
    }
}
