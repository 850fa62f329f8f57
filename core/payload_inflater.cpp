#include "core/payload_inflater.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "base/secure_wipe.h"
#include "core/block_reader.h"
#include "core/payload_writer.h"

static_assert(sizeof(void*) != 4 || sizeof(z_stream) == 56,
              "the 32-bit build hands zlib the stream size the archive format was made with");

namespace {

voidpf AllocateZeroed(voidpf, uInt items, uInt size) { return std::calloc(items, size); }

void Free(voidpf, voidpf memory) { std::free(memory); }

void HandOn(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count) {
    if (count != 0) WritePayloadBytes(bytes, count, pipeline);
}

// Fills the input buffer from the reader, up to a whole chunk or the end of the data.
void Refill(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* input, bool* endSeen) {
    const std::size_t count = ReadArchiveBytes(pipeline, input, InflateChunkSize, endSeen);
    stream->next_in = input;
    stream->avail_in = static_cast<uInt>(count);
}

// zlib reported no progress (Z_BUF_ERROR): the output it still holds needs more room than the
// 512-byte buffer, so hand on what it produced and retry with a buffer twice as large, up to
// 8 MiB. Returns the last inflate result and points the stream back at the 512-byte buffer.
int GrowOutput(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* output, bool endSeen) {
    const int flush = endSeen ? Z_FINISH : Z_NO_FLUSH;
    uint8_t* buffer = output;
    uint32_t size = InflateChunkSize;
    uint8_t* heap = nullptr;
    int result = Z_BUF_ERROR;
    while (result == Z_BUF_ERROR && size < LargestGrowthBufferSize) {
        HandOn(pipeline, buffer, size - stream->avail_out);
        stream->next_out = buffer;  // what the buffer held is handed on
        stream->avail_out = size;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(heap, size * 2));
        if (grown == nullptr) break;  // ends the stream as stuck: damaged
        heap = grown;
        buffer = heap;
        size *= 2;
        stream->next_out = buffer;
        stream->avail_out = size;
        result = inflate(stream, flush);
    }
    if (heap != nullptr) {
        HandOn(pipeline, heap, size - stream->avail_out);
        std::free(heap);
    }
    stream->next_out = output;
    stream->avail_out = InflateChunkSize;
    return result;
}

// A whole input chunk is inflated through a wide output buffer, which spares zlib the slow
// path it takes whenever less than 258 bytes of output room are left: with 512-byte buffers
// that is half of all output. The writer still receives the stream exactly as the 512-byte
// buffer hands it on (every byte once, in 512-byte pieces, each at the point between reader
// calls where that buffer would have been full and its inflate call returned), so the order
// of reads, writes and events, and what a damaged stream leaves written, stay the same.
//
// `wide` starts at a 512-byte boundary of the output and its first 512 bytes are the 512-byte
// buffer of the driver; between chunks it holds the bytes of that buffer that are not handed
// on yet (fewer than 512), and the stream's output points just after them.

// Hands on everything in wide[0, used) but the piece the 512-byte buffer would still hold: a
// partial piece, or a full one whose inflate call would not have returned yet. Moves that
// piece to the start of `wide` and returns its size (0 to 512).
unsigned KeepLastPiece(ExtractionPipeline* pipeline, uint8_t* wide, unsigned used) {
    unsigned keep = used % InflateChunkSize;
    if (keep == 0 && used != 0) keep = InflateChunkSize;
    HandOn(pipeline, wide, used - keep);
    if (used != keep) std::memmove(wide, wide + used - keep, keep);
    return keep;
}

// zlib checks a match's distance only when it has room to copy it: a 512-byte buffer that is
// full at that point returns first and is handed on, and the error comes with the next call.
bool IsDistanceTooFarBack(const z_stream* stream) {
    return stream->msg != nullptr && std::strcmp(stream->msg, "invalid distance too far back") == 0;
}

// Every byte of the chunk but its last, through the whole wide buffer: zlib then stops where
// the last byte is needed, having made every output byte the bytes before it hold.
int InflateAllButLastByte(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* wide,
                          unsigned* pending) {
    stream->avail_in -= 1;
    int result;
    do {
        stream->next_out = wide + *pending;
        stream->avail_out = WideOutputSize - *pending;
        result = inflate(stream, Z_NO_FLUSH);
        *pending = KeepLastPiece(pipeline, wide, WideOutputSize - stream->avail_out);
    } while (result == Z_OK && stream->avail_out == 0);
    stream->avail_in += 1;
    // No progress once the wide buffer had been filled exactly: everything was made.
    if (result == Z_BUF_ERROR && stream->avail_in == 1) return Z_OK;
    if (result != Z_OK && result != Z_STREAM_END && *pending == InflateChunkSize &&
        IsDistanceTooFarBack(stream)) {
        HandOn(pipeline, wide, InflateChunkSize);
        *pending = 0;
    }
    return result;
}

