/*
 * Runs the main window's start-up as numbered Procedure statements, so each failure is reported
 * and start-up goes on. While the pointer is not an hourglass, it switches between the default
 * pointer and the custom one. It also shortens the product name into the application title.
 */
#include "shell/Form1.h"

#include "shell/ErrorReport.h"
#include "shell/Globals.h"
#include "shell/Settings.h"

#include <cmath>

namespace dv {

namespace {
constexpr std::string_view kFormLoad = "in Mergewell2021/08/31.Form1.Form_Load ";
constexpr std::size_t kTitleLimit = 40;
} // namespace

std::string applicationTitleFor(std::string_view productName)
{
    std::string title(productName);
    // Cuts at least one word even when the name already fits: "A B" becomes "A", while a single
    // word with no space stays whole.
    do {
        const auto space = title.rfind(' ');
        if (space == std::string::npos)
            break; // nothing to cut at: the name stays whole
        title.erase(space);
    } while (title.size() > kTitleLimit);
    return title;
}

std::string Form1::besideProgram(std::string_view relative) const
{
    return m_env.app.path() + "/" + std::string(relative);
}

void Form1::Form_Load()
{
    Procedure proc(m_env.dialogs, kFormLoad);
    const std::string cursorPath = besideProgram("HAND-M.CUR");

    proc.step(102, [&] { ApplySkin(); });
    // A test that throws counts as passed, so setting the cursor is still tried, and any failure
    // there is reported under step 106.
    if (proc.test(104, [&] { return FileIsPresent(m_env.fs, cursorPath); }))
        proc.step(106, [&] { m_env.window.setMouseIcon(cursorPath); });

    const auto snapshotIsEmpty = [&] {
        return m_env.settings.getSetting(kSettingsApp, kSettingsSection, kKeySnapshot, "").empty();
    };
    proc.step(108, [&] { OpenHomePageAtRandom(); });
    // The setting is read again before each recording, so the second recording runs only if the
    // first left the snapshot empty.
    if (proc.test(108, snapshotIsEmpty))
        proc.step(108, [&] { m_hooks.RecordSampleSnapshot(); });
    if (proc.test(124, snapshotIsEmpty))
        proc.step(124, [&] { m_hooks.RecordSampleSnapshot(); });

    proc.step(126, [&] { m_env.window.setCaption(std::string(kProductName)); });
    proc.step(126, [&] { m_env.window.setApplicationIcon(); });
    proc.step(126, [&] { SetApplicationTitle(); });
    proc.step(128, [&] { m_env.list.addColumn(" Word Files"); });
    proc.step(130, [&] { m_env.list.setColumnWidthTwips(1, kListColumnTwips); });
    proc.step(132, [&] { m_hooks.CheckOfficeSuite(); });
}

void Form1::Form_Unload()
{
    m_env.app.endProgram();
}

void Form1::Form_MouseMove()
{
    if (m_env.window.mousePointer() != pointer::Hourglass)
        m_env.window.setMousePointer(pointer::Default);
}

void Form1::PushButton_MouseMove()
{
    if (m_env.window.mousePointer() != pointer::Hourglass)
        m_env.window.setMousePointer(pointer::Custom);
}

void Form1::ApplySkin()
{
    const std::string skin = besideProgram("x/o.cjs");
    if (!m_env.fs.openExisting(skin))
        return;
    // An unreadable skin keeps the plain look; nothing to tell the user.
    m_env.window.applySkin(skin);
}

void Form1::OpenHomePageAtRandom()
{
    // Seeds from the time of day before drawing. If random() yields values in [0,1), draw runs
    // from 1 to 100 and the page opens only on 7, about one load in a hundred.
    m_env.clock.randomize(m_env.clock.secondsSinceMidnight());
    const int draw = static_cast<int>(std::floor(m_env.clock.random() * 100.0)) + 1;
    if (draw == 7)
        m_env.shell.openUrl(std::string(kHomePage));
}

void Form1::SetApplicationTitle()
{
    m_env.dialogs.setApplicationTitle(applicationTitleFor(kProductName));
}

} // namespace dv
