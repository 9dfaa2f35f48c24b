#include "import/Word1.h"

namespace dv {

void QuitWord(Env& env) noexcept
{
    std::shared_ptr<WordApplication> word;
    try {
        word = env.word.getRunningInstance();
    } catch (...) {
        // No running instance: there is nothing to quit.
    }
    try {
        if (word)
            word->quit();
    } catch (...) {
        // A quit that fails leaves nothing for the caller to do.
    }
    try {
        word.reset();
    } catch (...) {
    }
}

} // namespace dv
