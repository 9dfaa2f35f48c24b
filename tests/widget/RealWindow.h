#pragma once

#include "app/QtProgram.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

namespace dv {

// The real window with every real adapter but the office, which is absent.
class RealWindowTest : public ::testing::Test {
protected:
    fake::NoOffice office;
    fake::NoWord word;
    Program program{office, word};
};

} // namespace dv
