#pragma once

namespace dv::posix {

// A peer that goes away while the program writes to it (the office's pipe)
// must show as a failed write, not end the program.
void ignoreBrokenPipeSignals();

} // namespace dv::posix
