#include "tests/e2e/e2e_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "resources/resource_ids.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"
#include "tools/qra/commands.h"
#include "tools/qra/options.h"

const char SamplePassphrase[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus Z\xC3\xBCrich, 42!";
const char16_t SamplePassphraseUnits[] = u"Grüße aus Zürich, 42!";

namespace {

constexpr unsigned ArchiveIterations = 1000;
constexpr std::size_t TrailerBytes = 44;

std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

// Wine's own translation of a Unix path; absent on Windows, where the path is Windows's.
std::string WinePathOf(const char* unixPath) {
    using DosNameFunction = WCHAR*(CDECL*)(const char*);
    const auto dosName = reinterpret_cast<DosNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (dosName == nullptr) return unixPath;
    WCHAR* wide = dosName(unixPath);
    if (wide == nullptr) return {};
    char path[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path, MAX_PATH, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return path;
}

void ListInto(const std::string& folder, const std::string& prefix,
              std::vector<std::string>* entries) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entries->push_back(prefix + name + "/");
            ListInto(folder + name + "\\", prefix + name + "/", entries);
        } else {
            entries->push_back(prefix + name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void RemoveTree(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        return;
    }
    std::vector<std::string> entries;
    ListInto(WithBackslash(path), "", &entries);
    // Deepest first: a folder's entries are listed after it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::string inside = WithBackslash(path) + *it;
        std::replace(inside.begin(), inside.end(), '/', '\\');
        if (inside.back() == '\\') {
            inside.pop_back();
            RemoveDirectoryA(inside.c_str());
        } else {
            SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(inside.c_str());
        }
    }
    RemoveDirectoryA(path.c_str());
}

std::string SystemFolder() {
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, MAX_PATH);
    return WithBackslash(path);
}

void CopyInto(const std::string& source, const std::string& folder) {
    const std::string name = source.substr(source.find_last_of('\\') + 1);
    CopyFileA(source.c_str(), (folder + name).c_str(), FALSE);
}

std::string SafeName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':') c = '_';
    }
    return name;
}

}  // namespace

std::string ProgramFolder() {
    const char* configured = std::getenv("ZEMQRA_PROGRAM_DIR");
    if (configured == nullptr || *configured == '\0') return {};
    return WithBackslash(configured[0] == '/' ? WinePathOf(configured) : configured);
}

ArchiveFiles CreateArchive(const ArchiveSpec& spec) {
    const std::string passphraseFile = spec.outputStem + ".passphrase";
    WriteText(passphraseFile, spec.passphrase + "\n");
    Options options;
    options.command = Command::Create;
    options.stub = spec.stub;
    options.decoder = spec.layout == Layout::Decoder;
    options.output = spec.outputStem + (options.decoder ? "" : ".qra.exe");
    options.iterations = ArchiveIterations;
    options.level = spec.level;
    options.passphraseFile = passphraseFile;
    options.paths = spec.paths;
    const int status = RunCreate(options);
    DeleteFileA(passphraseFile.c_str());
    EXPECT_EQ(status, ExitSuccess) << "qra create " << spec.outputStem;
    if (status != ExitSuccess) return {};
    if (options.decoder)
        return {spec.outputStem + ".decoder.qra.exe", spec.outputStem + ".qra.exe"};
    return {options.output, ""};
}

void DamageArchiveData(const std::string& archiveFile, double fraction) {
    std::vector<uint8_t> bytes = ReadBytes(archiveFile);
    ASSERT_GE(bytes.size(), TrailerBytes);
    const uint8_t* trailer = bytes.data() + bytes.size() - TrailerBytes;
    uint32_t dataOffset = 0;
    uint64_t dataLength = 0;
    for (int i = 3; i >= 0; --i) dataOffset = dataOffset << 8 | trailer[6 + i];
    for (int i = 7; i >= 0; --i) dataLength = dataLength << 8 | trailer[10 + i];
    ASSERT_GT(dataOffset, 0u);
    ASSERT_GT(dataLength, 16u);
    // The encrypted stream is as long as the data it holds; its padding carries nothing.
    const auto at = static_cast<std::size_t>(static_cast<double>(dataLength - 16) * fraction);
    for (std::size_t i = 0; i < 16; ++i) bytes[dataOffset + at + i] ^= 0xFF;
    WriteBytes(archiveFile, bytes);
}

std::vector<uint8_t> NoiseBytes(uint32_t seed, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t chunk[65536];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    std::fclose(file);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << "cannot write " << path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    EXPECT_EQ(std::fclose(file), 0) << path;
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolders(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<std::string> ListTree(const std::string& folder, const std::vector<std::string>& skip) {
    std::vector<std::string> entries;
    ListInto(WithBackslash(folder), "", &entries);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& entry) {
                                     const std::string top = entry.substr(0, entry.find('/'));
                                     return std::find(skip.begin(), skip.end(), top) != skip.end();
                                 }),
                  entries.end());
    std::sort(entries.begin(), entries.end());
    return entries;
}