// The last byte of the chunk, with the output room the 512-byte buffer would have, so zlib
// stops exactly where it would have stopped there before the next chunk is read.
int InflateLastByte(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* wide,
                    unsigned* pending) {
    for (;;) {
        // A full piece: the 512-byte buffer's inflate call is still running, without room.
        const unsigned room = *pending == InflateChunkSize ? 0 : InflateChunkSize - *pending;
        stream->next_out = wide + *pending;
        stream->avail_out = room;
        const int result = inflate(stream, Z_NO_FLUSH);
        *pending += room - stream->avail_out;
        if (result == Z_BUF_ERROR && room == 0) {
            // Nothing to do without room: that call had returned, its full buffer handed on.
            HandOn(pipeline, wide, InflateChunkSize);
            *pending = 0;
            continue;
        }
        if (result != Z_OK) return result;
        if (*pending == InflateChunkSize) {
            HandOn(pipeline, wide, InflateChunkSize);
            *pending = 0;
        }
        if (stream->avail_in == 0) return Z_OK;
    }
}

// One chunk read in full (not the one in which the data ended). Leaves the stream's output as
// the 512-byte buffer would be: its bytes not handed on at wide[0, pending), room after them.
int InflateWholeChunk(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* wide) {
    unsigned pending = static_cast<unsigned>(stream->next_out - wide);
    int result = Z_OK;
    if (stream->avail_in > 1) result = InflateAllButLastByte(pipeline, stream, wide, &pending);
    if (result == Z_OK) result = InflateLastByte(pipeline, stream, wide, &pending);
    stream->next_out = wide + pending;
    stream->avail_out = InflateChunkSize - pending;
    return result;
}

int RunStream(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* input, uint8_t* output) {
    bool endSeen = false;
    stream->next_in = input;
    stream->avail_in = 0;
    stream->next_out = output;
    stream->avail_out = InflateChunkSize;
    for (;;) {
        int result;
        if (!endSeen) {
            if (stream->avail_in == 0) Refill(pipeline, stream, input, &endSeen);
            // Also in the pass in which the end first appears: zlib gets its last input with
            // Z_NO_FLUSH, and Z_FINISH only drains what is left.
            result =
                endSeen ? inflate(stream, Z_NO_FLUSH) : InflateWholeChunk(pipeline, stream, output);
        } else {
            result = inflate(stream, Z_FINISH);
        }
        if (result == Z_OK && stream->avail_out == 0) {
            HandOn(pipeline, output, InflateChunkSize);
            stream->next_out = output;
            stream->avail_out = InflateChunkSize;
        }
        if (result == Z_BUF_ERROR) {
            result = GrowOutput(pipeline, stream, output, endSeen);
        }
        if (result == Z_OK) continue;
        if (result == Z_STREAM_END) HandOn(pipeline, output, InflateChunkSize - stream->avail_out);
        return result;
    }
}

}  // namespace

Status InflatePayload(ExtractionPipeline* pipeline) {
    z_stream stream{};
    stream.zalloc = AllocateZeroed;
    stream.zfree = Free;
    stream.opaque = Z_NULL;
    const int initialised =
        inflateInit_(&stream, InflateZlibVersion, static_cast<int>(sizeof(z_stream)));
    if (initialised != Z_OK) {
        return initialised == Z_MEM_ERROR ? ErrorOutOfMemory : ErrorDamagedArchive;
    }
    uint8_t input[InflateChunkSize];
    uint8_t output[WideOutputSize];  // its first 512 bytes are the driver's output buffer
    const int result = RunStream(pipeline, &stream, input, output);
    inflateEnd(&stream);
    // Decrypted archive data, gone once handed on.
    SecureWipe(input, sizeof input);
    SecureWipe(output, sizeof output);
    if (result == Z_STREAM_END) return StatusOk;
    if (result == Z_MEM_ERROR) return ErrorOutOfMemory;
    return ErrorDamagedArchive;
}
