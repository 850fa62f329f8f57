#include "fuzz/fuzz_inputs.h"

#include <algorithm>

namespace {

uint8_t At(const uint8_t* data, std::size_t size, std::size_t index) {
    return index < size ? data[index] : 0;
}

unsigned Le16(const uint8_t* data, std::size_t size, std::size_t index) {
    return At(data, size, index) | static_cast<unsigned>(At(data, size, index + 1)) << 8;
}

void PutLe16(FuzzBytes* bytes, unsigned value) {
    bytes->push_back(static_cast<uint8_t>(value));
    bytes->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

const std::vector<LocationLayout>& LocationLayouts() {
    // A stem that makes the executable's path reach 260 characters in any scratch folder.
    static const std::string longStem(240, 'L');
    static const std::vector<LocationLayout> layouts = {
        {"a.qra.exe", {"a.qra.exe"}, ""},
        {"a.decoder.qra.exe", {"a.decoder.qra.exe", "a.qra.exe"}, ""},
        {"a.decoder.qra.exe", {"a.decoder.qra.exe"}, ""},
        {"Data.Decoder.QRA.exe.old", {"Data.Decoder.QRA.exe.old", "Data.qra.exe"}, ""},
        {"z.decoder.decoder.qra.exe",
         {"z.decoder.decoder.qra.exe", "z.decoder.qra.exe", "z.qra.exe"},
         ""},
        {"a.decoder.qra.exe", {"a.decoder.qra.exe"}, "a.qra.exe"},
        {longStem + ".qra.exe", {longStem + ".qra.exe"}, ""},
    };
    return layouts;
}

FuzzBytes EncodeLocationInput(uint8_t layout, const std::vector<FuzzBytes>& contents) {
    FuzzBytes input{layout};
    for (std::size_t i = 0; i + 1 < contents.size(); ++i) {
        PutLe16(&input, static_cast<unsigned>(contents[i].size()));
    }
    for (const FuzzBytes& content : contents)
        input.insert(input.end(), content.begin(), content.end());
    return input;
}

std::vector<FuzzBytes> DecodeLocationContents(const uint8_t* data, std::size_t size,
                                              const LocationLayout& layout) {
    const std::size_t files = layout.files.size();
    std::vector<std::size_t> lengths;
    std::size_t at = 1;
    for (std::size_t i = 0; i + 1 < files; ++i, at += 2) lengths.push_back(Le16(data, size, at));
    std::vector<FuzzBytes> contents;
    for (std::size_t i = 0; i < files; ++i) {
        const std::size_t left = at < size ? size - at : 0;
        const std::size_t length = i + 1 < files ? std::min(lengths[i], left) : left;
        contents.emplace_back(data + std::min(at, size), data + std::min(at, size) + length);
        at += length;
    }
    return contents;
}

FuzzBytes EncodeWriterInput(const WriterSettings& settings, const FuzzBytes& payload) {
    FuzzBytes input{static_cast<uint8_t>(settings.collision),
                    static_cast<uint8_t>(settings.cancelAtEvent)};
    PutLe16(&input, settings.failWritesFrom);
    input.insert(input.end(), payload.begin(), payload.end());
    return input;
}

WriterSettings DecodeWriterSettings(const uint8_t* data, std::size_t size) {
    WriterSettings settings;
    settings.collision = static_cast<CollisionAnswer>(At(data, size, 0) % 3);
    settings.cancelAtEvent = At(data, size, 1);
    settings.failWritesFrom = Le16(data, size, 2);
    return settings;
}

FuzzBytes EncodeExtractionInput(const ExtractionSettings& settings, const FuzzBytes& data) {
    FuzzBytes input{static_cast<uint8_t>((settings.plain ? 1 : 0) |
                                         static_cast<unsigned>(settings.length) << 1),
                    settings.amount, static_cast<uint8_t>(settings.cancelAtEvent)};
    input.insert(input.end(), data.begin(), data.end());
    return input;
}

ExtractionSettings DecodeExtractionSettings(const uint8_t* data, std::size_t size) {
    ExtractionSettings settings;
    const uint8_t flags = At(data, size, 0);
    settings.plain = (flags & 1) != 0;
    settings.length = static_cast<LengthChoice>((flags >> 1) & 3);
    settings.amount = At(data, size, 1);
    settings.cancelAtEvent = At(data, size, 2);
    return settings;
}

FuzzBytes EncodeConversionInput(const ConversionSettings& settings,
                                const std::vector<uint16_t>& units) {
    FuzzBytes input{
        static_cast<uint8_t>((settings.lengthOnly ? 1 : 0) | (settings.noSource ? 2 : 0) |
                             (settings.noByteCount ? 4 : 0) | (settings.zeroTerminated ? 8 : 0))};
    PutLe16(&input, settings.destinationSize);
    PutLe16(&input, settings.sourceUnits == 0xFFFFFFFFu ? 0xFFFFu : settings.sourceUnits);
    for (uint16_t unit : units) PutLe16(&input, unit);
    return input;
}

ConversionSettings DecodeConversionSettings(const uint8_t* data, std::size_t size) {
    ConversionSettings settings;
    const uint8_t flags = At(data, size, 0);
    settings.lengthOnly = (flags & 1) != 0;
    settings.noSource = (flags & 2) != 0;
    settings.noByteCount = (flags & 4) != 0;
    settings.zeroTerminated = (flags & 8) != 0;
    settings.destinationSize = static_cast<uint16_t>(Le16(data, size, 1));
    const unsigned units = Le16(data, size, 3);
    settings.sourceUnits = units == 0xFFFF ? 0xFFFFFFFFu : units;
    return settings;
}
