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
    range->Copy();
    env.window.setMousePointer(pointer::Hourglass);
    word->quit();
    env.window.setMousePointer(pointer::Hourglass);
    // Released in the order range, document, instance.
}

} // namespace dv
