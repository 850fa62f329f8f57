// What the independent pieces of create's zlib stream cost against one serial stream of the
// same payload: sizes and compression seconds of each, in memory, at one level.
// usage: create_stream_cost LEVEL PATH...   (paths as qra create takes them)
// Prints "piece_stream_bytes N", "serial_stream_bytes N", "piece_one_thread_seconds S",
// "serial_seconds S", one a line.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/qra/input_tree.h"
#include "writer/archive_writer.h"

namespace {

double SecondsNow() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: create_stream_cost LEVEL PATH...\n", stderr);
        return 2;
    }
    const int level = std::atoi(argv[1]);
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> problems, warnings;
    if (!CollectEntries(std::vector<std::string>(argv + 2, argv + argc), 1252, &entries, &problems,
                        &warnings)) {
        std::fprintf(stderr, "create_stream_cost: %s\n", problems.front().c_str());
        return 1;
    }
    std::vector<uint8_t> payload;
    std::string error;
    if (!BuildPayloadRecords(entries, &payload, &error)) {
        std::fprintf(stderr, "create_stream_cost: %s\n", error.c_str());
        return 1;
    }
    double started = SecondsNow();
    const std::vector<uint8_t> pieces = CompressPayload(payload, level, 1);
    const double pieceSeconds = SecondsNow() - started;
    uLongf serialSize = compressBound(static_cast<uLong>(payload.size()));
    std::vector<uint8_t> serial(serialSize);
    started = SecondsNow();
    if (compress2(serial.data(), &serialSize, payload.data(), static_cast<uLong>(payload.size()),
                  level) != Z_OK) {
        std::fputs("create_stream_cost: compress2 failed\n", stderr);
        return 1;
    }
    const double serialSeconds = SecondsNow() - started;
    std::printf("piece_stream_bytes %zu\nserial_stream_bytes %lu\n", pieces.size(),
                static_cast<unsigned long>(serialSize));
    std::printf("piece_one_thread_seconds %.3f\nserial_seconds %.3f\n", pieceSeconds,
                serialSeconds);
    return 0;
}
