/*
 * Implements the fakes that stand in for the platform interfaces in unit tests. Most methods first
 * call FailurePlan::hit with their operation name, which counts the call and may throw a planned
 * Failure; they then record what they were given in public fields a test can inspect. Queues such
 * as answers, inputs, randoms and pending supply scripted results, one per call, and fall back to
 * a fixed default when empty. Hooks such as onChange, onPointer, onBox and onPass let a test act
 * in the middle of a run.
 */
#include "tests/fakes/Fakes.h"

#include <algorithm>

namespace dv::fake {

// The count rises before the plan is checked, so a failing call is still counted. With
// failOn("add", 2) the first add succeeds; the second throws with calls("add") already at 2; a
// third succeeds again. An nth of 0 fails every call.
void FailurePlan::hit(const std::string& op) const
{
    const int n = ++m_calls[op];
    auto it = m_plans.find(op);
    if (it != m_plans.end() && (it->second.nth == 0 || it->second.nth == n))
        throw Failure(it->second.number, it->second.description, it->second.kind);
}

// --- FakeList ---------------------------------------------------------------

std::vector<std::string> FakeList::texts() const
{
    std::vector<std::string> out;
    for (const auto& item : m_items)
        out.push_back(item.text);
    return out;
}

// Items take fresh ids from m_nextId, which is never reset, so an id names one item for good. The
// selection therefore follows that item, not a position.
void FakeList::setTexts(const std::vector<std::string>& texts)
{
    m_items.clear();
    m_selected.reset();
    for (const auto& t : texts)
        m_items.push_back({m_nextId++, t});
}

// Positions are 1-based, and allowEnd admits one past the last so that insert can append. With
// three items, insert accepts 1 to 4, while text and remove accept 1 to 3.
void FakeList::checkPosition(int position, bool allowEnd) const
{
    const int last = static_cast<int>(m_items.size()) + (allowEnd ? 1 : 0);
    if (position < 1 || position > last)
        throw Failure(35600, "Index out of bounds");
}

void FakeList::changed()
{
    if (onChange)
        onChange();
}

int FakeList::count() const
{
    hit("count");
    return static_cast<int>(m_items.size());
}

// changed runs only after the list is modified, so an onChange hook already sees the new contents.
void FakeList::add(const std::string& text)
{
    hit("add");
    m_items.push_back({m_nextId++, text});
    changed();
}

void FakeList::insert(int position, const std::string& text)
{
    hit("insert");
    checkPosition(position, true);
    m_items.insert(m_items.begin() + (position - 1), Item{m_nextId++, text});
    changed();
}

void FakeList::remove(int position)
{
    hit("remove");
    checkPosition(position);
    // Removing the selected item clears the selection rather than letting it slide to a neighbour.
    if (m_selected && *m_selected == m_items[position - 1].id)
        m_selected.reset();
    m_items.erase(m_items.begin() + (position - 1));
    changed();
}

void FakeList::clear()
{
    hit("clear");
    m_items.clear();
    m_selected.reset();
    changed();
}

std::string FakeList::text(int position) const
{
    hit("text");
    checkPosition(position);
    return m_items[position - 1].text;
}

void FakeList::setText(int position, const std::string& text)
{
    hit("setText");
    checkPosition(position);
    m_items[position - 1].text = text;
    changed();
}

int FakeList::selectedPosition() const
{
    hit("selectedPosition");
    // A stale selection id, whose item is gone, counts as no selection, and the call then throws
    // instead of returning a position.
    if (m_selected)
        if (auto p = positionOf(*m_selected))
            return *p;
    throw Failure(91, "Object variable or With block variable not set");
}

bool FakeList::hasSelection() const
{
    // Makes no hit call, so it cannot be planned to fail, unlike selectedPosition.
    return m_selected && positionOf(*m_selected).has_value();
}

void FakeList::select(int position)
{
    hit("select");
    checkPosition(position);
    m_selected = m_items[position - 1].id;
}

void FakeList::ensureVisible(int position)
{
    hit("ensureVisible");
    checkPosition(position);
    visible = position;
}

void FakeList::setFocus()
{
    hit("setFocus");
    ++focusCount;
}

std::optional<int> FakeList::hitTest(int /*x*/, int y) const
{
    // Only y matters. With rowHeight 10, y 0 to 9 is row 1 and y 25 is row 3; a negative y, or a
    // row past the last item, gives nothing.
    if (y < 0)
        return std::nullopt;
    const int row = y / rowHeight + 1;
    if (row > static_cast<int>(m_items.size()))
        return std::nullopt;
    return row;
}

ItemId FakeList::itemId(int position) const
{
    checkPosition(position);
    return m_items[position - 1].id;
}

std::optional<int> FakeList::positionOf(ItemId id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

void FakeList::addColumn(const std::string& header)
{
    hit("addColumn");
    columns.push_back(header);
    // Each new column starts at width 0 until setColumnWidthTwips sets it; columns are 1-based
    // there.
    columnWidths.push_back(0);
}

void FakeList::setColumnWidthTwips(int column, int twips)
{
    hit("setColumnWidth");
    if (column < 1 || column > static_cast<int>(columnWidths.size()))
        throw Failure(35600, "Index out of bounds");
    columnWidths[column - 1] = twips;
}

bool FakeList::setMouseIcon(const std::string& path)
{
    // Unlike FakeWindow, the path is kept even when mouseIconLoads is false, and no hit is made.
    mouseIconPath = path;
    return mouseIconLoads;
}

// --- FakeWindow -------------------------------------------------------------

int FakeWindow::mousePointer() const
{
    hit("mousePointer");
    return pointer;
}

void FakeWindow::setMousePointer(int value)
{
    hit("setMousePointer");
    pointer = value;
    pointerHistory.push_back(value);
    // onPointer runs after the new value is recorded, so a hook already sees it in pointer and
    // pointerHistory.
    if (onPointer)
        onPointer();
}

bool FakeWindow::setMouseIcon(const std::string& path)
{
    hit("setMouseIcon");
    // When the icon does not load, the previous icon stays and false is returned.
    if (!mouseIconLoads)
        return false;
    mouseIcon = path;
    return true;
}

void FakeWindow::setCaption(const std::string& text)
{
    hit("setCaption");
    caption = text;
}

void FakeWindow::setApplicationIcon()
{
    hit("setApplicationIcon");
    iconSet = true;
}

bool FakeWindow::applySkin(const std::string& path)
{
    hit("applySkin");
    // A skin that does not load leaves the previous skin in place.
    if (!skinLoads)
        return false;
    skin = path;
    return true;
}

// --- FakeProgress -----------------------------------------------------------

void FakeProgress::setValue(double percent)
{
    m_value = percent;
    values.push_back(percent);
}

void FakeProgress::setText(const std::string& text)
{
    m_text = text;
    textHistory.push_back(text);
}

// --- FakeDialogs ------------------------------------------------------------

int FakeDialogs::msgBox(const std::string& text, int style, const std::optional<std::string>& title)
{
    hit("msgBox");
    // A missing title falls back to the application title.
    ShownBox box{text, style, title.value_or(m_title)};
    boxes.push_back(box);
    // The box is recorded and onBox runs before an answer is taken, so a hook can queue an answer
    // in time for this very box. An empty queue answers OK.
    if (onBox)
        onBox(box);
    if (answers.empty())
        return mb::Ok;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string FakeDialogs::inputBox(const std::string& prompt,
                                  const std::optional<std::string>& title,
                                  const std::string& defaultText)
{
    hit("inputBox");
    prompts.push_back({prompt, title.value_or(m_title), defaultText});
    // With no queued input, the default text comes back, as if the user accepted it unchanged.
    if (inputs.empty())
        return defaultText;
    std::string answer = inputs.front();
    inputs.pop_front();
    return answer;
}

std::vector<ShownBox> FakeDialogs::reports() const
{
    std::vector<ShownBox> out;
    // Reports are told apart from other boxes only by the title "Application Error".
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(out),
                 [](const ShownBox& b) { return b.title == "Application Error"; });
    return out;
}

std::vector<ShownBox> FakeDialogs::others() const
{
    std::vector<ShownBox> out;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(out),
                 [](const ShownBox& b) { return b.title != "Application Error"; });
    return out;
}

std::vector<int> FakeDialogs::reportedSteps() const
{
    std::vector<int> steps;
    for (const auto& box : reports()) {
        const auto at = box.text.find("at line ");
        const auto end = box.text.find('\r', at);
        steps.push_back(std::stoi(box.text.substr(at + 8, end - at - 8)));
    }
    return steps;
}

// --- the rest ---------------------------------------------------------------

void FakeOpenDialog::setFileName(const std::string& name)
{
    hit("setFileName");
    m_fileName = name;
}

void FakeOpenDialog::showOpen()
{
    // shown rises before the hit, so a planned failure still counts as a showing. The file name
    // changes only when showOpen succeeds.
    ++shown;
    hit("showOpen");
    m_fileName = result;
}

std::string FakeFolderBrowser::browse(const std::string& prompt, const std::string& initialFolder)
{
    hit("browse");
    calls.emplace_back(prompt, initialFolder);
    return result;
}

std::string FakeSettings::address(const std::string& app, const std::string& section,
                                  const std::string& key)
{
    return app + "/" + section + "/" + key;
}

std::string FakeSettings::getSetting(const std::string& app, const std::string& section,
                                     const std::string& key, const std::string& defaultValue)
{
    // The operation name carries the key, as "get:" plus the key, so a test can fail the reads of
    // one key alone.
    hit("get:" + key);
    auto it = values.find(address(app, section, key));
    return it == values.end() ? defaultValue : it->second;
}

void FakeSettings::saveSetting(const std::string& app, const std::string& section,
                               const std::string& key, const std::string& value)
{
    // hit comes first, so a failed save changes no value and adds nothing to writes.
    hit("save:" + key);
    values[address(app, section, key)] = value;
    writes.push_back(key);
}

void FakeShell::openUrl(const std::string& address)
{
    hit("openUrl");
    opened.push_back(address);
}

double FakeClock::secondsSinceMidnight()
{
    // Returns the reading from before the step and wraps at midnight: with now 86399 and step 2,
    // it returns 86399 and leaves now at 1.
    hit("clock");
    const double reading = now;
    now += step;
    if (now >= 86400.0)
        now -= 86400.0;
    return reading;
}

void FakeClock::randomize(double seed)
{
    seeds.push_back(seed);
}

double FakeClock::random()
{
    // Without queued values, every draw is 0.5.
    if (randoms.empty())
        return 0.5;
    const double r = randoms.front();
    randoms.pop_front();
    return r;
}

void FakeLoop::doEvents()
{
    // Runs at most one pending action per pass, then onPass.
    ++passes;
    if (!pending.empty()) {
        auto action = std::move(pending.front());
        pending.pop_front();
        action();
    }
    if (onPass)
        onPass();
}

void FakeApplication::endProgram()
{
    ++ended;
    // Throws ProgramEnded instead of returning, so no code after endProgram runs. Callers that
    // swallow every failure, as in CheckOfficeSuite, must rethrow it.
    throw ProgramEnded{};
}

std::string FakeFileSystem::lastModified(const std::string& path)
{
    hit("lastModified");
    if (!entries.count(path))
        throw Failure(err::FileNotFound, "File not found");
    // Every existing path gets the same fixed timestamp.
    return "2026-01-01 00:00:00";
}

int FakeFileSystem::attributes(const std::string& path)
{
    hit("attributes");
    auto it = entries.find(path);
    if (it == entries.end())
        throw Failure(err::FileNotFound, "File not found");
    return it->second;
}

bool FakeFileSystem::openExisting(const std::string& path)
{
    auto it = entries.find(path);
    // True only for listed entries whose attribute word lacks the 16 bit.
    return it != entries.end() && !(it->second & 16);
}

bool FakeFileSystem::directoryEntryExists(const std::string& path)
{
    return entries.count(path) > 0;
}

bool FakeFileSystem::isRootFolder(const std::string& path)
{
    return path == "/";
}

std::vector<std::string> FakeFileSystem::subFolderNames(const std::string& /*folder*/)
{
    hit("subFolderNames");
    // Always empty, whatever entries holds.
    return {};
}

std::vector<std::string> FakeFileSystem::listFiles(const std::string& folder,
                                                   const std::string& /*pattern*/)
{
    hit("listFiles");
    std::string prefix = folder;
    // The folder gets a trailing slash so that "/a" does not match "/ab/x". Only direct children
    // pass: for folder "/a", "/a/x.doc" yields "x.doc", while "/a/b/y.doc" and entries with the 16
    // bit set are left out. The pattern is not applied.
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    std::vector<std::string> names;
    for (const auto& [path, attrs] : entries) {
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
            path.find('/', prefix.size()) == std::string::npos && !(attrs & 16))
            names.push_back(path.substr(prefix.size()));
    }
    return names;
}

std::shared_ptr<OfficeServiceManager> NoOffice::createServiceManager()
{
    // Stands for an office that cannot be reached: every call throws CannotCreateObject.
    throw Failure(err::CannotCreateObject, "ActiveX component can't create object");
}

std::shared_ptr<WordApplication> NoWord::createInstance()
{
    // Both ways of reaching an instance fail the same way, so no instance can be had.
    throw Failure(err::CannotCreateObject, "ActiveX component can't create object");
}

std::shared_ptr<WordApplication> NoWord::getRunningInstance()
{
    throw Failure(err::CannotCreateObject, "ActiveX component can't create object");
}

} // namespace dv::fake
