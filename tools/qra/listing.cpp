#include "tools/qra/listing.h"

#include <cstdio>

namespace {

constexpr int SizeWidth = 12;

std::string Row(const std::string& size, const std::string& name) {
    char column[32];
    std::snprintf(column, sizeof column, "%*s", SizeWidth, size.c_str());
    return std::string(column) + "  " + name + "\n";
}

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string ListingHeader() { return Row("Size", "Name") + Row("------------", "----"); }

std::string ListingFileLine(const std::string& name, uint64_t size, ListingTotals* totals) {
    ++totals->files;
    totals->bytes += size;
    return Row(std::to_string(size), name);
}

std::string ListingFolderLine(const std::string& name, ListingTotals* totals) {
    ++totals->folders;
#ifdef _WIN32
    return Row("-", name + "\\");  // names show Windows' own separator there
#else
    return Row("-", name + "/");
#endif
}

std::string ListingFooter(const ListingTotals& totals) {
    return Row("------------", "----") +
           Row(std::to_string(totals.bytes), Counted(totals.files, "file", "files") + ", " +
                                                 Counted(totals.folders, "folder", "folders"));
}
