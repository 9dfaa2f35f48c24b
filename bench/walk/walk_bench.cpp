// Times the "Add All" command on a generated tree (50,000 files in 2,000
// folders, depth up to 6) against `find TREE -iname '*.doc'` on the same
// tree, in the same run. The command runs with the real message loop, so
// its yields cost what they cost in the program; the list it fills is a
// plain in-memory list, so the figure is the walk and the listing alone.
//
// Usage: walk_bench [TREE]  (TREE is generated when missing and kept; a
// temporary one is removed at the end)

#include "filelist/AddFolder.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/QtServices.h"
#include "tests/fakes/Fakes.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kFolders = 2000;
constexpr int kFiles = 50000;
constexpr int kMaxDepth = 6;
constexpr int kRuns = 9;

// Folders spread over depths 1 to 6 under the top; files spread over all
// folders, about half of them Word documents in either case.
std::size_t generate(const std::string& top)
{
    std::mt19937 rng(20210831);
    std::vector<std::pair<std::string, int>> folders{{top, 0}};
    while (static_cast<int>(folders.size()) < kFolders) {
        const auto& parent = folders[rng() % folders.size()];
        if (parent.second >= kMaxDepth)
            continue;
        const std::string path =
            parent.first + "/Folder " + std::to_string(folders.size()) + (rng() % 3 ? "" : " Old");
        folders.emplace_back(path, parent.second + 1);
    }
    for (const auto& f : folders)
        std::filesystem::create_directories(f.first);
    const char* exts[] = {".doc", ".DOC", ".doc", ".docx", ".txt", ".pdf", ".odt", ".Doc"};
    std::size_t docs = 0;
    for (int k = 0; k < kFiles; ++k) {
        const auto& folder = folders[rng() % folders.size()].first;
        const char* ext = exts[rng() % std::size(exts)];
        std::ofstream(folder + "/Report " + std::to_string(k) + ext) << "x";
        std::string lower = ext;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        docs += lower == ".doc";
    }
    return docs;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// find's wall time, and the number of paths it printed.
std::pair<double, std::size_t> runFind(const std::string& top)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {0, 0};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string prog = "find", pattern = "*.doc", iname = "-iname", tree = top;
    char* argv[] = {prog.data(), tree.data(), iname.data(), pattern.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::size_t lines = 0;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
    ::close(pipeFds[0]);
    int status = 0;
    if (rc == 0)
        ::waitpid(pid, &status, 0);
    return {seconds(Clock::now() - start), rc == 0 ? lines : 0};
}

// The command's wall time, and the number of files it added.
std::pair<double, std::size_t> runWalk(const std::string& top, dv::MessageLoop& loop)
{
    dv::PosixFileSystem fs;
    dv::fake::FakeEnv fx;
    fx.dialogs.inputs.push_back("doc");
    fx.folderBrowser.result = top;
    dv::Env env{fx.list,     fx.window, fx.progress, fx.dialogs, fx.openDialog, fx.folderBrowser,
                fx.settings, fx.shell,  fs,          fx.clock,   loop,          fx.app,
                fx.noOffice, fx.noWord};
    const auto start = Clock::now();
    dv::PushButton4_Click(env);
    const double t = seconds(Clock::now() - start);
    if (!fx.dialogs.boxes.empty())
        std::fprintf(stderr, "walk_bench: the command reported a failure\n");
    return {t, static_cast<std::size_t>(fx.list.count())};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    dv::QtMessageLoop loop;

    std::string top;
    bool temporary = false;
    if (argc > 1) {
        top = std::filesystem::absolute(argv[1]).string();
    } else {
        char pattern[] = "/tmp/docuvane-walk-XXXXXX";
        if (!::mkdtemp(pattern)) {
            std::perror("mkdtemp");
            return 1;
        }
        top = pattern;
        temporary = true;
    }
    std::string tree = top + "/tree";
    if (!std::filesystem::exists(tree)) {
        const auto start = Clock::now();
        const std::size_t docs = generate(tree);
        std::printf("generated %d files (%zu .doc) in %d folders in %.1f s: %s\n", kFiles, docs,
                    kFolders, seconds(Clock::now() - start), tree.c_str());
    }

    // One of each first, so both read a warm cache.
    runFind(tree);
    runWalk(tree, loop);
    // find and the walk run back to back, so that the ratio of each pair
    // sees the same load on a busy machine; the median of those is printed.
    std::vector<double> finds, walks, quiet, ratios;
    std::size_t found = 0, added = 0;
    dv::fake::FakeLoop noYields;
    for (int k = 0; k < kRuns; ++k) {
        auto [tf, nf] = runFind(tree);
        auto [tw, nw] = runWalk(tree, loop);
        finds.push_back(tf);
        walks.push_back(tw);
        ratios.push_back(tw / tf);
        quiet.push_back(runWalk(tree, noYields).first);
        found = nf;
        added = nw;
    }
    if (temporary)
        std::filesystem::remove_all(top);
    if (found != added)
        std::printf("warning: find printed %zu paths, the walk added %zu files\n", found, added);
    const double f = median(finds), w = median(walks);
    std::printf("find -iname '*.doc': %.1f ms (%zu paths, median of %d)\n", f * 1000, found, kRuns);
    std::printf("walk + listing:      %.1f ms (%zu files, median of %d)\n", w * 1000, added, kRuns);
    std::printf("the same, no yields: %.1f ms (the walk yields %d times)\n", median(quiet) * 1000,
                noYields.passes / kRuns);
    std::printf("walk/find ratio: %.2f\n", median(ratios));
    return 0;
}
