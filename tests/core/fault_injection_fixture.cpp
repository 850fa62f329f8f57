#include "tests/core/fault_injection_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "crypto/block_decryption.h"
#include "writer/archive_writer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr char Passphrase[] = "open sesame";

Bytes Noise(std::size_t size, uint32_t seed) {
    Bytes noise(size);
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
    return noise;
}

const Bytes& Readme() {
    static const Bytes readme = ToBytes(
        "This folder holds the report of the third quarter.\r\n"
        "Open it with any viewer; the figures are in the appendix.\r\n"
        "Questions go to the usual address.\r\n");
    return readme;
}

std::size_t ToolSize(ArchiveShape shape) {
    return shape == ArchiveShape::Medium ? 12000 : shape == ArchiveShape::Large ? 110000 : 0;
}

constexpr std::size_t TopSize = 200;

void RemoveEverythingIn(const std::string& folder) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace

std::size_t ContentBytes(ArchiveShape shape) { return Readme().size() + TopSize + ToolSize(shape); }

ArchiveLayout LayoutOf(const Bytes& archive) {
    const uint8_t* trailer = archive.data() + archive.size() - TrailerSize;
    uint64_t dataOffset = 0, dataLength = 0;
    for (int i = 3; i >= 0; --i)
        dataOffset = dataOffset << 8 | trailer[TrailerDataOffsetOffset + i];
    for (int i = 7; i >= 0; --i)
        dataLength = dataLength << 8 | trailer[TrailerDataLengthOffset + i];
    return {static_cast<std::size_t>(dataOffset), static_cast<std::size_t>(dataLength),
            archive.size() - TrailerSize};
}

FaultFixture::FaultFixture()
    : area_(temp_ / "area/"), output_(temp_ / "area/out/"), archivePath_(temp_ / "run.qra.exe") {
    MakeDirectory(area_);
    MakeDirectory(output_);
    WriteFileBytes(area_ + "sentinel.txt", ToBytes("beside the output folder"));
}

FaultFixture::~FaultFixture() {
#ifndef _WIN32
    chmod(output_.c_str(), 0755);
#endif
    Unmount();
}

std::string FaultFixture::Output(const std::string& relative) const {
    std::string path = output_ + relative;
    for (char& c : path) {
        if (c == '/') c = NativeSeparator;
    }
    return path;
}

Bytes FaultFixture::MakeArchive(ArchiveShape shape) {
    const std::string source = temp_ / "source/";
    std::error_code ignored;
    fs::remove_all(source, ignored);
    MakeDirectory(source);
    MakeDirectory(source + "docs");
    MakeDirectory(source + "docs/sub");
    WriteFileBytes(source + "docs/readme.txt", Readme());
    WriteFileBytes(source + "docs/empty.dat", {});
    WriteFileBytes(source + "top.bin", Noise(TopSize, 7));
    if (ToolSize(shape) != 0) {
        MakeDirectory(source + "bin");
        WriteFileBytes(source + "bin/tool.exe", Noise(ToolSize(shape), 11));
    }

    // A directory's entry comes before anything inside it, as the sorted list has it.
    std::vector<ArchiveEntry> entries;
    for (std::string name : ListTree(source)) {
        ArchiveEntry entry;
        entry.isDirectory = name.back() == '/';
        if (entry.isDirectory) name.pop_back();
        entry.sourcePath = source + name;
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        entry.archiveName = name;
        entries.push_back(entry);
    }
    const std::string stub = temp_ / "stub.exe";
    WriteFileBytes(stub, Join({ToBytes("MZ"), Noise(700, 3)}));  // data starts inside a block
    ArchiveOptions options;
    options.passphrase = Passphrase;
    options.iterationCount = 3;
    options.compressionLevel = 6;
    options.salt = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string made = temp_ / "made.qra.exe";
    std::string error;
    EXPECT_TRUE(WriteSelfContainedArchive(stub, entries, options, made, &error)) << error;

    sourceTree_.clear();
    for (const auto& [path, entry] : SnapshotTree(source)) sourceTree_["out/" + path] = entry;
    return ReadFileBytes(made);
}

void FaultFixture::PrepareOutput(OutputStart start) {
    if (start == OutputStart::AsItIs) return;
    RemoveEverythingIn(output_);
    std::error_code ignored;
    fs::remove(area_ + "filler", ignored);
    if (start == OutputStart::UsersFilesReplaced) {
        MakeDirectory(Output("docs"));
        MakeDirectory(Output("docs/mine"));
        WriteFileBytes(Output("docs/readme.txt"),
                       ToBytes("the user's own readme, not the archive's"));
        WriteFileBytes(Output("top.bin"), ToBytes("the user's top"));
        WriteFileBytes(Output("notes.txt"), ToBytes("only the user has this"));
    }
}

