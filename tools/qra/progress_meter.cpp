#include "tools/qra/progress_meter.h"

#include <cstdio>

namespace {

constexpr double RedrawInterval = 0.1;

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Duration(double seconds) {
    const unsigned long whole = static_cast<unsigned long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string ByteCount(uint64_t bytes) {
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string ProgressLine(uint64_t done, uint64_t total, double elapsedSeconds) {
    const double fraction = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
    std::string line = std::string(percent) + "  " + ByteCount(done) + " of " + ByteCount(total);
    if (elapsedSeconds > 0 && done > 0) {
        const double rate = static_cast<double>(done) / elapsedSeconds;
        line += "  " + ByteCount(static_cast<uint64_t>(rate)) + "/s  " +
                Duration(static_cast<double>(total - done) / rate) + " left";
    }
    return line;
}

std::string ProgressRedraw(ProgressMeter* meter, uint64_t done, uint64_t total, double nowSeconds) {
    if (done >= total) return std::string();
    if (meter->lastDrawSeconds >= 0 && nowSeconds - meter->lastDrawSeconds < RedrawInterval) {
        return std::string();
    }
    meter->lastDrawSeconds = nowSeconds;
    std::string line = ProgressLine(done, total, nowSeconds - meter->startSeconds);
    const std::size_t width = line.size();
    // Spaces cover what a longer line before left; no terminal control sequences needed.
    if (width < meter->shownWidth) line.append(meter->shownWidth - width, ' ');
    meter->shownWidth = width;
    return "\r" + line;
}

std::string ProgressErase(ProgressMeter* meter) {
    if (meter->shownWidth == 0) return std::string();
    const std::string blank = "\r" + std::string(meter->shownWidth, ' ') + "\r";
    meter->shownWidth = 0;
    meter->lastDrawSeconds = -1;
    return blank;
}

std::string RunSummary(uint64_t files, uint64_t folders, uint64_t bytes, double seconds,
                       uint64_t kept) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    return "qra: " + Counted(files, "file", "files") + ", " +
           Counted(folders, "folder", "folders") + ", " + ByteCount(bytes) + " (" +
           Counted(bytes, "byte", "bytes") + ") in " + time +
           (kept != 0 ? "; " + Counted(kept, "existing file", "existing files") + " kept" : "") +
           "\n";
}