testing::AssertionResult SameTree(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> expectedEntries = ListTree(expected);
    const std::vector<std::string> actualEntries = ListTree(actual);
    if (expectedEntries != actualEntries) {
        std::string message = actual + " lists";
        for (const std::string& entry : actualEntries) message += " " + entry;
        message += "\ninstead of";
        for (const std::string& entry : expectedEntries) message += " " + entry;
        return testing::AssertionFailure() << message;
    }
    for (const std::string& entry : expectedEntries) {
        if (entry.back() == '/') continue;
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (ReadBytes(WithBackslash(expected) + relative) !=
            ReadBytes(WithBackslash(actual) + relative)) {
            return testing::AssertionFailure() << entry << " differs in " << actual;
        }
    }
    return testing::AssertionSuccess() << expectedEntries.size() << " entries alike";
}

std::string MakeSampleTree(const std::string& root, const std::string& name) {
    const std::string tree = WithBackslash(root) + name + "\\";
    MakeFolders(tree + "system");
    for (const char* library : {"version.dll", "lz32.dll", "winver.exe", "notepad.exe"}) {
        CopyInto(SystemFolder() + library, tree + "system\\");
    }
    MakeFolders(tree + "program");
    CopyInto(ProgramFolder() + "ZEMqra.exe", tree + "program\\");
    // The licence texts of the machine the tests run on, as Wine shows its file system.
    MakeFolders(tree + "licenses");
    for (const char* licence : {"GPL-3", "Apache-2.0", "BSD"}) {
        const std::string source =
            WinePathOf((std::string("/usr/share/common-licenses/") + licence).c_str());
        if (Exists(source)) CopyInto(source, tree + "licenses\\");
    }
    WriteText(tree + "licenses\\NOTE.txt",
              "Licence texts of the test machine, when it has them.\r\n");
    WriteText(tree + "read me.txt", "A sample tree for the end-to-end runs.\r\nSecond line.\r\n");
    WriteBytes(tree + "empty.txt", {});
    MakeFolders(tree + "empty folder");
    MakeFolders(tree + "deep\\a\\b\\c\\d");
    WriteBytes(tree + "deep\\a\\b\\c\\d\\leaf.bin", NoiseBytes(7, 70000));
    WriteBytes(tree + "noise.bin", NoiseBytes(1, 300000));
    return tree.substr(0, tree.size() - 1);
}

void EndToEndTest::SetUp() {
    ASSERT_FALSE(ProgramFolder().empty())
        << "ZEMQRA_PROGRAM_DIR is not set: it names the folder of ZEMqra.exe (CTest sets it)";
    for (const char* name : {"ZEMqra.exe", "ZEMqra-stop.exe"}) {
        ASSERT_TRUE(Exists(Program(name)))
            << Program(name) << " is missing: build the program first (bash scripts/build.sh "
            << "program), or point ZEMQRA_PROGRAM_DIR at its folder";
    }
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string systemFolder = SystemFolder();
    folder_ = systemFolder.substr(0, 3) + "zemqra-e2e\\" +
              SafeName(std::string(info->test_suite_name()) + "." + info->name()) + "\\";
    RemoveTree(folder_.substr(0, folder_.size() - 1));
    MakeFolders(folder_.substr(0, folder_.size() - 1));
    ASSERT_TRUE(Exists(folder_)) << folder_;
}

void EndToEndTest::TearDown() {
    if (!HasFailure()) RemoveTree(folder_.substr(0, folder_.size() - 1));
}

std::string EndToEndTest::At(const std::string& relative) const { return folder_ + relative; }

ArchiveFiles EndToEndTest::MakeSampleArchive(const std::string& place, Layout layout,
                                             const char* stub) {
    MakeFolders(At("source"));
    sampleTree = MakeSampleTree(At("source"));
    MakeFolders(At(place));
    ArchiveSpec spec;
    spec.stub = Program(stub);
    spec.outputStem = At(place + "\\sample");
    spec.layout = layout;
    spec.paths = {sampleTree};
    return CreateArchive(spec);
}

HWND WaitForPassphraseDialog(const ProgramRun& run) {
    HWND dialog = run.WaitForDialog(PassphraseCaption);
    if (dialog == nullptr) return nullptr;
    HWND prompt = GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT);
    WaitUntil([&] { return IconLabelText(run.process(), prompt) == EnterPrompt; });
    SendMessageA(dialog, WM_NULL, 0, 0);  // the opening has returned to the message loop
    return dialog;
}

void SubmitPassphrase(HWND dialog, const std::u16string& passphrase) {
    TypeUnits(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD), passphrase);
    PressButton(dialog, IDOK);
}

testing::AssertionResult AnswerMessageBox(const ProgramRun& run, const std::string& caption,
                                          const std::string& message) {
    HWND box = run.WaitForDialog(caption.c_str());
    if (box == nullptr) {
        return testing::AssertionFailure()
               << "no message box '" << caption << "'; visible: " << run.VisibleCaptions();
    }
    const std::string shown = MessageBoxText(box);
    PressButton(box, IDOK);
    if (shown != message) {
        return testing::AssertionFailure() << "'" << caption << "' says '" << shown << "'";
    }
    return testing::AssertionSuccess();
}
