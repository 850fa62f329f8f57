#include "core/payload_inflater.h"

#include <zlib.h>

#include <cstdlib>

#include "core/block_reader.h"
#include "core/payload_writer.h"
#include "crypto/secure_wipe.h"

static_assert(sizeof(void*) != 4 || sizeof(z_stream) == 56,
              "the 32-bit build hands zlib the stream size the archive format was made with");

namespace {

voidpf AllocateZeroed(voidpf, uInt items, uInt size) { return std::calloc(items, size); }

void Free(voidpf, voidpf memory) { std::free(memory); }

void HandOn(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) WritePayloadByte(bytes[i], pipeline);
}

// Fills the input buffer from the reader, up to a whole chunk or the end of the data.
void Refill(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* input, bool* endSeen) {
    unsigned count = 0;
    while (count < InflateChunkSize) {
        const int next = ReadArchiveByte(pipeline);
        if (next == EndOfData) {
            *endSeen = true;
            break;
        }
        input[count++] = static_cast<uint8_t>(next);
    }
    stream->next_in = input;
    stream->avail_in = count;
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

int RunStream(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* input, uint8_t* output) {
    bool endSeen = false;
    stream->next_in = input;
    stream->avail_in = 0;
    stream->next_out = output;
    stream->avail_out = InflateChunkSize;
    for (;;) {
        int flush = Z_FINISH;
        if (!endSeen) {
            // Also in the pass in which the end first appears: zlib gets its last input with
            // Z_NO_FLUSH, and Z_FINISH only drains what is left.
            if (stream->avail_in == 0) Refill(pipeline, stream, input, &endSeen);
            flush = Z_NO_FLUSH;
        }
        int result = inflate(stream, flush);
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
    uint8_t output[InflateChunkSize];
    const int result = RunStream(pipeline, &stream, input, output);
    inflateEnd(&stream);
    // Decrypted archive data, gone once handed on.
    SecureWipe(input, sizeof input);
    SecureWipe(output, sizeof output);
    if (result == Z_STREAM_END) return StatusOk;
    if (result == Z_MEM_ERROR) return ErrorOutOfMemory;
    return ErrorDamagedArchive;
}
