// The program on the systems it meets: libraries planted beside a downloaded archive, and a
// system that reports Windows 98, where the passphrase field works with ANSI characters.
#include <windows.h>
#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/e2e/wine_app_setting.h"
#include "tests/win/support/gui_support.h"

namespace {

// The helpers are built beside the suite's executable.
std::string HelperPath(const char* name) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// Wine then prefers a library of that name found on the search path to its own, so a load by
// bare name would pick up the planted copy.
class NativeRichEditFirst : public WineAppSetting {
   public:
    explicit NativeRichEditFirst(const std::string& executable)
        : WineAppSetting(executable, "DllOverrides", "riched20", "native,builtin") {}
};

class PlantedLibrary : public EndToEndTest {};

TEST_F(PlantedLibrary, RichEditBesideTheArchiveIsNotLoaded) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    const std::string planted = At("bin\\RichEd20.dll");
    const std::string marker = planted + ".loaded";
    ASSERT_TRUE(CopyFileA(HelperPath("planted_library.dll").c_str(), planted.c_str(), FALSE));

    // The control: a bare-name load from this folder, in the same environment, finds it.
    const std::string loader = At("bin\\bare_name_loader.exe");
    ASSERT_TRUE(CopyFileA(HelperPath("bare_name_loader.exe").c_str(), loader.c_str(), FALSE));
    {
        NativeRichEditFirst nativeFirst(loader);
        ASSERT_TRUE(nativeFirst.set());
        RunningProgram control(loader);
        ASSERT_EQ(control.WaitForExit(), 0u);
    }
    ASSERT_TRUE(Exists(marker)) << "the planted library would not be found by its bare name";
    DeleteFileA(marker.c_str());
    DeleteFileA(loader.c_str());

    NativeRichEditFirst nativeFirst(archive.executable);
    ASSERT_TRUE(nativeFirst.set());
    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    EXPECT_EQ(ClassName(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD)), "RichEdit20A");
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_FALSE(Exists(marker)) << "the program loaded the planted RichEd20.dll";
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

// What an attacker drops into a Downloads folder for a program started from there: the names
// that are no known DLL on some system the program runs on (version, uxtheme, dwmapi,
// cryptbase, msimg32, riched20, comctl32, shlwapi, winspool), libraries that the system's own
// libraries load in turn (compstui, shcore), the known DLLs the program loads while it runs
// (comdlg32, shell32, ole32), which Wine would take from beside the program as well, and the
// crypto provider and what it loads by name (rsaenh, bcrypt, crypt32, cryptsp), with the
// libraries of the system's security and profile calls (secur32, sspicli, userenv, profapi)
// and of its crash handling (dbghelp).
constexpr const char* PlantingTargets[] = {
    "version.dll", "uxtheme.dll",  "dwmapi.dll",   "cryptbase.dll", "msimg32.dll", "compstui.dll",
    "shcore.dll",  "riched20.dll", "comctl32.dll", "comdlg32.dll",  "shell32.dll", "shlwapi.dll",
    "ole32.dll",   "winspool.drv", "bcrypt.dll",   "crypt32.dll",   "rsaenh.dll",  "cryptsp.dll",
    "userenv.dll", "profapi.dll",  "sspicli.dll",  "secur32.dll",   "dbghelp.dll",
};

// Wine's override names a library without ".dll" but with any other extension.
std::string OverrideName(const std::string& file) {
    const std::string suffix = ".dll";
    return file.size() > suffix.size() &&
                   file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0
               ? file.substr(0, file.size() - suffix.size())
               : file;
}

// Wine's own user32 imports version.dll (Windows' user32, a known DLL, does not): told to take
// a version.dll beside the program first, Wine loads it before the first instruction of any
// program with a window, and the marker, which has none of its functions, breaks the rich
// edit control. The program's run leaves version.dll at Wine's own order.
constexpr char WineUser32Import[] = "version.dll";

// Wine then takes the planting targets found on the search path before its own (all, or all
// but `except`): what a load by bare name or a dependency would pick up on Windows shows here
// as a marker.
class NativeTargetsFirst : public WineAppSetting {
   public:
    explicit NativeTargetsFirst(const std::string& executable, const char* except = nullptr)
        : WineAppSetting(executable, "DllOverrides", Values(except)) {}

   private:
    static std::vector<WineValue> Values(const char* except) {
        std::vector<WineValue> values;
        for (const char* file : PlantingTargets) {
            if (except == nullptr || std::strcmp(file, except) != 0) {
                values.push_back({OverrideName(file), "native,builtin"});
            }
        }
        return values;
    }
};

// The planting targets of `folder` whose marker is there: they were loaded.
std::vector<std::string> FiredMarkers(const std::string& folder) {
    std::vector<std::string> fired;
    for (const char* file : PlantingTargets) {
        if (GetFileAttributesA((folder + file + ".loaded").c_str()) != INVALID_FILE_ATTRIBUTES) {
            fired.push_back(file);
        }
    }
    return fired;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The file the program has loaded under this module name, empty when none.
std::string LoadedModulePath(HANDLE process, const char* moduleName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetProcessId(process));
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    std::string path;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more && path.empty();
         more = Module32Next(snapshot, &module)) {
        if (lstrcmpiA(module.szModule, moduleName) == 0) path = module.szExePath;
    }
    CloseHandle(snapshot);
    return path;
}

