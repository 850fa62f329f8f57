#include "writer/piece_compression.h"

#include <zlib.h>

#include <cstring>
#include <utility>

#include "writer/side_by_side.h"

struct PieceCompressor::Piece {
    std::vector<uint8_t> input;  // PieceSize bytes of room, `used` of them filled
    std::size_t used = 0;
    Output output;
    uint32_t adler = 0;
    z_stream stream{};
    bool ready = false;  // deflateInit2 succeeded
    bool failed = false;
};

namespace {

// The zlib header's second byte as zlib itself writes it for `level` (its FLEVEL field, and
// the check bits that make the pair a multiple of 31).
uint8_t HeaderFlags(int level) {
    const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flags = flevel << 6;
    flags += 31 - ((0x78u * 256 + flags) % 31);
    return static_cast<uint8_t>(flags);
}

// A raw deflate of the piece, ended by a full flush: byte-aligned, the window forgotten.
void CompressPiece(PieceCompressor::Piece* piece) {
    z_stream& stream = piece->stream;
    piece->adler =
        static_cast<uint32_t>(adler32(1, piece->input.data(), static_cast<uInt>(piece->used)));
    if (!piece->ready || deflateReset(&stream) != Z_OK) {
        piece->failed = true;
        return;
    }
    PieceCompressor::Output& output = piece->output;
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(piece->used)) + 64;
    if (output.capacity < bound) {
        output.bytes.reset(new uint8_t[bound]);
        output.capacity = bound;
    }
    stream.next_in = piece->input.data();
    stream.avail_in = static_cast<uInt>(piece->used);
    stream.next_out = output.bytes.get();
    stream.avail_out = static_cast<uInt>(output.capacity);
    const int result = deflate(&stream, Z_FULL_FLUSH);
    // The bound leaves room for all of it: output that filled the room would be a fault.
    piece->failed = result != Z_OK || stream.avail_in != 0 || stream.avail_out == 0;
    output.size = output.capacity - stream.avail_out;
}

}  // namespace

PieceCompressor::PieceCompressor(int level, unsigned threads, StreamSink sink)
    : level_(level), sink_(std::move(sink)), adler_(1) {
    if (threads < 1) threads = 1;
    if (threads > MostCompressionThreads) threads = MostCompressionThreads;
    for (unsigned i = 0; i < threads; ++i) {
        Piece* piece = new Piece;
        pieces_.push_back(piece);
        piece->input.resize(PieceSize);
        piece->ready = deflateInit2(&piece->stream, level, Z_DEFLATED, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY) == Z_OK;
    }
}

PieceCompressor::~PieceCompressor() {
    for (Piece* piece : pieces_) {
        if (piece->ready) deflateEnd(&piece->stream);
        delete piece;
    }
}

bool PieceCompressor::Write(const uint8_t* bytes, std::size_t size, std::string* error) {
    if (!started_) {
        const uint8_t header[2] = {0x78, HeaderFlags(level_)};
        if (!sink_(header, sizeof header, error)) return false;
        started_ = true;
    }
    while (size > 0) {
        Piece* piece = pieces_[filling_];
        const std::size_t room = PieceSize - piece->used;
        const std::size_t taken = size < room ? size : room;
        std::memcpy(piece->input.data() + piece->used, bytes, taken);
        piece->used += taken;
        bytes += taken;
        size -= taken;
        if (piece->used < PieceSize) continue;
        if (++filling_ == pieces_.size() && !CompressBatch(filling_, error)) return false;
    }
    return true;
}

bool PieceCompressor::SendWaiting(std::string* error) {
    for (std::size_t i = 0; i < waitingCount_; ++i) {
        if (!sink_(waiting_[i].bytes.get(), waiting_[i].size, error)) return false;
    }
    waitingCount_ = 0;
    return true;
}

bool PieceCompressor::CompressBatch(std::size_t count, std::string* error) {
    // Task 0, on this thread, hands the batch before to the sink (encryption and the disk)
    // while the others compress this one.
    bool sent = true;
    std::string sendError;
    RunSideBySide(count + 1, [this, &sent, &sendError](std::size_t i) {
        if (i == 0) {
            sent = SendWaiting(&sendError);
        } else {
            CompressPiece(pieces_[i - 1]);
        }
    });
    if (!sent) {
        *error = sendError;
        return false;
    }
    if (waiting_.size() < count) waiting_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Piece* piece = pieces_[i];
        if (piece->failed) {
            *error = "compression failed (zlib could not deflate a piece)";
            return false;
        }
        adler_ = static_cast<uint32_t>(
            adler32_combine(adler_, piece->adler, static_cast<z_off_t>(piece->used)));
        std::swap(waiting_[i], piece->output);
        piece->used = 0;
    }
    waitingCount_ = count;
    filling_ = 0;
    return true;
}

bool PieceCompressor::Finish(std::string* error) {
    if (!Write(nullptr, 0, error)) return false;
    const std::size_t count = filling_ + (pieces_[filling_]->used > 0 ? 1 : 0);
    if (!CompressBatch(count, error) || !SendWaiting(error)) return false;
    // A final empty block (fixed codes), then the payload's Adler-32, most significant first.
    const uint8_t end[6] = {0x03,
                            0x00,
                            static_cast<uint8_t>(adler_ >> 24),
                            static_cast<uint8_t>(adler_ >> 16),
                            static_cast<uint8_t>(adler_ >> 8),
                            static_cast<uint8_t>(adler_)};
    return sink_(end, sizeof end, error);
}
