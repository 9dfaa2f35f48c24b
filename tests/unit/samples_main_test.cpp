/*
 * Tests the sample snapshot. RecordSampleSnapshot lists the Samples folder under the program
 * folder through a real POSIX file system, then stores the paths joined by bars and scrambled in a
 * fake setting. PushButton11_Click reads that setting back, adds each sample still on disk to the
 * fake list, and then asks whether to open the folder. A temporary folder serves as the program
 * folder, and FakeEnv records settings writes, boxes, opened paths and list contents. The cases
 * cover order, absent or garbage snapshots, deleted or moved files, recording again at start-up,
 * and failures reported at step 100.
 */
#include "platform/posix/PosixFileSystem.h"
#include "samples/Main.h"
#include "samples/Scramble.h"
#include "shell/Form1.h"
#include "shell/Settings.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace dv {
namespace {

namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

// A program folder of our own under the temporary folder, removed at the end.
class TempFolder {
public:
    // Two random numbers in the folder name keep separate runs from sharing a folder.
    TempFolder()
    {
        std::random_device random;
        m_path = fs::temp_directory_path() /
                 ("dv-samples-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // Removal errors are ignored so the destructor never throws.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path() const { return m_path.string(); }
    void touch(const std::string& relative) const
    {
        const fs::path file = m_path / relative;
        fs::create_directories(file.parent_path());
        // Parent folders are created first, so a nested path such as Samples/Sub/c.doc works.
        std::ofstream(file) << "sample";
    }

private:
    fs::path m_path;
};

class SamplesTest : public ::testing::Test {
protected:
    // Real file access is pointed at the temporary folder, which becomes the program folder the
    // code under test reads.
    SamplesTest()
    {
        fx.fs = &realFs;
        fx.app.folder = program.path();
    }

    // Returns the raw stored value, or <absent> when nothing was written, so a test can tell no
    // write apart from an empty write.
    std::string stored() const
    {
        auto it = fx.settings.values.find(
            fake::FakeSettings::address(kSettingsApp, kSettingsSection, kKeySnapshot));
        return it == fx.settings.values.end() ? "<absent>" : it->second;
    }
    // Reverses the stored form: the UTF-8 text is narrowed to Latin-1 and then unscrambled with
    // the snapshot key.
    std::string plainSnapshot()
    {
        return UnscrambleText(utf8ToLatin1(stored()), std::string(kSnapshotKey), fx.loop);
    }
    void storeSnapshot(const std::string& value)
    {
        fx.settings
            .values[fake::FakeSettings::address(kSettingsApp, kSettingsSection, kKeySnapshot)] =
            value;
    }
    // Builds a stored value the way recording does: scramble the text, then widen the Latin-1
    // result to UTF-8.
    void storePlain(const std::string& plain)
    {
        storeSnapshot(latin1ToUtf8(ScrambleText(plain, std::string(kSnapshotKey), fx.loop)));
    }
    std::string sample(const std::string& name) const
    {
        return program.path() + "/Samples/" + name;
    }

    void record()
    {
        auto env = fx.env();
        RecordSampleSnapshot(env);
    }
    void click()
    {
        auto env = fx.env();
        PushButton11_Click(env);
    }
    // The question boxes shown, checked for their exact form.
    int questionsAsked() const
    {
        int asked = 0;
        for (const auto& box : fx.dialogs.boxes) {
            EXPECT_EQ(box.text, kSampleQuestion);
            EXPECT_EQ(box.style, mb::YesNo) << "Yes and No, no icon";
            EXPECT_EQ(box.title, "Docuvane");
            ++asked;
        }
        return asked;
    }

    TempFolder program;
    PosixFileSystem realFs;
    fake::FakeEnv fx;
};

TEST_F(SamplesTest, RecordsThePlainFormScrambled)
{
    program.touch("Samples/b.doc");
    program.touch("Samples/a.doc");
    program.touch("Samples/Sub/c.doc"); // folders below are not walked
    record();
    // Only files directly inside Samples are kept, sorted and joined with a bar; c.doc, one level
    // down, is absent.
    const std::string plain =
        program.path() + "/Samples/a.doc|" + program.path() + "/Samples/b.doc";
    EXPECT_EQ(plainSnapshot(), plain);
    EXPECT_NE(stored(), plain) << "stored scrambled";
    // The key is written out here, so a change to kSnapshotKey makes this exact comparison fail.
    EXPECT_EQ(stored(), latin1ToUtf8(ScrambleText(plain, "quiverly", fx.loop)));
    // The recording makes exactly one settings write, to the Snapshot key.
    EXPECT_EQ(fx.settings.writes, Texts{"Snapshot"});
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(SamplesTest, NoOrEmptySamplesFolderRecordsTheEmptyText)
{
    record();
    // A missing folder and a folder holding only a subfolder both record the empty text; neither
    // leaves the setting unwritten.
    EXPECT_EQ(stored(), "") << "no folder";
    fs::create_directories(program.path() + "/Samples/Sub");
    record();
    EXPECT_EQ(stored(), "") << "empty folder";
    EXPECT_TRUE(fx.dialogs.boxes.empty()) << "nothing to report";

    // Loading still asks; nothing is added.
    click();
    EXPECT_EQ(fx.list.count(), 0);
    EXPECT_EQ(questionsAsked(), 1);
}

TEST_F(SamplesTest, LoadsTheRecordedSamplesInOrderAndAsksEachTime)
{
    for (const char* name : {"Letter.doc", "list.rtf", "Report.docx"})
        program.touch(std::string("Samples/") + name);
    record();
    // The path already in the list stays first; the samples are appended after it in recorded
    // order, which ignores case (Letter, list, Report).
    fx.list.setTexts({"/elsewhere/mine.doc"});

    click();
    const Texts expected{"/elsewhere/mine.doc", sample("Letter.doc"), sample("list.rtf"),
                         sample("Report.docx")};
    EXPECT_EQ(fx.list.texts(), expected);

    click(); // the second time everything is listed already
    EXPECT_EQ(fx.list.texts(), expected);
    EXPECT_EQ(questionsAsked(), 2);
    EXPECT_TRUE(fx.shell.opened.empty()) << "OK/No opens nothing";
}

TEST_F(SamplesTest, YesOpensTheSamplesFolderNoDoesNot)
{
    // The answers are used in order, one per click.
    fx.dialogs.answers = {mb::No, mb::Yes};
    click();
    EXPECT_TRUE(fx.shell.opened.empty());
    click();
    EXPECT_EQ(fx.shell.opened, Texts{program.path() + "/Samples/"});
}

TEST_F(SamplesTest, DeletedSampleIsSkippedSilently)
{
    for (const char* name : {"a.doc", "b.doc", "c.doc"})
        program.touch(std::string("Samples/") + name);
    record();
    // The snapshot still names b.doc; the click checks each path on disk and skips the missing one
    // without showing a box.
    fs::remove(sample("b.doc"));
    click();
    EXPECT_EQ(fx.list.texts(), (Texts{sample("a.doc"), sample("c.doc")}));
    EXPECT_EQ(questionsAsked(), 1) << "only the question, no report";
}

TEST_F(SamplesTest, MovedProgramFolderAddsNothing)
{
    program.touch("Samples/a.doc");
    record();
    const std::string recorded = stored();
    TempFolder moved;
    // The second folder is removed so that rename can move the program folder to its name.
    fs::remove(moved.path());
    fs::rename(program.path(), moved.path());
    fx.app.folder = moved.path();

    // The snapshot names the old location, so no recorded path exists on disk and nothing is
    // added.
    click();
    EXPECT_EQ(fx.list.count(), 0);
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_EQ(stored(), recorded) << "loading never records again";
    fs::rename(moved.path(), program.path()); // let the fixture clean up
}

TEST_F(SamplesTest, CaseDifferingListedPathDoesNotCount)
{
    program.touch("Samples/a.doc");
    record();
    const std::string upper = program.path() + "/SAMPLES/A.DOC";
    fx.list.setTexts({upper});
    click();
    // The listed path differs from the sample only in case, so it is not taken as that sample and
    // the real path is still added.
    EXPECT_EQ(fx.list.texts(), (Texts{upper, sample("a.doc")}));
}

TEST_F(SamplesTest, AbsentOrGarbageSnapshotAddsNothingAndStillAsks)
{
    program.touch("Samples/a.doc");
    struct Row {
        const char* name;
        std::optional<std::string> value;
    };
    // None of these values may yield a usable path, whether it is absent, empty, not scrambled,
    // outside Latin-1, invalid UTF-8, full of control characters, or made only of separators.
    const Row rows[] = {
        {"absent", std::nullopt},
        {"empty", std::string()},
        {"plain text, not scrambled", "hello|world"},
        {"plain path, not scrambled", sample("a.doc")},
        {"beyond Latin-1", "\xD0\x96\xE6\x96\x87\xF0\x9F\x98\x80"},
        {"malformed UTF-8", "\xFF\xFE\x80\xC3"},
        {"control characters", std::string("\x01\x1F\x7F|\x00|", 6)},
        {"only separators", latin1ToUtf8(ScrambleText("|||", "quiverly", fx.loop))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Settings and boxes are cleared for each row, so every row must show exactly one
        // question.
        fx.settings.values.clear();
        fx.dialogs.boxes.clear();
        if (row.value)
            storeSnapshot(*row.value);
        click();
        EXPECT_EQ(fx.list.count(), 0);
        EXPECT_EQ(questionsAsked(), 1);
    }
}

TEST_F(SamplesTest, StartUpRecordsAgainUntilSamplesAreFound)
{
    fx.clock.randoms = {0.5, 0.5, 0.5}; // no home page
    // Each start builds a fresh Form1 whose recording hook records the snapshot, then runs
    // Form_Load.
    const auto start = [&] {
        Form1(fx.env(), Form1::Hooks{[&] {
                                         auto env = fx.env();
                                         RecordSampleSnapshot(env);
                                     },
                                     [] {}})
            .Form_Load();
    };
    start(); // no Samples folder: the empty text, recorded twice
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(fx.settings.writes, (Texts{"Snapshot", "Snapshot"}));

    // The empty snapshot left by the earlier starts makes this start record again, and this time
    // the recording finds a.doc.
    program.touch("Samples/a.doc");
    start(); // still empty at this start, so it records again and finds a.doc
    EXPECT_EQ(plainSnapshot(), sample("a.doc"));
    EXPECT_EQ(fx.settings.writes.size(), 3u) << "recorded once: the second test sees text";

    program.touch("Samples/b.doc");
    start(); // holds text: never recorded again
    EXPECT_EQ(plainSnapshot(), sample("a.doc"));
    EXPECT_EQ(fx.settings.writes.size(), 3u);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(SamplesTest, FailureIsReportedAtStep100AndSkipsTheRest)
{
    program.touch("Samples/a.doc");
    program.touch("Samples/b.doc");
    record();
    // The list is scripted to fail an add with an out-of-memory error. The first sample stays in
    // the list, no question is asked, and the error box names step 100.
    fx.list.failOn("add", 2, 7, "Out of memory");
    click();
    EXPECT_EQ(fx.list.texts(), Texts{sample("a.doc")}) << "what was added stays";
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u) << "the question is skipped";
    EXPECT_EQ(fx.dialogs.boxes[0].title, "Application Error");
    EXPECT_EQ(fx.dialogs.boxes[0].text,
              "Out of memory\r\nin Mergewell2021/08/31.Form1.PushButton11_Click at line 100\r\r"
              "Please email screenshot of this message to support@docuvane.org");
}

TEST_F(SamplesTest, UnreadableSettingIsReportedAtStep100)
{
    // Reading the Snapshot setting fails; the click reports it as step 100 and shows no other box.
    fx.settings.failOn("get:Snapshot", 0, 70, "Permission denied");
    click();
    EXPECT_EQ(fx.dialogs.reportedSteps(), std::vector<int>{100});
    EXPECT_EQ(fx.dialogs.others().size(), 0u);
}

TEST_F(SamplesTest, RecordingFailureReachesTheCaller)
{
    program.touch("Samples/a.doc");
    // Saving the setting fails, and RecordSampleSnapshot lets the Failure reach its caller.
    fx.settings.failOn("save:Snapshot", 0, 70, "Permission denied");
    auto env = fx.env();
    EXPECT_THROW(RecordSampleSnapshot(env), Failure);
}

} // namespace
} // namespace dv
