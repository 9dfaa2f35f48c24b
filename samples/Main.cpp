#include "samples/Main.h"
namespace dv {
void RecordSampleSnapshot(Env&) {}
void LoadSampleFiles(Env&) {}
void PushButton11_Click(Env&) {}
} // namespace dv
