#pragma once

// What the office throws, turned into Failures in a user's words.

#include <rtl/ustring.hxx>

#include <string>

namespace dv::uno {

// The office's message without the source locations it appends.
std::string officeMessage(const rtl::OUString& message);

// Inside a catch block: what UNO threw, again as a Failure in a user's words.
[[noreturn]] void rethrowUnoException();

} // namespace dv::uno
