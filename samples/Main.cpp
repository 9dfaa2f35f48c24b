/*
 * Records which files sit in the Samples folder beside the program and later adds them back to the
 * file list. RecordSampleSnapshot joins each file's full path with "|", scrambles the result with
 * kSnapshotKey and saves it as a setting. LoadSampleFiles reads that setting, unscrambles it,
 * splits it at the bars and appends each path that still exists and is not listed yet, then asks
 * whether to open the folder.
 */
#include "samples/Main.h"

#include "filelist/AddFolder.h"
#include "samples/Scramble.h"
#include "shell/ErrorReport.h"
#include "shell/Globals.h"
#include "shell/Settings.h"

#include <string>
#include <vector>

namespace dv {

namespace {

constexpr std::string_view kPushButton11 = "in Mergewell2021/08/31.Form1.PushButton11_Click ";

std::string samplesFolder(Env& env)
{
    return env.app.path() + "/Samples/";
}

// Splits at each "|": "a|b" gives "a" and "b", "a|" gives "a" and an empty part, and empty text
// gives no parts at all.
std::vector<std::string> splitAtBars(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

} // namespace

void RecordSampleSnapshot(Env& env)
{
    const std::string folder = samplesFolder(env);
    std::string plain;
    // No Samples folder records no samples (the listing of a missing folder
    // is empty); an unreadable one is a failure for start-up to report.
    std::vector<std::string> names;
    if (IsFolder(env.fs, folder).value_or(false))
        names = ListFolderFiles(env.fs, env.app.path() + "/Samples", "*.*");
    for (const auto& name : names) {
        if (!plain.empty())
            plain += '|';
        plain += folder + name;
    }
    // The paths are scrambled as bytes and then widened to UTF-8, since the setting holds text;
    // LoadSampleFiles undoes both steps in reverse order.
    const std::string scrambled = ScrambleText(plain, std::string(kSnapshotKey), env.loop);
    env.settings.saveSetting(kSettingsApp, kSettingsSection, kKeySnapshot, latin1ToUtf8(scrambled));
}

void LoadSampleFiles(Env& env)
{
    const std::string stored =
        env.settings.getSetting(kSettingsApp, kSettingsSection, kKeySnapshot, "");
    const std::string plain =
        UnscrambleText(utf8ToLatin1(stored), std::string(kSnapshotKey), env.loop);
    for (const auto& path : splitAtBars(plain))
        if (FileIsPresent(env.fs, path) && !ListHasItem(env.list, path))
            env.list.add(path);

    if (env.dialogs.msgBox(std::string(kSampleQuestion), mb::YesNo) == mb::Yes)
        env.shell.openUrl(samplesFolder(env));
}

void PushButton11_Click(Env& env)
{
    Procedure proc(env.dialogs, kPushButton11);
    proc.step(100, [&] { LoadSampleFiles(env); });
}

} // namespace dv
