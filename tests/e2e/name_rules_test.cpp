// Names that Windows reads its own way. A file named after a device (aux.c) is asked about
// like a clash, in the Save-As dialog at once; Cancel undoes the run. Names are checked as the
// text the ANSI code page makes of them: in a Japanese locale (code page 932) a trail byte 0x5C
// is part of a character, and two dots with a lone lead byte are refused.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/e2e/wine_app_setting.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char DecodingError[] = "Error decoding file";
// The sample passphrase as Windows 98 delivers it to the field: code-page 1252 bytes.
const char SamplePassphraseBytes[] =
    "Gr\xFC\xDF"
    "e aus Z\xFCrich, 42!";

// Starts the archive into At("out") and submits the passphrase.
class NameRuleTest : public EndToEndTest {
   protected:
    void MakeArchive(const std::vector<ArchiveEntry>& entries) {
        MakeFolders(At("bin"));
        MakeFolders(At("out"));
        archive = CreateArchiveOfEntries(Program(), entries, At("bin\\names"));
        ASSERT_FALSE(archive.executable.empty());
    }

    testing::AssertionResult Start(RunningProgram& run) { return StartInto(run, At("out")); }

    ArchiveFiles archive;
};

// Names that begin with separators are written inside the output folder without them, as tar
// writes them, and the run succeeds; on the NT family and on a system that reports Windows 98.
class LeadingSeparators : public NameRuleTest, public testing::WithParamInterface<const char*> {};

TEST_P(LeadingSeparators, AreDroppedAndTheItemsGoInsideTheOutputFolder) {
    MakeArchive({TextFileEntry("\\lead.txt", "lead\r\n"), FolderEntry("/docs"),
                 TextFileEntry("\\\\docs/a.txt", "a\r\n")});
    std::unique_ptr<WineAppSetting> reported;
    if (*GetParam() != 0) {
        reported = std::make_unique<WineAppSetting>(archive.executable, "", "Version", GetParam());
        ASSERT_TRUE(reported->set());
    }
    const std::vector<std::string> before = ListTree(folder(), {"out"});

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
    if (*GetParam() == 0) {
        TypeUnits(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD), SamplePassphraseUnits);
    } else {
        TypeBytes(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD), SamplePassphraseBytes);
    }
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();
    EXPECT_EQ(ReadText(At("out\\lead.txt")), "lead\r\n");
    EXPECT_EQ(ReadText(At("out\\docs\\a.txt")), "a\r\n");
    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"docs/", "docs/a.txt", "lead.txt"}));
    EXPECT_EQ(ListTree(folder(), {"out"}), before);  // nothing beside the output folder
}

INSTANTIATE_TEST_SUITE_P(NtAndWindows98, LeadingSeparators, testing::Values("", "win98"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return *param.param == 0 ? std::string("NT")
                                                      : std::string("Windows98");
                         });

// src\aux.c between src and src\main.c, and readme.txt last.
class DeviceName : public NameRuleTest {
   protected:
    void SetUp() override {
        NameRuleTest::SetUp();
        if (HasFatalFailure()) return;
        MakeArchive({FolderEntry("src"), TextFileEntry("src\\aux.c", "int aux;\r\n"),
                     TextFileEntry("src\\main.c", "int main;\r\n"),
                     TextFileEntry("readme.txt", "read me\r\n")});
    }

    // The Save-As dialog, shown at once in the device's folder with a name that can be used.
    HWND StartAndWaitForSaveAs(RunningProgram& run) {
        EXPECT_TRUE(Start(run));
        HWND saveAs = run.WaitForDialog(SaveAsCaption);
        EXPECT_NE(saveAs, nullptr) << run.VisibleCaptions();
        if (saveAs == nullptr) return nullptr;
        EXPECT_TRUE(WaitUntil([&] { return TextOf(SaveDialogNameField(saveAs)) == "aux_.c"; }))
            << TextOf(SaveDialogNameField(saveAs));
        return saveAs;
    }
};

TEST_F(DeviceName, AnotherNameInTheSaveAsDialogGetsTheFileAndTheRestIsExtracted) {
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    // Typed without the extension: the proposal's ".c" is given back.
    SetTextOf(SaveDialogNameField(saveAs), "aux-port");
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(ListTree(At("out")),
              (std::vector<std::string>{"readme.txt", "src/", "src/aux-port.c", "src/main.c"}));
    EXPECT_EQ(ReadText(At("out\\src\\aux-port.c")), "int aux;\r\n");
    EXPECT_EQ(ReadText(At("out\\src\\main.c")), "int main;\r\n");
    EXPECT_EQ(ReadText(At("out\\readme.txt")), "read me\r\n");
}

