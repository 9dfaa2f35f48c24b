/*
 * Keeps the merge options in the settings store between runs, as four keys under the product's app
 * and section names. saveMergeOptions writes the placement as a word and each flag as "1" or "0",
 * and loadMergeOptions reads those same forms back. Any value it does not recognise is left at the
 * MergeOptions default.
 */
#include "shell/MergeSettings.h"

#include "shell/Settings.h"

namespace dv {

namespace {

// Stored as words, so the file reads plainly.
const char* betweenWord(MergeOptions::Between between)
{
    // A value outside the three listed cases also falls through to "none".
    switch (between) {
    case MergeOptions::Between::PageBreak: return "page";
    case MergeOptions::Between::PageLayout: return "layout";
    case MergeOptions::Between::Nothing: break;
    }
    return "none";
}

std::string read(SettingsStore& settings, const char* key)
{
    // A missing key reads as an empty string, which matches none of the words or "1" that
    // loadMergeOptions looks for.
    return settings.getSetting(kSettingsApp, kSettingsSection, key, "");
}

void write(SettingsStore& settings, const char* key, const std::string& value)
{
    settings.saveSetting(kSettingsApp, kSettingsSection, key, value);
}

} // namespace

MergeOptions loadMergeOptions(SettingsStore& settings)
{
    MergeOptions options;
    const std::string between = read(settings, kKeyMergeBetween);
    // Only the exact words that betweenWord writes change the field; "none", a missing value or
    // any other text keeps the default.
    if (between == "page")
        options.between = MergeOptions::Between::PageBreak;
    else if (between == "layout")
        options.between = MergeOptions::Between::PageLayout;
    // Only "1" counts as on, so a stored "true" or "yes" reads as off.
    options.bookmarks = read(settings, kKeyMergeBookmarks) == "1";
    options.contents = read(settings, kKeyMergeContents) == "1";
    options.keepFieldValues = read(settings, kKeyMergeKeepFieldValues) == "1";
    return options;
}

void saveMergeOptions(SettingsStore& settings, const MergeOptions& options)
{
    // Written in this order, and each write can throw, so a failure part way leaves the earlier
    // keys already saved.
    write(settings, kKeyMergeBetween, betweenWord(options.between));
    write(settings, kKeyMergeBookmarks, options.bookmarks ? "1" : "0");
    write(settings, kKeyMergeContents, options.contents ? "1" : "0");
    write(settings, kKeyMergeKeepFieldValues, options.keepFieldValues ? "1" : "0");
}

} // namespace dv
