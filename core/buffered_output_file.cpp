#include "core/buffered_output_file.h"

#include <cstdio>
#include <cstdlib>

struct OutputFile {
    std::FILE* stream;
    char buffer[OutputFileBufferSize];  // the stream's, until it is closed
};

OutputFile* OpenBufferedOutputFile(const char* path) {
    OutputFile* file = static_cast<OutputFile*>(std::malloc(sizeof(OutputFile)));
    if (file == nullptr) return nullptr;
    file->stream = std::fopen(path, "wb");
    if (file->stream == nullptr) {
        std::free(file);
        return nullptr;
    }
    // Without it the runtime picks a few KiB; a failure leaves the stream with its own buffer.
    std::setvbuf(file->stream, file->buffer, _IOFBF, sizeof file->buffer);
    return file;
}

bool WriteBufferedOutputByte(OutputFile* file, uint8_t byte) {
    return std::fputc(byte, file->stream) != EOF;
}

std::size_t WriteBufferedOutputBytes(OutputFile* file, const uint8_t* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, file->stream);
}

bool CloseBufferedOutputFile(OutputFile* file) {
    const bool closed = std::fclose(file->stream) == 0;
    std::free(file);
    return closed;
}