// A device's name typed in the dialog ("con", which gets the ".c" back) brings the dialog
// back, in the same folder, with a name that can be used.
TEST_F(DeviceName, AnotherDeviceNameTypedBringsTheDialogBack) {
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    SetTextOf(SaveDialogNameField(saveAs), "con");
    PressButton(saveAs, IDOK);
    ASSERT_TRUE(WaitUntil([&] {
        saveAs = run.FindDialog(SaveAsCaption);
        return saveAs != nullptr && TextOf(SaveDialogNameField(saveAs)) == "con_.c";
    })) << run.VisibleCaptions();
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(ListTree(At("out")),
              (std::vector<std::string>{"readme.txt", "src/", "src/con_.c", "src/main.c"}));
    EXPECT_EQ(ReadText(At("out\\src\\con_.c")), "int aux;\r\n");
}

TEST_F(DeviceName, CancelInTheSaveAsDialogUndoesTheRun) {
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_TRUE(Exists(At("out\\src")));  // made before the device's file
    PressButton(saveAs, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_TRUE(ListTree(At("out")).empty());
}

// Runs in Wine's Japanese locale only (the e2e_japanese_test entry: LANG=ja_JP.UTF-8).
class JapaneseLocale : public NameRuleTest {
   protected:
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (LANG=ja_JP.UTF-8)";
        NameRuleTest::SetUp();
    }
};

// Code page 932 bytes.
const std::string So = "\x83\x5C";    // ソ
const std::string Nou = "\x94\x5C";   // 能
const std::string Hyou = "\x95\x5C";  // 表

std::string Repeated(const std::string& text, std::size_t count) {
    std::string repeated;
    for (std::size_t i = 0; i < count; ++i) repeated += text;
    return repeated;
}

TEST_F(JapaneseLocale, NamesWithTrailBytes5CExtractUnchanged) {
    const std::string folder = Hyou;
    const std::string inFolder = folder + "\\" + So + Nou + Hyou + ".txt";
    const std::string notADevice = So + "CON.txt";  // "CON" follows a trail byte
    // As long as the path below "out\" may be: 259 bytes in all, in two levels (each one
    // within the 255 bytes a Linux name holds as UTF-8, where Wine keeps it).
    const std::string longFolder = Repeated(So, 40);
    const std::size_t room = 259 - At("out\\").size() - longFolder.size() - 1 - 4;
    const std::string longName =
        longFolder + "\\" + Repeated(So, room / 2) + (room % 2 != 0 ? "x" : "") + ".txt";
    ASSERT_EQ(At("out\\").size() + longName.size(), 259u);
    MakeArchive({FolderEntry(folder), TextFileEntry(inFolder, "so\r\n"),
                 TextFileEntry(notADevice, "con\r\n"), FolderEntry(longFolder),
                 TextFileEntry(longName, "long\r\n")});

    RunningProgram run(archive.executable);
    ASSERT_TRUE(Start(run));
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();

    std::string longEntry = longName;
    longEntry[longFolder.size()] = '/';
    std::vector<std::string> expected = {folder + "/", folder + "/" + So + Nou + Hyou + ".txt",
                                         notADevice, longFolder + "/", longEntry};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListTree(At("out")), expected);
    EXPECT_EQ(ReadText(At("out\\" + inFolder)), "so\r\n");
    EXPECT_EQ(ReadText(At("out\\" + notADevice)), "con\r\n");
    EXPECT_EQ(ReadText(At("out\\" + longName)), "long\r\n");
    // The same names as the system's own Unicode text.
    wchar_t wide[MAX_PATH] = {};
    const std::string path = At("out\\" + inFolder);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    const std::wstring text = wide;
    EXPECT_EQ(text.substr(text.size() - 9), L"\u8868\\\u30BD\u80FD\u8868.txt");
}

TEST_F(JapaneseLocale, TwoDotsAndALoneLeadByteAreRefusedWithNothingLeft) {
    MakeArchive({TextFileEntry("ok.txt", "ok\r\n"), TextFileEntry("..\x83", "escaped\r\n")});
    const std::vector<std::string> before = ListTree(folder());

    RunningProgram run(archive.executable);
    ASSERT_TRUE(Start(run));
    // The box is captioned with the name, which the code page cannot show as it is.
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND dialog : run.VisibleDialogs()) {
            if (MessageBoxText(dialog) == DecodingError) box = dialog;
        }
        return box != nullptr;
    })) << run.VisibleCaptions();
    if (box != nullptr) PressButton(box, IDOK);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);

    EXPECT_TRUE(ListTree(At("out")).empty());
    EXPECT_EQ(ListTree(folder()), before);
}

}  // namespace
