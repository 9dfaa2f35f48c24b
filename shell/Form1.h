#pragma once

// The main window's start-up, pointer handling and end.

#include "platform/Env.h"

#include <functional>
#include <string>
#include <string_view>

namespace dv {

inline constexpr std::string_view kHomePage = "https://docuvane.org/";
inline constexpr int kListColumnTwips = 6500;

// The product name shortened word by word to at most 40 characters; the last
// word always goes, unless there is no space to cut at.
std::string applicationTitleFor(std::string_view productName);

class Form1 {
public:
    struct Hooks {
        std::function<void()> RecordSampleSnapshot;
        std::function<void()> CheckOfficeSuite;
    };

    Form1(Env env, Hooks hooks) : m_env(env), m_hooks(std::move(hooks)) {}

    void Form_Load();
    void Form_Unload();
    void Form_MouseMove();
    // The mouse-move handler of every push button.
    void PushButton_MouseMove();

    void ApplySkin();
    void OpenHomePageAtRandom();
    void SetApplicationTitle();

private:
    std::string besideProgram(std::string_view relative) const;

    Env m_env;
    Hooks m_hooks;
};

} // namespace dv
