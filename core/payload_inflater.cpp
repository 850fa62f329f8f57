#include "core/payload_inflater.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "base/secure_wipe.h"

static_assert(InflateWindowSize <= HandOnLimit, "the seam takes a whole window at a time");
static_assert(sizeof(void*) != 4 || sizeof(z_stream) == 56,
              "the 32-bit build hands zlib the stream size the archive format was made with");

namespace {

// What inflateBack's two callbacks share during one stream.
struct InflateRun {
    ExtractionPipeline* pipeline;
    uint8_t* input;  // one chunk of decrypted archive data
    bool endSeen;    // the reader has reported the end of the data
    uLong check;     // Adler-32 of every byte made so far
    // The last piece of output made (1 to 512 bytes, from a 512-byte boundary of the stream),
    // not handed on yet: see HandOnAllButLastPiece.
    uint8_t held[InflateChunkSize];
    unsigned heldCount;
};

voidpf AllocateZeroed(voidpf, uInt items, uInt size) { return std::calloc(items, size); }

void Free(voidpf, voidpf memory) { std::free(memory); }

// inflateBack's input: the next chunk from the reader; 0 once the data has ended (also when
// the run has stopped: the reader then reports the end).
unsigned PullChunk(void* context, z_const unsigned char** next) {
    InflateRun* run = static_cast<InflateRun*>(context);
    *next = run->input;
    if (run->endSeen) return 0;
    return static_cast<unsigned>(PullThrough(run->pipeline->stages, run->pipeline, run->input,
                                             InflateChunkSize, &run->endSeen));
}

void HandOnHeld(InflateRun* run) {
    if (run->heldCount != 0)
        HandOnThrough(run->pipeline->stages, run->pipeline, run->held, run->heldCount);
    run->heldCount = 0;
}

// The writer gets the output in whole 512-byte pieces, and the last piece made waits until
// more output follows it: a stream found damaged later leaves written what a 512-byte output
// buffer handed on before the damage showed, not the window's worth inflateBack holds.
void HandOnAllButLastPiece(InflateRun* run, const uint8_t* bytes, unsigned count) {
    while (count != 0) {
        if (run->heldCount == InflateChunkSize) HandOnHeld(run);
        if (run->heldCount == 0 && count > InflateChunkSize) {
            // Whole pieces straight from the window, all but the last.
            const unsigned whole = (count - 1) / InflateChunkSize * InflateChunkSize;
            HandOnThrough(run->pipeline->stages, run->pipeline, bytes, whole);
            bytes += whole;
            count -= whole;
        }
        unsigned take = InflateChunkSize - run->heldCount;
        if (take > count) take = count;
        std::memcpy(run->held + run->heldCount, bytes, take);
        run->heldCount += take;
        bytes += take;
        count -= take;
    }
}

// inflateBack's output: the window each time it is full, and what it holds at the end.
// Non-zero stops inflateBack at once when the run has stopped: the writer would ignore every
// further byte, and the reader has nothing more to give.
int PushOutput(void* context, unsigned char* bytes, unsigned count) {
    InflateRun* run = static_cast<InflateRun*>(context);
    run->check = adler32(run->check, bytes, count);
    HandOnAllButLastPiece(run, bytes, count);
    return IsStoppedThrough(run->pipeline->stages, run->pipeline);
}

// Bytes of the stream around the deflate data (the zlib header and trailer): first what is
// left of the current chunk, then further chunks. False when the data ends first.
bool TakeBytes(InflateRun* run, z_stream* stream, uint8_t* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (stream->avail_in == 0) {
            stream->avail_in = PullChunk(run, &stream->next_in);
            if (stream->avail_in == 0) return false;
        }
        bytes[i] = *stream->next_in++;
        --stream->avail_in;
    }
    return true;
}

// The zlib header: deflate with a window of at most 32 KiB, a header check that holds, and no
// preset dictionary (an archive brings none).
bool IsUsableHeader(const uint8_t header[2]) {
    const unsigned method = header[0] & 0x0Fu;
    const unsigned windowBits = (header[0] >> 4) + 8u;
    const bool checkHolds = (header[0] * 256u + header[1]) % 31 == 0;
    const bool presetDictionary = (header[1] & 0x20u) != 0;
    return method == Z_DEFLATED && windowBits <= MAX_WBITS && checkHolds && !presetDictionary;
}

// A 512-byte output buffer that is full when a match turns out to reach too far back has been
// handed on already: zlib's inflate checks the distance only once it has room to copy.
bool IsDistanceTooFarBack(const z_stream* stream) {
    return stream->msg != nullptr && std::strcmp(stream->msg, "invalid distance too far back") == 0;
}

Status RunStream(InflateRun* run, z_stream* stream) {
    uint8_t header[2];
    if (!TakeBytes(run, stream, header, sizeof header) || !IsUsableHeader(header)) {
        return ErrorDamagedArchive;
    }
    const int result = inflateBack(stream, PullChunk, run, PushOutput, run);
    if (result == Z_BUF_ERROR) {
        // The data ran out (or the run stopped): a 512-byte buffer would have handed on all it
        // held when zlib found no more input.
        HandOnHeld(run);
        return ErrorDamagedArchive;
    }
    if (result != Z_STREAM_END) {
        // Damaged deflate data: the last piece stays back, but for the one full piece that a
        // 512-byte buffer would have handed on.
        if (run->heldCount == InflateChunkSize && IsDistanceTooFarBack(stream)) HandOnHeld(run);
        return ErrorDamagedArchive;
    }
    uint8_t trailer[4];
    if (!TakeBytes(run, stream, trailer, sizeof trailer)) {
        HandOnHeld(run);  // the data ran out, as above
        return ErrorDamagedArchive;
    }
    const uLong expected = (uLong{trailer[0]} << 24) | (uLong{trailer[1]} << 16) |
                           (uLong{trailer[2]} << 8) | uLong{trailer[3]};
    if (expected != run->check) return ErrorDamagedArchive;
    HandOnHeld(run);
    return StatusOk;
}

}  // namespace

Status InflatePayload(ExtractionPipeline* pipeline) {
    uint8_t* window = static_cast<uint8_t*>(std::calloc(1, InflateWindowSize));
    if (window == nullptr) return ErrorOutOfMemory;
    uint8_t input[InflateChunkSize];
    InflateRun run{};
    run.pipeline = pipeline;
    run.input = input;
    run.check = adler32(0, Z_NULL, 0);
    z_stream stream{};
    stream.zalloc = AllocateZeroed;
    stream.zfree = Free;
    stream.opaque = Z_NULL;
    stream.next_in = input;
    stream.avail_in = 0;
    const int initialised = inflateBackInit_(&stream, MAX_WBITS, window, InflateZlibVersion,
                                             static_cast<int>(sizeof(z_stream)));
    Status ending = initialised == Z_MEM_ERROR ? ErrorOutOfMemory : ErrorDamagedArchive;
    if (initialised == Z_OK) {
        ending = RunStream(&run, &stream);
        inflateBackEnd(&stream);
    }
    // Decrypted archive data and what it inflated to, gone once handed on.
    SecureWipe(input, sizeof input);
    SecureWipe(run.held, sizeof run.held);
    SecureWipe(window, InflateWindowSize);
    std::free(window);
    return ending;
}
