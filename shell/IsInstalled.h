#pragma once

#include "platform/Env.h"

#include <string>
#include <string_view>

namespace dv {

inline constexpr std::string_view kOfficeDownloadPage = "https://www.libreoffice.org/download/";

// The text shown when the office cannot be reached.
std::string officeMissingText();

// Ends the program, after offering the office's download page, when the
// office cannot be reached; returns when it can. An office that was started
// but did not answer in time is told as such, without the offer.
void CheckOfficeSuite(Env& env);

} // namespace dv
