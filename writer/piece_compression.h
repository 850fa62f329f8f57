#pragma once

// One zlib stream made of independent pieces: the payload is cut into pieces of PieceSize
// input bytes, each deflated on its own (no reference back into an earlier piece) and ended by
// a full flush, so a piece starts byte-aligned with nothing before it needed; the pieces follow
// one zlib header and end with a final empty block and the Adler-32 of the whole payload,
// joined from the pieces' own. Any zlib reads it as an ordinary stream. The pieces can be
// compressed side by side: the stream is the same byte for byte whatever the number of threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr std::size_t PieceSize = 1u << 20;

// The most threads -j takes: each holds a piece's input and output at once, and the output of
// the batch before waits while the next is compressed (some 3 MiB a thread in all).
constexpr unsigned MostCompressionThreads = 16;

// Receives the stream's bytes in order.
using StreamSink = std::function<bool(const uint8_t* bytes, std::size_t size, std::string* error)>;

class PieceCompressor {
   public:
    // `threads` pieces are compressed at once (1 to MostCompressionThreads).
    PieceCompressor(int level, unsigned threads, StreamSink sink);
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    bool Write(const uint8_t* bytes, std::size_t size, std::string* error);
    // Compresses what is left and writes the stream's end.
    bool Finish(std::string* error);

    struct Piece;  // a piece's input, its compressed form and its own deflate state

    // Room for compressed bytes, left untouched (and so out of memory) until written.
    struct Output {
        std::unique_ptr<uint8_t[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };

   private:
    // Compresses the first `count` pieces while the batch before goes to the sink.
    bool CompressBatch(std::size_t count, std::string* error);
    bool SendWaiting(std::string* error);

    int level_;
    StreamSink sink_;
    std::vector<Piece*> pieces_;
    // The batch before, compressed, in order: it goes to the sink beside the next compression.
    std::vector<Output> waiting_;
    std::size_t waitingCount_ = 0;
    std::size_t filling_ = 0;  // the piece being filled
    bool started_ = false;
    uint32_t adler_;
};
