#include "filelist/ListHandlers.h"
namespace dv {
void ListHandlers::PushButton1_Click() {}
void ListHandlers::PushButton5_Click() {}
void ListHandlers::PushButton6_Click() {}
void ListHandlers::PushButton10_Click() {}
void ListHandlers::ListView1_KeyDown(int, int) {}
void ListHandlers::ListView1_DblClick() {}
void ListHandlers::ListView1_ItemClick() {}
void ListHandlers::ListView1_MouseDown(int, int, int, int) {}
void ListHandlers::ListView1_MouseMove(int, int, int, int) {}
void ListHandlers::ListView1_MouseUp(int, int, int, int) {}
} // namespace dv
