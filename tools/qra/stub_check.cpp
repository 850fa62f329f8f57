#include "tools/qra/stub_check.h"

#include <cstring>
#include <vector>

#include "resources/version.h"

#ifdef _WIN32
#include <windows.h>

#include "win32/scoped_win.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// The program is under 100 KB; anything far larger is not it, and is not read into memory.
constexpr std::size_t LargestStub = 8u << 20;

// Values of the PE format (winnt.h), spelt out: the check runs on every system.
constexpr uint32_t DosHeaderSize = 64;
constexpr uint32_t NewHeaderOffsetAt = 0x3C;
constexpr uint16_t MachineI386 = 0x014C;
constexpr uint16_t ExecutableImage = 0x0002;
constexpr uint16_t DynamicLibrary = 0x2000;
constexpr uint16_t Pe32Magic = 0x010B;
constexpr uint16_t GuiSubsystem = 2;
constexpr uint32_t ResourceDirectory = 2;  // index among the data directories
constexpr uint32_t VersionResourceType = 16;
constexpr uint32_t SubdirectoryFlag = 0x80000000u;

class Image {
   public:
    Image(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool Fits(std::size_t offset, std::size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    // Zero past the end: every caller checks Fits first where it matters.
    uint16_t Word(std::size_t offset) const {
        if (!Fits(offset, 2)) return 0;
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    uint32_t Long(std::size_t offset) const {
        if (!Fits(offset, 4)) return 0;
        return static_cast<uint32_t>(Word(offset)) | static_cast<uint32_t>(Word(offset + 2)) << 16;
    }
    const uint8_t* At(std::size_t offset) const { return bytes_ + offset; }

   private:
    const uint8_t* bytes_;
    std::size_t size_;
};

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// The file offset of `length` bytes at relative virtual address `rva`, when a section holds
// them and the file holds the whole section (a file cut short is no program).
bool FileOffsetOf(const Image& image, const std::vector<Section>& sections, uint32_t rva,
                  uint32_t length, std::size_t* offset) {
    for (const Section& section : sections) {
        if (rva < section.virtualAddress) continue;
        const uint32_t into = rva - section.virtualAddress;
        if (into >= section.rawSize || length > section.rawSize - into) continue;
        if (!image.Fits(section.rawOffset, section.rawSize)) return false;
        *offset = static_cast<std::size_t>(section.rawOffset) + into;
        return true;
    }
    return false;
}

// The entry of the resource directory at `directory` (offset in the file) with this id, or its
// first entry when `id` is 0; the entry's target (an offset from the resource section's start,
// with SubdirectoryFlag for a directory) in *target.
bool FindResourceEntry(const Image& image, std::size_t resources, std::size_t resourcesSize,
                       std::size_t directory, uint32_t id, uint32_t* target) {
    if (directory > resourcesSize || !image.Fits(resources + directory, 16)) return false;
    const std::size_t at = resources + directory;
    const uint32_t entries = static_cast<uint32_t>(image.Word(at + 12)) + image.Word(at + 14);
    for (uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = at + 16 + 8 * static_cast<std::size_t>(i);
        if (!image.Fits(entry, 8) || entry + 8 > resources + resourcesSize) return false;
        const uint32_t name = image.Long(entry);
        if (id == 0 || name == id) {
            *target = image.Long(entry + 4);
            return true;
        }
    }
    return false;
}

// The version resource's bytes (the first name and language of type 16).
bool FindVersionResource(const Image& image, const std::vector<Section>& sections,
                         uint32_t resourcesRva, uint32_t resourcesSize, std::size_t* offset,
                         uint32_t* size) {
    std::size_t resources = 0;
    if (!FileOffsetOf(image, sections, resourcesRva, resourcesSize, &resources)) return false;
    uint32_t target = 0;
    std::size_t directory = 0;
    // The type's directory of names, then the name's directory of languages.
    for (const uint32_t id : {VersionResourceType, 0u}) {
        if (!FindResourceEntry(image, resources, resourcesSize, directory, id, &target) ||
            (target & SubdirectoryFlag) == 0) {
            return false;
        }
        directory = target & ~SubdirectoryFlag;
    }
    // The language's entry is the data itself: where it lies and how long it is.
    if (!FindResourceEntry(image, resources, resourcesSize, directory, 0, &target) ||
        (target & SubdirectoryFlag) != 0 || target > resourcesSize ||
        !image.Fits(resources + target, 8)) {
        return false;
    }
    *size = image.Long(resources + target + 4);
    return FileOffsetOf(image, sections, image.Long(resources + target), *size, offset);
}

// UTF-16LE of `text` with its terminating zero.
std::vector<uint8_t> Utf16Units(const char* text) {
    std::vector<uint8_t> units;
    for (const char* c = text;; ++c) {
        units.push_back(static_cast<uint8_t>(*c));
        units.push_back(0);
        if (*c == '\0') return units;
    }
}

// Whether the version information holds the String record ProductName = ZEMQRA_PRODUCT_NAME:
// a text record (type 1) on a 32-bit boundary, its key, the key's padding, then its value.
bool NamesThisProduct(const Image& image, std::size_t version, uint32_t size) {
    const std::vector<uint8_t> key = Utf16Units("ProductName");
    const std::vector<uint8_t> value = Utf16Units(ZEMQRA_PRODUCT_NAME);
    const std::size_t valueAt = (6 + key.size() + 3) & ~std::size_t{3};
    const std::size_t recordSize = valueAt + value.size();
    for (std::size_t at = 0; at + recordSize <= size; at += 4) {
        const std::size_t record = version + at;
        if (image.Word(record) >= recordSize && image.Word(record) <= size - at &&
            image.Word(record + 2) == value.size() / 2 && image.Word(record + 4) == 1 &&
            std::memcmp(image.At(record + 6), key.data(), key.size()) == 0 &&
            std::memcmp(image.At(record + valueAt), value.data(), value.size()) == 0) {
            return true;
        }
    }
    return false;
}

bool Refuse(const char* why, std::string* reason) {
    *reason = why;
    return false;
}

bool ReadStub(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    const std::string unreadable = "cannot read the stub program '" + path + "'";
#ifdef _WIN32
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // A pipe or a device is refused, as on POSIX.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileSizeEx(file.get(), &size)) {
        *error = unreadable + " (not a readable file)";
        return false;
    }
    if (static_cast<uint64_t>(size.QuadPart) > LargestStub) {
        *error = "the stub program '" + path + "' is too large to be ZEMqra's Windows program";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes->empty() &&
        (!ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) ||
         read != bytes->size())) {
        *error = unreadable;
        return false;
    }
    return true;
#else
    // Opened without waiting: a FIFO put in its place must not block the run.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (file >= 0) close(file);
        *error = unreadable + " (not a readable file)";
        return false;
    }
    if (static_cast<uint64_t>(status.st_size) > LargestStub) {
        close(file);
        *error = "the stub program '" + path + "' is too large to be ZEMqra's Windows program";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t got = read(file, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    close(file);
    bytes->resize(done);  // a file cut short meanwhile is checked as it is now
    return true;
#endif
}

}  // namespace

bool IsProgramOfThisProject(const uint8_t* bytes, std::size_t size, std::string* reason) {
    const Image image(bytes, size);
    if (!image.Fits(0, DosHeaderSize) || bytes[0] != 'M' || bytes[1] != 'Z') {
        return Refuse("not a Windows executable", reason);
    }
    const std::size_t pe = image.Long(NewHeaderOffsetAt);
    if (!image.Fits(pe, 24) || std::memcmp(image.At(pe), "PE\0\0", 4) != 0) {
        return Refuse("not a Windows executable", reason);
    }
    const std::size_t optional = pe + 24;
    const uint16_t optionalSize = image.Word(pe + 20);
    const uint16_t characteristics = image.Word(pe + 22);
    const std::size_t resourceEntry = optional + 96 + 8 * ResourceDirectory;
    if (!image.Fits(optional, optionalSize) || optionalSize < resourceEntry + 8 - optional) {
        return Refuse("not a Windows executable", reason);
    }
    if (image.Word(pe + 4) != MachineI386 || image.Word(optional) != Pe32Magic) {
        return Refuse("not a 32-bit x86 Windows program", reason);
    }
    if ((characteristics & ExecutableImage) == 0 || (characteristics & DynamicLibrary) != 0) {
        return Refuse("a library, not a program", reason);
    }
    if (image.Long(optional + 92) <= ResourceDirectory) {
        return Refuse("it carries no version information", reason);
    }
    if (image.Word(optional + 68) != GuiSubsystem) {
        return Refuse("a console program", reason);
    }
    std::vector<Section> sections;
    const std::size_t table = optional + optionalSize;
    for (uint16_t i = 0; i < image.Word(pe + 6); ++i) {
        const std::size_t at = table + 40 * static_cast<std::size_t>(i);
        if (!image.Fits(at, 40)) return Refuse("not a Windows executable", reason);
        sections.push_back(
            {image.Long(at + 12), image.Long(at + 8), image.Long(at + 16), image.Long(at + 20)});
    }
    std::size_t version = 0;
    uint32_t versionSize = 0;
    if (!FindVersionResource(image, sections, image.Long(resourceEntry),
                             image.Long(resourceEntry + 4), &version, &versionSize)) {
        return Refuse("it carries no version information", reason);
    }
    if (!NamesThisProduct(image, version, versionSize)) {
        return Refuse("its version information names another product", reason);
    }
    return true;
}

bool CheckStubProgram(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadStub(path, &bytes, error)) return false;
    std::string reason;
    if (IsProgramOfThisProject(bytes.data(), bytes.size(), &reason)) return true;
    *error = "the stub program '" + path + "' is not ZEMqra's Windows program (" + reason +
             "): give ZEMqra.exe or ZEMqra-stop.exe";
    return false;
}
