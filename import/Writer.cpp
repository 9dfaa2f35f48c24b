#include "import/Writer.h"

namespace dv {

void CopyWordDocument(Env& env, const std::string& path)
{
    env.window.setMousePointer(pointer::Hourglass);
    std::shared_ptr<WordApplication> word = env.word.createInstance();
    env.window.setMousePointer(pointer::Hourglass);
    std::shared_ptr<WordDocument> document = word->DocumentsOpen(path);
    std::shared_ptr<WordRange> range = document->Range();
    env.window.setMousePointer(pointer::Hourglass);
    try {
        range->Copy();
    } catch (const IncompleteCopy&) {
        // The rest is on the clipboard: finish as usual, then tell the caller.
        env.window.setMousePointer(pointer::Hourglass);
        word->quit();
        env.window.setMousePointer(pointer::Hourglass);
        throw;
    }
    env.window.setMousePointer(pointer::Hourglass);
    word->quit();
    env.window.setMousePointer(pointer::Hourglass);
    // Released in the order range, document, instance.
}

} // namespace dv
