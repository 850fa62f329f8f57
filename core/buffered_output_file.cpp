#include "core/buffered_output_file.h"

#include <cstdlib>

struct OutputFile {
    std::FILE* stream;
    char buffer[OutputFileBufferSize];  // the stream's, until it is closed
};

OutputFile* AdoptOutputStream(std::FILE* stream) {
    if (stream == nullptr) return nullptr;
    OutputFile* file = static_cast<OutputFile*>(std::malloc(sizeof(OutputFile)));
    if (file == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    file->stream = stream;
    // Without it the runtime picks a few KiB; a failure leaves the stream with its own buffer.
    std::setvbuf(file->stream, file->buffer, _IOFBF, sizeof file->buffer);
    return file;
}

std::size_t WriteBufferedOutput(OutputFile* file, const uint8_t* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, file->stream);
}

bool CloseBufferedOutputFile(OutputFile* file) {
    // Flushed on its own first: some runtimes' fclose drops the error of its last write (Wine's
    // msvcrt does), and a full disk would pass for a file written whole.
    const bool flushed = std::fflush(file->stream) == 0;
    const bool closed = std::fclose(file->stream) == 0;
    std::free(file);
    return flushed && closed;
}
