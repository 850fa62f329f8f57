// Writes an archive of empty files and folders under names given as they are, through the
// writer alone: for names `qra create` refuses to take from a disk (control characters),
// which an archive from elsewhere may still hold.
// Usage: archive_of_names OUT STUB PASSPHRASE NAME...   (a NAME ending in '/' is a folder)
#include <algorithm>
#include <cstdio>

#include "writer/archive_writer.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: archive_of_names OUT STUB PASSPHRASE NAME...\n", stderr);
        return 2;
    }
    std::vector<ArchiveEntry> entries;
    for (int i = 4; i < argc; ++i) {
        ArchiveEntry entry;
        entry.archiveName = argv[i];
        entry.isDirectory = !entry.archiveName.empty() && entry.archiveName.back() == '/';
        if (entry.isDirectory) entry.archiveName.pop_back();
        std::replace(entry.archiveName.begin(), entry.archiveName.end(), '/', '\\');
        entries.push_back(entry);
    }
    ArchiveOptions options;
    options.passphrase = argv[3];
    options.iterationCount = 5;
    std::string error;
    if (!WriteSelfContainedArchive(argv[2], entries, options, argv[1], &error)) {
        std::fprintf(stderr, "archive_of_names: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
