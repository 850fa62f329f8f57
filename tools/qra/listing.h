#pragma once

// The lines of `qra list -l`: each file's size, folders marked with a trailing '/', and the
// totals at the end, in the manner of `unzip -l`.

#include <cstdint>
#include <string>

struct ListingTotals {
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;
};

std::string ListingHeader();

// Counts the item into `totals` and returns its line.
std::string ListingFileLine(const std::string& name, uint64_t size, ListingTotals* totals);
std::string ListingFolderLine(const std::string& name, ListingTotals* totals);

// The closing rule and the totals: bytes under the sizes, then "N files, M folders".
std::string ListingFooter(const ListingTotals& totals);
