#include "core/zone_mark.h"

#include <cstring>

namespace {

bool ReadMarkOf(const FileSystem* fileSystem, const char* path, ZoneMark* mark) {
    const std::size_t size =
        fileSystem->readZoneMark(fileSystem, path, mark->bytes, sizeof mark->bytes);
    mark->size = size <= sizeof mark->bytes ? size : 0;
    return mark->size != 0;
}

// The newest file item at path that this run created itself (not a moved-aside copy).
CreatedItem* CreatedFileAt(CreatedItemList* list, const char* path) {
    for (CreatedItem* item = list->head; item != nullptr; item = item->next) {
        if (!item->isDirectory && item->movedAsidePath == nullptr &&
            std::strcmp(item->path, path) == 0) {
            return item;
        }
    }
    return nullptr;
}

}  // namespace

ZoneMark ReadArchiveZoneMark(const FileSystem* fileSystem, const char* dataPath,
                             const char* executablePath) {
    ZoneMark mark{};
    if (ReadMarkOf(fileSystem, dataPath, &mark)) return mark;
    if (executablePath != nullptr && std::strcmp(executablePath, dataPath) != 0) {
        ReadMarkOf(fileSystem, executablePath, &mark);
    }
    return mark;
}

void MarkCreatedFile(const FileSystem* fileSystem, const ZoneMark* mark, CreatedItemList* list,
                     const char* path) {
    if (mark == nullptr || mark->size == 0) return;
    CreatedItem* item = CreatedFileAt(list, path);
    if (item == nullptr) return;  // not ours to mark
    item->zoneMarked = true;      // whatever part of it reaches the disk, rollback removes
    if (!fileSystem->writeZoneMark(fileSystem, path, mark->bytes, mark->size)) {
        fileSystem->deleteZoneMark(fileSystem, path);  // never half a mark
    }
}
