// How long the file list's operations take on a long list, through the same
// handlers and the same Qt list the program uses.

#include "app/QtProgram.h"
#include "filelist/ListHandlers.h"
#include "platform/Form1Events.h"
#include "tests/fakes/Fakes.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Mean and slowest time of one operation, in microseconds, over all of its runs.
struct Figure {
    double meanUs;
    double maxUs;
};

// Runs op `runs` times, letting the window repaint after each, as a user
// would see it.
Figure measure(int runs, const std::function<void(int)>& op)
{
    std::vector<double> times;
    // Reserving all `runs` slots up front keeps vector growth out of the timed loop.
    times.reserve(static_cast<std::size_t>(runs));
    for (int k = 0; k < runs; ++k) {
        const auto start = Clock::now();
        op(k);
        // The repaint falls inside the timed span, so each figure holds the list's redraw as well
        // as the handler's own work.
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    // The mean divides the sum by `runs`: for example, 200 runs summing 50,000 us give 250 us. The
    // max is the single slowest run.
    return {sum / runs, *std::max_element(times.begin(), times.end())};
}

void print(const char* what, const Figure& f)
{
    std::printf("  %-44s mean %9.1f us   max %9.1f us\n", what, f.meanUs, f.maxUs);
}

// Paths spread over four folders by k % 4 (k = 6 lands in Quarter 3) and carry k and a non-ASCII
// word, so every entry differs and the list draws non-Latin text.
std::string pathFor(int k)
{
    return "/home/ann/Documents/Reports/Quarter " + std::to_string(k % 4 + 1) + "/report " +
           std::to_string(k) + " Отчёт.docx";
}

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display on Qt's offscreen platform, unless the caller already chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    constexpr int kItems = 10000;
    constexpr int kRuns = 200;

    // The fakes stand in for the office and Word, so only the list and its handlers are timed.
    dv::fake::NoOffice office;
    dv::fake::NoWord word;
    dv::Program program(office, word);
    dv::QtForm1& form = program.window();
    dv::QtListView& list = form.listView1();
    dv::ListHandlers& handlers = program.form().listHandlers();
    list.addColumn(" Word Files");
    list.setColumnWidthTwips(1, 6500);
    form.show();
    // Shows the window and lets it settle before anything is timed.
    QCoreApplication::processEvents();

    std::printf("File list with %d items (%d runs each, window repainted after each run)\n", kItems,
                kRuns);

    const auto fillStart = Clock::now();
    for (int k = 1; k <= kItems; ++k)
        list.add(pathFor(k));
    QCoreApplication::processEvents();
    const double fillMs =
        std::chrono::duration<double, std::milli>(Clock::now() - fillStart).count();
    // Per-item cost is the total over kItems: 800 ms for 10,000 items gives 80 us per item.
    std::printf("  %-44s total %8.1f ms  (%.2f us per item)\n", "append 10,000 items", fillMs,
                fillMs * 1000.0 / kItems);

    print("append one more item", measure(kRuns, [&](int k) { list.add(pathFor(kItems + k)); }));
    // Trims the list back to kItems from the end. Positions are 1-based, so count() is the last
    // row.
    while (list.count() > kItems)
        list.remove(list.count());

    // Move Up and Move Down, as the labels name PushButton5 and PushButton6, start from the middle
    // row, far from either edge.
    list.select(kItems / 2);
    print("Move Up, middle of the list",
          measure(kRuns, [&](int) { handlers.PushButton5_Click(); }));
    print("Move Down, middle of the list",
          measure(kRuns, [&](int) { handlers.PushButton6_Click(); }));
    list.select(kItems - 1);
    // The selection starts on the next-to-last row. Even k moves it down to the last row and odd k
    // moves it back up, so every run moves an item at the end.
    print("Move Down/Up, end of the list", measure(kRuns, [&](int k) {
              k % 2 ? handlers.PushButton5_Click() : handlers.PushButton6_Click();
          }));
    list.select(2);
    // Starting on row 2, even k moves up to row 1 and odd k moves back down.
    print("Move Up/Down, start of the list", measure(kRuns, [&](int k) {
              k % 2 ? handlers.PushButton6_Click() : handlers.PushButton5_Click();
          }));

    // Drag: press on the first visible row, then swap back and forth.
    list.scrollToItem(list.topLevelItem(kItems - 20));
    // This is the row under the viewport's top-left corner, the first visible one once the view
    // has scrolled near the end. Qt's index is 0-based, so +1 gives the list's 1-based position.
    QTreeWidgetItem* a = list.itemAt(list.viewport()->rect().topLeft() + QPoint(5, 5));
    const int pressed = list.indexOfTopLevelItem(a) + 1;
    const QPoint rowA = list.visualItemRect(a).center();
    // Given as a 0-based Qt index, `pressed` names the row just below `a`.
    const QPoint rowB = list.visualItemRect(list.topLevelItem(pressed)).center();
    list.select(pressed);
    // The press and the item click on rowA set up the drag that the timed mouse moves then carry
    // out.
    handlers.ListView1_MouseDown(dv::mouse::Left, 0, rowA.x(), rowA.y());
    handlers.ListView1_ItemClick();
    print("drag swap near the end of the list", measure(kRuns, [&](int k) {
              // Alternates between the two rows, so each move drags the item across the other row.
              const QPoint p = k % 2 ? rowA : rowB;
              handlers.ListView1_MouseMove(dv::mouse::Left, 0, p.x(), p.y());
          }));
    handlers.ListView1_MouseUp(dv::mouse::Left, 0, rowA.x(), rowA.y());

    // The middle row is picked afresh in every run, because each Delete shrinks the list.
    print("Delete, middle of the list", measure(kRuns, [&](int) {
              list.select(list.count() / 2);
              handlers.ListView1_KeyDown(dv::keycode::Delete, 0);
          }));
    print("Delete, start of the list", measure(kRuns, [&](int) {
              list.select(1);
              handlers.ListView1_KeyDown(dv::keycode::Delete, 0);
          }));

    const int left = list.count();
    print("Clear List", measure(1, [&](int) { handlers.PushButton10_Click(); }));
    std::printf("  (cleared %d items; a frame at 60 Hz is 16,667 us)\n", left);
    // The exit status is 0 only when Clear List left the list empty.
    return list.count() == 0 ? 0 : 1;
}
