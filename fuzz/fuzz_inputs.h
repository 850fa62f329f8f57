#pragma once

// How the fuzz targets read their inputs, and how the corpus generator writes them. Each target
// takes a few leading bytes of settings and then the data the setting is about.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;

// --- archive location --------------------------------------------------------------------
// Byte 0 picks a layout: the file the program starts from and the files beside it. Then, for
// every file but the last, a 16-bit little-endian length; the rest are the files' contents in
// order, the last one taking what is left.
struct LocationLayout {
    std::string start;               // the executable's file name
    std::vector<std::string> files;  // the files written, in the order of their contents
    std::string folder;              // a folder beside them, or empty
};
const std::vector<LocationLayout>& LocationLayouts();
FuzzBytes EncodeLocationInput(uint8_t layout, const std::vector<FuzzBytes>& contents);
// Contents for the layout's files from an input (missing ones are empty).
std::vector<FuzzBytes> DecodeLocationContents(const uint8_t* data, std::size_t size,
                                              const LocationLayout& layout);

// --- payload writer ----------------------------------------------------------------------
enum class CollisionAnswer : uint8_t {
    TakeProposal = 0,  // the proposed path is written, nothing moved: an existing file fails
    MoveAside = 1,     // an existing file is moved aside first (qra extract --overwrite)
    Refuse = 2,        // an existing item stops the run with ErrorUserAbort (qra extract)
};
struct WriterSettings {
    CollisionAnswer collision = CollisionAnswer::TakeProposal;
    unsigned cancelAtEvent = 0;  // this status event (1-based) is answered ErrorUserAbort; 0 never
    // The disk has no room for this byte of content (1-based, over all files) and the ones after
    // it; 0: room for everything.
    unsigned failWritesFrom = 0;
};
constexpr std::size_t WriterSettingsSize = 4;  // collision, cancel, writes (16-bit LE)
FuzzBytes EncodeWriterInput(const WriterSettings& settings, const FuzzBytes& payload);
WriterSettings DecodeWriterSettings(const uint8_t* data, std::size_t size);

// --- whole extraction --------------------------------------------------------------------
enum class LengthChoice : uint8_t {
    DataSize = 0,       // dataLength is the size of the data
    Shorter = 1,        // less the amount
    Longer = 2,         // plus the amount
    BeyondFourGiB = 3,  // plus 2^32
};
struct ExtractionSettings {
    bool plain = false;  // the data are plain: the target encrypts them with the fixed key
    LengthChoice length = LengthChoice::DataSize;
    uint8_t amount = 0;
    unsigned cancelAtEvent = 0;  // as for the writer
};
constexpr std::size_t ExtractionSettingsSize = 3;  // flags, amount, cancel
FuzzBytes EncodeExtractionInput(const ExtractionSettings& settings, const FuzzBytes& data);
ExtractionSettings DecodeExtractionSettings(const uint8_t* data, std::size_t size);

// --- Utf16ToUtf8 -------------------------------------------------------------------------
struct ConversionSettings {
    bool lengthOnly = false;      // no destination
    bool noSource = false;        // source is null
    bool noByteCount = false;     // byteCount is null
    bool zeroTerminated = false;  // a zero unit follows the units; sourceUnits may pass it
    uint16_t destinationSize = 0;
    uint32_t sourceUnits = 0;  // 0xFFFF in the input stands for 0xFFFFFFFF
};
constexpr std::size_t ConversionSettingsSize = 5;  // flags, size (16-bit), units (16-bit)
FuzzBytes EncodeConversionInput(const ConversionSettings& settings,
                                const std::vector<uint16_t>& units);
ConversionSettings DecodeConversionSettings(const uint8_t* data, std::size_t size);
