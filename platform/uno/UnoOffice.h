#pragma once

// The office adapters over LibreOffice's UNO pipe. This header carries no UNO
// types, so the program's start-up can build the adapters without them.

#include "platform/Office.h"

#include <chrono>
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
    std::chrono::milliseconds startTimeout{30000};
    std::chrono::milliseconds retryInterval{500};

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

    struct Registry;

private:
    std::shared_ptr<OfficeConnection> m_connection;
    std::shared_ptr<Registry> m_registry;
};

} // namespace dv::uno
