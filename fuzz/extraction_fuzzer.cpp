// A whole extraction (block reader, decryption, inflate, payload writer) of arbitrary data
// under a fixed key, with dataLength right, short, long or beyond 4 GiB, and a handler that may
// cancel. The data are the stored (encrypted) blocks, or plain bytes that the target encrypts
// first so that mutations reach the inflate and the writer. A failed run, rolled back, leaves
// the output folder empty; a successful one leaves exactly the tree of the records that an
// independent inflate of the same decrypted bytes gives; nothing outside changes.

#include <zlib.h>

#include <cstring>

#include "core/extraction_run.h"
#include "crypto/block_decryption.h"
#include "fuzz/fixed_archive_key.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/injection_guard.h"
#include "fuzz/payload_model.h"
#include "fuzz/scratch_root.h"
#include "tests/support/temp_directory.h"
#include "writer/block_encryption.h"

namespace {

uint64_t ChosenLength(const ExtractionSettings& settings, std::size_t dataSize) {
    switch (settings.length) {
        case LengthChoice::Shorter:
            return dataSize - std::min<std::size_t>(dataSize, settings.amount);
        case LengthChoice::Longer:
            return dataSize + settings.amount;
        case LengthChoice::BeyondFourGiB:
            return dataSize + (uint64_t{1} << 32);
        default:
            return dataSize;
    }
}

// The decrypted bytes the reader hands out: every block of the file from the data on (a short
// last block padded with zeros before decryption), cut at dataLength.
FuzzBytes DecryptedData(const FuzzBytes& stored, const ArchiveTrailer& trailer, uint64_t limit) {
    FuzzBytes plain;
    const std::size_t blocks = (stored.size() + BlockSize - 1) / BlockSize;
    for (std::size_t n = 0; n < blocks && plain.size() < limit; ++n) {
        uint8_t raw[BlockSize] = {};
        std::memcpy(raw, &stored[n * BlockSize],
                    std::min<std::size_t>(BlockSize, stored.size() - n * BlockSize));
        uint8_t block[BlockSize];
        DecryptBlock(&trailer, FuzzKey(), static_cast<uint32_t>(n), raw, block);
        plain.insert(plain.end(), block, block + BlockSize);
    }
    if (plain.size() > limit) plain.resize(static_cast<std::size_t>(limit));
    return plain;
}

// zlib's own reading of a complete stream; false when it does not end within the bytes.
bool InflateWhole(const FuzzBytes& stream, FuzzBytes* payload) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint8_t chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        payload->insert(payload->end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    GuardInjectionsAtExit(*argc, *argv);  // the seed "cancel" makes a cancel fire
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TempDirectory archiveFolder;  // beside the scratch root, not inside it
    static const std::string archivePath = archiveFolder / "archive.qra.exe";
    const ScratchRoot& scratch = ScratchRoot::Get();
    const ExtractionSettings settings = DecodeExtractionSettings(data, size);
    FuzzBytes stored(data + std::min(size, ExtractionSettingsSize), data + size);

    const uint64_t dataLength = ChosenLength(settings, stored.size());
    const ArchiveTrailer trailer = FuzzTrailer(FuzzStubSize, dataLength);
    if (settings.plain) {
        stored.resize((stored.size() + BlockSize - 1) / BlockSize * BlockSize, 0);
        for (std::size_t n = 0; n * BlockSize < stored.size(); ++n) {
            uint8_t* block = &stored[n * BlockSize];
            EncryptBlock(trailer.salt, FuzzKey(), static_cast<uint32_t>(n), block, block);
        }
    }
    FuzzBytes file(FuzzStubSize, 'M');
    file.insert(file.end(), stored.begin(), stored.end());
    WriteFileBytes(archivePath, file);

    CreatedItemList created{};
    FuzzRun run;
    run.collision = CollisionAnswer::MoveAside;
    run.cancelAtEvent = settings.cancelAtEvent;
    run.outputDirectory = &scratch.output();
    run.created = &created;
    // The run's own disk, as the program and qra extract through.
    FileSystem* confined = OpenConfinedFileSystem(scratch.output().c_str());
    Require(confined != nullptr, "the output folder cannot be opened");
    run.fileSystem = confined;
    const Status status = RunExtraction(&trailer, FuzzKey(), &created, archivePath.c_str(),
                                        scratch.output().c_str(), HandleFuzzEvent, &run, confined);

    PayloadModel model;
    if (status == StatusOk) {
        FuzzBytes payload;
        const bool ends = InflateWhole(DecryptedData(stored, trailer, dataLength), &payload);
        Require(ends, "a run succeeded although the stream does not end within dataLength");
        model = ModelPayload(payload.data(), payload.size());
    }
    FinishFuzzRun(status, run, status == StatusOk ? &model : nullptr);
    CloseConfinedFileSystem(confined);
    return 0;
}
