#pragma once

// The office adapters over LibreOffice's UNO pipe. This header carries no UNO
// types, so the program's start-up can build the adapters without them.

#include "platform/Office.h"
#include "platform/OfficeTimeout.h"
#include "platform/OfficeWatchdog.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace dv::uno {

struct OfficeSettings {
    // The pipe the office accepts on; DOCUVANE_OFFICE_PIPE overrides it.
    std::string pipe = "docuvane";
    // The office program started when nothing answers; DOCUVANE_SOFFICE overrides it.
    std::string program = "soffice";
    // Without a display the office is started headless.
    bool headless = false;
    // How long the office may take to come up; a first start with a new
    // profile takes long on a slow machine.
    std::chrono::milliseconds startTimeout{120000};
    std::chrono::milliseconds retryInterval{500};
    // How long one office call may take; DOCUVANE_OFFICE_TIMEOUT (seconds)
    // overrides it.
    std::chrono::milliseconds callTimeout{120000};
    // A profile of the office's own (-env:UserInstallation) when not empty;
    // otherwise the user's.
    std::string profileFolder;
    // The office's TMPDIR when not empty; otherwise the program's.
    std::string temporaryFolder;
    // Told the process group of every office started.
    std::function<void(int processGroup)> onOfficeStarted;
    // The office this connection starts holds nothing of the user's (a
    // profile of its own, also one given by a starter program): a call past
    // the limit ends it without asking.
    bool privateOffice = false;

    static OfficeSettings fromEnvironment();
};

// One connection to the office, shared by the Writer side and the Word
// substitute so both reach the same office (and so the same clipboard).
class OfficeConnection;

std::shared_ptr<OfficeConnection>
makeOfficeConnection(OfficeSettings settings = OfficeSettings::fromEnvironment());

// "com.sun.star.ServiceManager": each call checks the connection and
// reconnects, starting the office again, when the office has gone away.
class UnoOffice : public Office {
public:
    explicit UnoOffice(std::shared_ptr<OfficeConnection> connection);
    std::shared_ptr<OfficeServiceManager> createServiceManager() override;

private:
    std::shared_ptr<OfficeConnection> m_connection;
};

// The stand-in for "Word.Application": an instance loads documents hidden
// and read-only into the office and copies them to the office's clipboard.
class UnoWordAutomation : public WordAutomation {
public:
    explicit UnoWordAutomation(std::shared_ptr<OfficeConnection> connection);
    ~UnoWordAutomation() override;
    std::shared_ptr<WordApplication> createInstance() override;
    std::shared_ptr<WordApplication> getRunningInstance() override;
    void beginMerge(const MergeOptions& options, OfficeDocument* merged,
                    const MergeShare& share) override;
    bool mergeWhole(const std::string& path) override;
    void endMerge() noexcept override;
    void mergeShareResult(const std::string& path) override;

    struct Registry;

private:
    std::shared_ptr<OfficeConnection> m_connection;
    std::shared_ptr<Registry> m_registry;
};

} // namespace dv::uno
