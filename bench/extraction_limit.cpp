// The composed limit of one extraction: the archive's blocks decrypted alone, then its zlib
// stream inflated alone (into a buffer that is thrown away; by inflate, and by inflateBack as
// the payload's driver inflates it), each timed by itself, the data already in memory. No file
// is written; the sum is what reader and inflate cost without the pipeline and the disk around
// them.
//
// usage: extraction_limit ARCHIVE PASSPHRASE_FILE [REPEATS]
// Prints one line per stage with the median of REPEATS (default 5) runs.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/archive_location.h"
#include "crypto/block_decryption.h"
#include "crypto/key_derivation.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work>
double MedianSeconds(int repeats, Work work) {
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Median(seconds);
}

// Inflates the whole stream with an output buffer of outputSize bytes; returns the bytes made.
uint64_t InflateAll(const std::vector<uint8_t>& stream, std::size_t outputSize) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    std::vector<uint8_t> output(outputSize);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint64_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        result = inflate(&z, Z_NO_FLUSH);
        produced += output.size() - z.avail_out;
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? produced : 0;
}

unsigned InflateBackInput(void*, z_const unsigned char**) { return 0; }  // all is given at once

struct InflateBackSink {
    uint64_t produced = 0;
    uLong check = adler32(0, Z_NULL, 0);
};

int InflateBackOutput(void* context, unsigned char* bytes, unsigned count) {
    InflateBackSink* sink = static_cast<InflateBackSink*>(context);
    sink->produced += count;
    sink->check = adler32(sink->check, bytes, count);
    return 0;
}

// Inflates the whole stream with inflateBack as the payload's driver does: the zlib header
// skipped, raw deflate into a 32 KiB window, the Adler-32 of the output compared with the
// trailer. Returns the bytes made (0 when the stream does not end or check).
uint64_t InflateBackAll(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> window(32 * 1024);
    z_stream z{};
    if (stream.size() < 6 || inflateBackInit(&z, 15, window.data()) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(stream.data() + 2);
    z.avail_in = static_cast<uInt>(stream.size() - 2);
    InflateBackSink sink;
    const int result = inflateBack(&z, InflateBackInput, nullptr, InflateBackOutput, &sink);
    uLong trailer = 0;
    for (unsigned i = 0; i < 4 && i < z.avail_in; ++i) trailer = trailer << 8 | z.next_in[i];
    const bool ends = result == Z_STREAM_END && z.avail_in >= 4 && trailer == sink.check;
    inflateBackEnd(&z);
    return ends ? sink.produced : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: extraction_limit ARCHIVE PASSPHRASE_FILE [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    ArchiveTrailer trailer;
    char archivePath[PathBufferSize];
    ArchiveLocationFailure failure;
    if (!FindArchive(argv[1], &trailer, archivePath, &failure)) {
        std::fprintf(stderr, "extraction_limit: no archive in %s\n", argv[1]);
        return 1;
    }
    std::string passphrase;
    std::getline(std::ifstream(argv[2]), passphrase);
    Cast5Context* key = nullptr;
    if (!CheckPassphrase(passphrase.c_str(), &trailer, &key)) {
        std::fprintf(stderr, "extraction_limit: wrong passphrase\n");
        return 1;
    }

    const uint64_t blocks = trailer.dataLength / BlockSize + 1;
    std::vector<uint8_t> raw(blocks * BlockSize, 0);
    std::FILE* file = std::fopen(archivePath, "rb");
    if (file == nullptr || std::fseek(file, static_cast<long>(trailer.dataOffset), SEEK_SET) != 0) {
        std::fprintf(stderr, "extraction_limit: cannot read %s\n", archivePath);
        return 1;
    }
    const std::size_t got = std::fread(raw.data(), 1, raw.size(), file);
    static_cast<void>(got);  // the end of the file reads as zeros, as in the reader
    std::fclose(file);

    std::vector<uint8_t> plain(raw.size());
    const double decryptSeconds = MedianSeconds(repeats, [&] {
        for (uint64_t n = 0; n < blocks; ++n) {
            DecryptBlock(&trailer, key, static_cast<uint32_t>(n), &raw[n * BlockSize],
                         &plain[n * BlockSize]);
        }
    });
    ReleaseKeySchedule(key);
    plain.resize(trailer.dataLength);

    uint64_t produced = 0;
    const double inflateSeconds =
        MedianSeconds(repeats, [&] { produced = InflateAll(plain, 64 * 1024); });
    const double inflate512Seconds = MedianSeconds(repeats, [&] { InflateAll(plain, 512); });
    uint64_t producedBack = 0;
    const double inflateBackSeconds =
        MedianSeconds(repeats, [&] { producedBack = InflateBackAll(plain); });
    if (produced == 0) {
        std::fprintf(stderr, "extraction_limit: the stream does not inflate\n");
        return 1;
    }
    const double mib = 1024.0 * 1024.0;
    std::printf("payload_bytes %llu\n", static_cast<unsigned long long>(produced));
    std::printf("stream_bytes %llu\n", static_cast<unsigned long long>(trailer.dataLength));
    std::printf("decrypt_seconds %.4f  # %.1f MiB/s of archive data\n", decryptSeconds,
                static_cast<double>(raw.size()) / mib / decryptSeconds);
    std::printf("inflate_seconds %.4f  # %.1f MiB/s of output, 64 KiB output buffer\n",
                inflateSeconds, static_cast<double>(produced) / mib / inflateSeconds);
    std::printf("inflate512_seconds %.4f  # %.1f MiB/s of output, 512-byte output buffer\n",
                inflate512Seconds, static_cast<double>(produced) / mib / inflate512Seconds);
    if (producedBack == produced) {
        std::printf(
            "inflate_back_seconds %.4f  # %.1f MiB/s of output, inflateBack into a 32 KiB window\n",
            inflateBackSeconds, static_cast<double>(produced) / mib / inflateBackSeconds);
    }
    std::printf("limit_seconds %.4f  # decrypt + inflate\n", decryptSeconds + inflateSeconds);
    return 0;
}
