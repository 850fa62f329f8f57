// The program on the systems it meets: a library planted beside a downloaded archive, and a
// system that reports Windows 98, where the passphrase field works with ANSI characters.
#include <gtest/gtest.h>
#include <windows.h>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

// The helpers are built beside the suite's executable.
std::string HelperPath(const char* name) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// A setting Wine reads for one executable (HKCU\Software\Wine\AppDefaults\NAME\...) while
// this object lives, so that nothing else running on the prefix sees it.
class WineAppSetting {
   public:
    WineAppSetting(const std::string& executable, const std::string& subkey, const char* name,
                   const char* value)
        : appKey_("Software\\Wine\\AppDefaults\\" +
                  executable.substr(executable.find_last_of('\\') + 1)),
          key_(subkey.empty() ? appKey_ : appKey_ + "\\" + subkey) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            return;
        }
        set_ = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                              static_cast<DWORD>(lstrlenA(value) + 1)) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~WineAppSetting() {
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, appKey_.c_str());
    }
    WineAppSetting(const WineAppSetting&) = delete;
    WineAppSetting& operator=(const WineAppSetting&) = delete;

    bool set() const { return set_; }

   private:
    std::string appKey_;
    std::string key_;
    bool set_ = false;
};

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
        ProgramRun control(loader);
        ASSERT_EQ(control.WaitForExit(), 0u);
    }
    ASSERT_TRUE(Exists(marker)) << "the planted library would not be found by its bare name";
    DeleteFileA(marker.c_str());
    DeleteFileA(loader.c_str());

    NativeRichEditFirst nativeFirst(archive.executable);
    ASSERT_TRUE(nativeFirst.set());
    ProgramRun run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    EXPECT_EQ(ClassName(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD)), "RichEdit20A");
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), ProgramExitStatus);

    EXPECT_FALSE(Exists(marker)) << "the program loaded the planted RichEd20.dll";
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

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

    ProgramRun run(archive.executable);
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
    EXPECT_EQ(run.WaitForExit(), ProgramExitStatus) << run.VisibleCaptions();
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

    ProgramRun run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    TypeBytes(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD),
              "Gr\xFC\xDF"
              "e aus Z\xFCrich, 42!");
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.WaitForExit(), ProgramExitStatus) << run.VisibleCaptions();
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));  // no NAME:Zone.Identifier beside
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, Windows98ZoneMark,
                         testing::Values(Layout::SelfContained, Layout::Decoder),
                         [](const testing::TestParamInfo<Layout>& param) {
                             return param.param == Layout::Decoder ? "Decoder" : "SelfContained";
                         });

}  // namespace
