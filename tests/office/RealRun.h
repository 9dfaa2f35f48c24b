#pragma once

// The real import run over the real adapters, with fakes for the window,
// the list and the dialogs. The clock jumps a second per reading, so the
// two-second pause after each paste ends at once.

#include "import/ImportRun.h"
#include "platform/uno/UnoOffice.h"
#include "tests/fakes/Fakes.h"

#include <memory>
#include <string>
#include <vector>

namespace dv::office_test {

inline uno::OfficeSettings testOfficeSettings()
{
    uno::OfficeSettings settings = uno::OfficeSettings::fromEnvironment();
    settings.headless = true;
    settings.startTimeout = std::chrono::seconds(120);
    // Its own profile: nothing of a user's is in it.
    settings.privateOffice = true;
    return settings;
}

// Every pass of the runs, as the window's report hears of them.
struct RecordedPasses : RunObserver {
    std::vector<MergePass> passes;
    void runStarted() override { passes.clear(); }
    void passEnded(const MergePass& pass) override { passes.push_back(pass); }
};

struct RealRun {
    explicit RealRun(const std::vector<std::string>& paths,
                     std::shared_ptr<uno::OfficeConnection> shared = nullptr)
        : connection(shared ? std::move(shared) : uno::makeOfficeConnection(testOfficeSettings())),
          office(connection), word(connection), env(makeEnv()), run(env)
    {
        fakes.list.setTexts(paths);
        run.setRunObserver(&recorded);
    }

    void click() { run.PushButton2_Click(); }

    fake::FakeEnv fakes;
    std::shared_ptr<uno::OfficeConnection> connection;
    uno::UnoOffice office;
    uno::UnoWordAutomation word;
    Env env;
    RecordedPasses recorded;
    ImportRun run;

private:
    Env makeEnv()
    {
        fakes.office = &office;
        fakes.word = &word;
        fakes.clock.step = 1.0;
        return fakes.env();
    }
};

} // namespace dv::office_test