CoreRunRecord FaultFixture::RunAndExpectIdenticalOrUntouched(
    const Bytes& archive, OutputStart start, const std::string& what, const FileSystem* fileSystem,
    std::function<Status(const StatusEvent&, int)> interrupt, bool overwrite) {
    WriteFileBytes(archivePath_, archive);
    PrepareOutput(start);
    const TreeSnapshot before = SnapshotTree(area_);

    CoreRunSettings settings;
    settings.archivePath = archivePath_;
    settings.outputDirectory = output_;
    settings.passphrase = Passphrase;
    settings.overwrite = overwrite;
    settings.interrupt = std::move(interrupt);
    if (fileSystem != nullptr) settings.fileSystem = fileSystem;
    const CoreRunRecord run = RunLikeTheProgram(settings);

    const std::string problem =
        CheckIdenticalOrUntouched(run, before, Overlay(before, sourceTree_), SnapshotTree(area_));
    EXPECT_EQ(problem, "") << what << " (" << Describe(run.outcome) << ", status " << run.status
                           << ")";
    return run;
}

void FaultFixture::WriteArchive(const Bytes& archive) { WriteFileBytes(archivePath_, archive); }

CoreRunSettings FaultFixture::RunSettings(bool overwrite) const {
    CoreRunSettings settings;
    settings.archivePath = archivePath_;
    settings.outputDirectory = output_;
    settings.passphrase = Passphrase;
    settings.overwrite = overwrite;
    return settings;
}

TreeSnapshot FaultFixture::SnapshotArea() const { return SnapshotTree(area_); }

TreeSnapshot FaultFixture::ExtractedOver(const TreeSnapshot& before) const {
    return Overlay(before, sourceTree_);
}

Bytes FaultFixture::DamageLastBlock(const Bytes& archive) {
    // The stream's last byte, its checksum's: the damage shows only at the very end.
    const ArchiveLayout layout = LayoutOf(archive);
    Bytes damaged = archive;
    damaged[layout.dataOffset + layout.dataLength - 1] ^= 0x10;
    return damaged;
}

void FaultFixture::MakeReadOnly(const std::string& path) {
#ifdef _WIN32
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
#else
    chmod(path.c_str(), 0444);
#endif
}

bool FaultFixture::IsReadOnly(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
#endif
}

std::string FaultFixture::MakeOutputUnwritable() {
#ifdef _WIN32
    return "Windows has no folder that refuses new files to its owner";
#else
    RemoveEverythingIn(output_);
    chmod(output_.c_str(), 0555);
    const std::string probe = output_ + "probe";
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr) return "";  // permissions hold
    std::fclose(file);
    std::remove(probe.c_str());
    chmod(output_.c_str(), 0755);
    // Root ignores permissions: an empty read-only disk in the output folder's place.
#ifdef __linux__
    if (mount("tmpfs", output_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0) {
        mounted_ = true;
        return "";
    }
#endif
    return "running as root (permissions are ignored) and a read-only mount is not possible";
#endif
}

std::string FaultFixture::MountSmallDisk() {
#ifdef __linux__
    if (geteuid() != 0) return "mounting a small tmpfs needs root";
    if (mount("tmpfs", area_.c_str(), "tmpfs", 0, "size=256k") != 0) {
        return std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    }
    mounted_ = true;
    MakeDirectory(output_);
    WriteFileBytes(area_ + "sentinel.txt", ToBytes("beside the output folder"));
    return "";
#else
    return "a disk that fills up is a Linux tmpfs";
#endif
}

bool FaultFixture::FillSmallDiskLeaving(std::size_t freeBytes, OutputStart start) {
#ifdef _WIN32
    static_cast<void>(freeBytes);
    static_cast<void>(start);
    return false;
#else
    PrepareOutput(start);
    struct statvfs disk;
    if (statvfs(area_.c_str(), &disk) != 0) return false;
    const std::size_t available = static_cast<std::size_t>(disk.f_bavail) * disk.f_frsize;
    if (available < freeBytes) return false;
    if (available > freeBytes) WriteFileBytes(area_ + "filler", Bytes(available - freeBytes, 0xF1));
    return statvfs(area_.c_str(), &disk) == 0 &&
           static_cast<std::size_t>(disk.f_bavail) * disk.f_frsize == freeBytes;
#endif
}

void FaultFixture::Unmount() {
#ifdef __linux__
    if (!mounted_) return;
    // Whichever of the two is mounted; the other call fails harmlessly.
    umount2(output_.c_str(), MNT_DETACH);
    umount2(area_.c_str(), MNT_DETACH);
    mounted_ = false;
#endif
}