// Plants every target in `folder` and shows, with a careless program run there under the
// same overrides, that each would be found by its bare name; the markers are then cleared.
void PlantEveryTarget(const std::string& folder) {
    for (const char* file : PlantingTargets) {
        ASSERT_TRUE(
            CopyFileA(HelperPath("planted_library.dll").c_str(), (folder + file).c_str(), FALSE))
            << file;
    }
    const std::string loader = folder + "bare_name_loader.exe";
    ASSERT_TRUE(CopyFileA(HelperPath("bare_name_loader.exe").c_str(), loader.c_str(), FALSE));
    {
        NativeTargetsFirst nativeFirst(loader);
        ASSERT_TRUE(nativeFirst.set());
        RunningProgram control(loader);
        ASSERT_EQ(control.WaitForExit(), 0u);
    }
    ASSERT_EQ(FiredMarkers(folder).size(), std::size(PlantingTargets))
        << "only these planted libraries would be found by their bare names: "
        << Joined(FiredMarkers(folder));
    for (const char* file : PlantingTargets) DeleteFileA((folder + file + ".loaded").c_str());
    DeleteFileA(loader.c_str());
}

struct PlantingCase {
    const char* name;
    const char* stub;
    Layout layout;
};

class PlantedLibraries : public EndToEndTest, public testing::WithParamInterface<PlantingCase> {};

TEST_P(PlantedLibraries, NoneLoadsDuringAWholeRun) {
    const PlantingCase& c = GetParam();
    const ArchiveFiles archive = MakeSampleArchive("bin", c.layout, c.stub);
    ASSERT_FALSE(archive.executable.empty());
    const std::string bin = At("bin\\");
    ASSERT_NO_FATAL_FAILURE(PlantEveryTarget(bin));

    NativeTargetsFirst nativeFirst(archive.executable, WineUser32Import);
    ASSERT_TRUE(nativeFirst.set());
    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions()
                               << "; loaded: " << Joined(FiredMarkers(bin));
    // The visual styles stay: the common controls are the ones the manifest asks for.
    EXPECT_NE(LoadedModulePath(run.process(), "comctl32.dll").find("\\winsxs\\"), std::string::npos)
        << LoadedModulePath(run.process(), "comctl32.dll");
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();

    EXPECT_TRUE(FiredMarkers(bin).empty())
        << "the program loaded these planted libraries: " << Joined(FiredMarkers(bin));
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, PlantedLibraries,
    testing::Values(PlantingCase{"SelfContained", "ZEMqra.exe", Layout::SelfContained},
                    PlantingCase{"StopFormDecoder", "ZEMqra-stop.exe", Layout::Decoder}),
    [](const testing::TestParamInfo<PlantingCase>& param) { return param.param.name; });

// qra.exe, the command-line tool, started from a folder an attacker shares: the one of the
// program build and the one of this test build (ZEMQRA_TEST_BUILD_QRA; a Unix path is taken
// as Wine sees it).
std::string ProgramBuildQra() { return ProgramFolder() + "..\\tools\\qra\\qra.exe"; }

std::string TestBuildQra() {
    const char* configured = std::getenv("ZEMQRA_TEST_BUILD_QRA");
    if (configured == nullptr || *configured == '\0') return {};
    return configured[0] == '/' ? WinePathOf(configured) : configured;
}

struct QraExeCase {
    const char* name;
    std::string (*path)();
};

void PrintTo(const QraExeCase& c, std::ostream* out) { *out << c.name; }

class PlantedLibrariesBesideQra : public EndToEndTest,
                                  public testing::WithParamInterface<QraExeCase> {};

