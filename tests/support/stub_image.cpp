#include "tests/support/stub_image.h"

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* bytes, std::size_t at, uint32_t value) {
    (*bytes)[at] = static_cast<uint8_t>(value);
    (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes* bytes, std::size_t at, uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

void Align4(Bytes* bytes) {
    while (bytes->size() % 4 != 0) bytes->push_back(0);
}

// One block of the version information: its length, its value's length (in characters for
// text), its type (1 text, 0 binary), its key, the value and the children, each on a 32-bit
// boundary.
Bytes VersionBlock(const std::string& key, const Bytes& value, uint16_t valueLength, uint16_t type,
                   const std::vector<Bytes>& children) {
    Bytes block(6, 0);
    for (const char c : key) {
        block.push_back(static_cast<uint8_t>(c));
        block.push_back(0);
    }
    block.insert(block.end(), {0, 0});
    Align4(&block);
    block.insert(block.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Align4(&block);
        block.insert(block.end(), child.begin(), child.end());
    }
    Put16(&block, 0, static_cast<uint32_t>(block.size()));
    Put16(&block, 2, valueLength);
    Put16(&block, 4, type);
    return block;
}

Bytes TextString(const std::string& key, const std::string& value) {
    Bytes units;
    for (const char c : value) units.insert(units.end(), {static_cast<uint8_t>(c), 0});
    units.insert(units.end(), {0, 0});
    return VersionBlock(key, units, static_cast<uint16_t>(value.size() + 1), 1, {});
}

Bytes VersionInformation(const std::string& productName) {
    Bytes fixed(52, 0);
    Put32(&fixed, 0, 0xFEEF04BD);  // the fixed part's signature
    Put32(&fixed, 4, 0x00010000);
    const Bytes table = VersionBlock(
        "040904B0", {}, 0, 1,
        {TextString("FileDescription", "A stand-in"), TextString("ProductName", productName),
         TextString("ProductVersion", "1.0.0.0")});
    return VersionBlock("VS_VERSION_INFO", fixed, 52, 0,
                        {VersionBlock("StringFileInfo", {}, 0, 1, {table})});
}

// A resource directory of one entry: `id` leading to `target` (an offset in the section,
// with the subdirectory flag where it is one).
Bytes ResourceDirectory(uint32_t id, uint32_t target) {
    Bytes directory(24, 0);
    Put16(&directory, 14, 1);  // one entry with an id
    Put32(&directory, 16, id);
    Put32(&directory, 20, target);
    return directory;
}

}  // namespace

std::vector<uint8_t> StubImage(const StubImageOptions& options) {
    constexpr uint32_t PeAt = 0x40, OptionalSize = 224, FileAlignment = 0x200, SectionRva = 0x1000,
                       Subdirectory = 0x80000000u;
    constexpr uint32_t OptionalAt = PeAt + 24, SectionTableAt = OptionalAt + OptionalSize;

    // The resources: type 16 (version), name 1, language 0x409, its data entry, the data.
    const Bytes version = VersionInformation(options.productName);
    Bytes resources;
    const uint32_t type = options.versionResource ? 16 : 6;  // 6: a string table instead
    for (const Bytes& part :
         {ResourceDirectory(type, Subdirectory | 24), ResourceDirectory(1, Subdirectory | 48),
          ResourceDirectory(0x409, 72)}) {
        resources.insert(resources.end(), part.begin(), part.end());
    }
    Bytes entry(16, 0);
    Put32(&entry, 0, SectionRva + 88);
    Put32(&entry, 4, static_cast<uint32_t>(version.size()));
    resources.insert(resources.end(), entry.begin(), entry.end());
    resources.insert(resources.end(), version.begin(), version.end());
    const auto resourcesSize = static_cast<uint32_t>(resources.size());
    const uint32_t rawSize = (resourcesSize + FileAlignment - 1) / FileAlignment * FileAlignment;

    Bytes image(FileAlignment + rawSize, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(&image, 0x3C, PeAt);
    image[PeAt] = 'P';
    image[PeAt + 1] = 'E';
    Put16(&image, PeAt + 4, options.machine);
    Put16(&image, PeAt + 6, 1);  // one section
    Put16(&image, PeAt + 20, OptionalSize);
    Put16(&image, PeAt + 22, 0x0102 | (options.library ? 0x2000 : 0));
    Put16(&image, OptionalAt, 0x010B);  // PE32
    Put32(&image, OptionalAt + 28, 0x00400000);
    Put32(&image, OptionalAt + 32, 0x1000);
    Put32(&image, OptionalAt + 36, FileAlignment);
    Put16(&image, OptionalAt + 48, 4);
    Put32(&image, OptionalAt + 56, SectionRva + rawSize);
    Put32(&image, OptionalAt + 60, FileAlignment);
    Put16(&image, OptionalAt + 68, options.subsystem);
    Put32(&image, OptionalAt + 92, 16);  // data directories
    Put32(&image, OptionalAt + 96 + 2 * 8, SectionRva);
    Put32(&image, OptionalAt + 96 + 2 * 8 + 4, resourcesSize);
    const char name[] = ".rsrc";
    for (std::size_t i = 0; i + 1 < sizeof name; ++i) {
        image[SectionTableAt + i] = static_cast<uint8_t>(name[i]);
    }
    Put32(&image, SectionTableAt + 8, resourcesSize);
    Put32(&image, SectionTableAt + 12, SectionRva);
    Put32(&image, SectionTableAt + 16, rawSize);
    Put32(&image, SectionTableAt + 20, FileAlignment);
    Put32(&image, SectionTableAt + 36, 0x40000040);  // initialised data, readable
    std::copy(resources.begin(), resources.end(), image.begin() + FileAlignment);
    return image;
}
