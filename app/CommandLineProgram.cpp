#include "app/CommandLineProgram.h"

#include "platform/posix/Interruption.h"
#include "platform/posix/PrivateOfficeHome.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/uno/UnoOffice.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace dv {

namespace {

// The offices of the later shares of a split merge: each on a private home
// of its own, or on the office a pipe of DOCUVANE_MERGE_PIPE names (its
// second name for the first later share, and so on).
class PrivateShareOffices : public batch::ShareOffices {
public:
    PrivateShareOffices(uno::OfficeSettings settings, std::vector<std::string> pipes)
        : m_settings(std::move(settings)), m_pipes(std::move(pipes))
    {
    }

    Hands officeFor(int share) override
    {
        const std::lock_guard lock(m_mutex);
        auto& office = m_offices[share];
        if (!office) {
            office = std::make_unique<ShareOffice>();
            uno::OfficeSettings settings = m_settings;
            const auto named = static_cast<std::size_t>(share);
            settings.pipe = named < m_pipes.size() ? m_pipes[named] : office->home.pipe();
            settings.profileFolder = office->home.profileFolder();
            settings.temporaryFolder = office->home.temporaryFolder();
            settings.onOfficeStarted = [home = &office->home](int group) {
                home->officeStarted(group);
            };
            office->connection = uno::makeOfficeConnection(settings);
            office->office.emplace(office->connection);
            office->word.emplace(office->connection);
        }
        return {*office->office, *office->word};
    }

    void end()
    {
        const std::lock_guard lock(m_mutex);
        for (auto& [share, office] : m_offices)
            office->home.end();
    }

private:
    struct ShareOffice {
        posix::PrivateOfficeHome home;
        std::shared_ptr<uno::OfficeConnection> connection;
        std::optional<uno::UnoOffice> office;
        std::optional<uno::UnoWordAutomation> word;
    };

    uno::OfficeSettings m_settings;
    std::vector<std::string> m_pipes;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<ShareOffice>> m_offices;
};

std::vector<std::string> pipesOf(const char* names)
{
    std::vector<std::string> pipes;
    std::string_view rest = names ? names : "";
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        if (const auto name = rest.substr(0, comma); !name.empty())
            pipes.emplace_back(name);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return pipes;
}

} // namespace

int runCommandLine(char** argv, const batch::CommandLine& line)
{
    using Action = batch::CommandLine::Action;
    switch (line.action) {
    case Action::Help:
    case Action::Version: std::cout << line.text << std::flush; return 0;
    case Action::UsageError: std::cerr << line.text << std::flush; return batch::kExitUsage;
    case Action::Window:
    case Action::Merge: break;
    }
    // Before any thread exists, so that every thread leaves the two signals
    // to the one that cleans up.
    posix::handleInterruptions();
    // Only the program's name: the arguments were parsed already, as bytes.
    int applicationArgc = 1;
    QCoreApplication application(applicationArgc, argv);
    uno::OfficeSettings settings = uno::OfficeSettings::fromEnvironment();
    // An office of its own: never the window's pipe or office, the user's
    // profile or the desktop's clipboard. DOCUVANE_MERGE_PIPE names an office
    // to share (scripts, tests); one this run starts there is its own too.
    std::optional<posix::PrivateOfficeHome> home;
    try {
        home.emplace();
    } catch (const Failure& failure) {
        std::cerr << "docuvane: " << failure.description() << "\n" << std::flush;
        return batch::kExitSomeFailed;
    }
    // Several names, separated by commas, name the offices of split merges too.
    const std::vector<std::string> sharedPipes = pipesOf(std::getenv("DOCUVANE_MERGE_PIPE"));
    settings.pipe = sharedPipes.empty() ? home->pipe() : sharedPipes.front();
    settings.profileFolder = home->profileFolder();
    settings.headless = true;
    settings.temporaryFolder = home->temporaryFolder();
    settings.onOfficeStarted = [&home](int group) { home->officeStarted(group); };
    auto connection = uno::makeOfficeConnection(settings);
    uno::UnoOffice office(connection);
    uno::UnoWordAutomation word(connection);
    batch::MergeSurroundings surroundings;
    surroundings.input = &std::cin;
    surroundings.officeProblem = [&settings]() -> std::string {
        if (posix::programCanBeStarted(settings.program))
            return {};
        return "the office is not installed: " + settings.program +
               " was not found (install LibreOffice Writer: apt install libreoffice-writer)";
    };
    // The later shares' offices start like the first, each with a home of its own.
    uno::OfficeSettings shareSettings = settings;
    shareSettings.onOfficeStarted = nullptr;
    PrivateShareOffices shareOffices(shareSettings, sharedPipes);
    surroundings.shareOffices = &shareOffices;
    surroundings.shareFolder = home->temporaryFolder() + "/shares";
    std::error_code ec;
    std::filesystem::create_directories(surroundings.shareFolder, ec);
    // Offices named there are the run's: as many jobs as names unless told.
    batch::MergeRequest request = line.merge;
    if (request.jobs == 0 && !sharedPipes.empty())
        request.jobs = static_cast<int>(sharedPipes.size());
    const int status = batch::runMergeCommand(request, office, word, surroundings,
                                              {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
    // The office goes with the run; the bridge's threads do not survive
    // static destruction, so leave at once.
    shareOffices.end();
    home->end();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace dv