TEST_P(PlantedLibrariesBesideQra, NoneLoadsForVersionCreateOrExtract) {
    const std::string built = GetParam().path();
    ASSERT_TRUE(!built.empty() && Exists(built))
        << "no qra.exe at '" << built << "': build it (bash scripts/build.sh program, windows)";
    MakeFolders(At("source"));
    sampleTree = MakeSampleTree(At("source"), Program());
    MakeFolders(At("bin"));
    const std::string bin = At("bin\\");
    // As qra.exe is kept: beside the program it puts in front of an archive.
    const std::string qra = bin + "qra.exe";
    ASSERT_TRUE(CopyFileA(built.c_str(), qra.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(Program().c_str(), (bin + "ZEMqra.exe").c_str(), FALSE));
    WriteText(bin + "pass", std::string(SamplePassphrase) + "\n");
    ASSERT_NO_FATAL_FAILURE(PlantEveryTarget(bin));

    NativeTargetsFirst nativeFirst(qra, WineUser32Import);
    ASSERT_TRUE(nativeFirst.set());
    const std::string steps[] = {
        "--version",
        "create -o sample.qra.exe --iterations 50 --passphrase-file pass \"" + sampleTree + "\"",
        "extract -C out --passphrase-file pass sample.qra.exe",
    };
    for (const std::string& arguments : steps) {
        RunningProgram run(qra, arguments);
        EXPECT_EQ(run.WaitForExit(), 0u) << "qra.exe " << arguments;
        EXPECT_TRUE(FiredMarkers(bin).empty())
            << "qra.exe " << arguments
            << " loaded these planted libraries: " << Joined(FiredMarkers(bin));
        for (const char* file : PlantingTargets) DeleteFileA((bin + file + ".loaded").c_str());
    }
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\out\\payload")));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, PlantedLibrariesBesideQra,
                         testing::Values(QraExeCase{"ProgramBuild", ProgramBuildQra},
                                         QraExeCase{"TestBuild", TestBuildQra}),
                         [](const testing::TestParamInfo<QraExeCase>& param) {
                             return param.param.name;
                         });

constexpr WPARAM ShiftJisCharset = 128;
constexpr LPARAM WesternLayout = 0x04090409;

struct Windows98Case {
    const char* name;
    Layout layout;
    const char* program;
    std::string passphrase;  // UTF-8, as the archive was made
    WPARAM inputCharset;     // reported to the field before typing; 0: the keyboard's own
    std::string typedBytes;  // code-page bytes, as Windows 98 delivers characters
};

class Windows98 : public EndToEndTest, public testing::WithParamInterface<Windows98Case> {};

TEST_P(Windows98, WholeRunWorksWithAnsiCharacters) {
    const Windows98Case& c = GetParam();
    MakeFolders(At("source"));
    sampleTree = MakeSampleTree(At("source"), Program());
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program(c.program);
    plan.outputStem = At("bin\\old-system");
    plan.layout = c.layout;
    plan.paths = {sampleTree};
    plan.passphrase = c.passphrase;
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    const WineAppSetting windows98(archive.executable, "", "Version", "win98");
    ASSERT_TRUE(windows98.set());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    HWND field = GetDlgItem(dialog, IDC_PASSPHRASE_FIELD);
    // Windows 98 has no Unicode windows: the field takes its characters as bytes.
    EXPECT_FALSE(IsWindowUnicode(field));
    // Only the field hears of the other charset: the keyboard layout stays Western, so the
    // system hands the typed bytes over unchanged.
    if (c.inputCharset != 0) {
        SendMessageA(field, WM_INPUTLANGCHANGE, c.inputCharset, WesternLayout);
    }
    TypeBytes(field, c.typedBytes);
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, Windows98,
    testing::Values(Windows98Case{"WesternBytes", Layout::SelfContained, "ZEMqra.exe",
                                  SamplePassphrase, 0,
                                  "Gr\xFC\xDF"
                                  "e aus Z\xFCrich, 42!"},
                    Windows98Case{"StopFormWesternBytesDecoder", Layout::Decoder, "ZEMqra-stop.exe",
                                  SamplePassphrase, 0,
                                  "Gr\xFC\xDF"
                                  "e aus Z\xFCrich, 42!"},
                    // A lone Shift-JIS lead byte converts to nothing: it keeps its own value,
                    // U+0082, in both forms, and never becomes a zero unit.
                    Windows98Case{"ByteThatDoesNotConvert", Layout::SelfContained, "ZEMqra.exe",
                                  "a\xC2\x82z", ShiftJisCharset, "a\x82z"},
                    Windows98Case{"StopFormByteThatDoesNotConvert", Layout::SelfContained,
                                  "ZEMqra-stop.exe", "a\xC2\x82z", ShiftJisCharset, "a\x82z"}),
    [](const testing::TestParamInfo<Windows98Case>& param) { return param.param.name; });

// Windows 98 has no streams: the files of a marked archive come out as they are, and nothing
// is said about it.
class Windows98ZoneMark : public EndToEndTest, public testing::WithParamInterface<Layout> {};

TEST_P(Windows98ZoneMark, WritesNoStreams) {
    const ArchiveFiles archive = MakeSampleArchive("bin", GetParam());
    ASSERT_FALSE(archive.executable.empty());
    const std::string dataFile = archive.dataFile.empty() ? archive.executable : archive.dataFile;
    WriteText(dataFile + ":Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    WriteText(archive.executable + ":Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    const WineAppSetting windows98(archive.executable, "", "Version", "win98");
    ASSERT_TRUE(windows98.set());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    TypeBytes(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD),
              "Gr\xFC\xDF"
              "e aus Z\xFCrich, 42!");
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));  // no NAME:Zone.Identifier beside
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, Windows98ZoneMark,
                         testing::Values(Layout::SelfContained, Layout::Decoder),
                         [](const testing::TestParamInfo<Layout>& param) {
                             return param.param == Layout::Decoder ? "Decoder" : "SelfContained";
                         });

}  // namespace
