#include "platform/uno/PasteFidelity.h"

#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XRedlinesSupplier.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XChapterNumberingSupplier.hpp>
#include <com/sun/star/text/XRedline.hpp>
#include <com/sun/star/text/XRelativeTextContentInsert.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/DateTime.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

namespace dv::uno {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr const char* kMarkPrefix = "DocuvaneChange_";
// Tracked changes a text range can be given again.
constexpr std::array kRestorableChanges = {"Insert", "Delete", "Format", "ParagraphFormat"};

// What a paragraph's look is made of beyond its style's name: font, size,
// weight, slant and colour in every script, alignment and spacing. Its left
// and right indents stay with the style: set directly they would override a
// list's own indents.
constexpr std::array kLook = {"CharColor",           "CharFontName",    "CharFontNameAsian",
                              "CharFontNameComplex", "CharHeight",      "CharHeightAsian",
                              "CharHeightComplex",   "CharPosture",     "CharPostureAsian",
                              "CharPostureComplex",  "CharWeight",      "CharWeightAsian",
                              "CharWeightComplex",   "ParaAdjust",      "ParaBottomMargin",
                              "ParaContextMargin",   "ParaLineSpacing", "ParaTopMargin"};

// Names sorted, as XMultiPropertySet wants them.
Sequence<rtl::OUString> sortedNames(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    Sequence<rtl::OUString> result(static_cast<sal_Int32>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        result.getArray()[i] = rtl::OUString::createFromAscii(names[i].c_str());
    return result;
}

const Sequence<rtl::OUString>& paragraphReads()
{
    static const auto names = [] {
        std::vector<std::string> all(kLook.begin(), kLook.end());
        all.insert(all.end(), {"ListId", "ListLabelString", "NumberingStyleName", "PageDescName"});
        return sortedNames(all);
    }();
    return names;
}

const Sequence<rtl::OUString>& paragraphWrites(bool restart)
{
    static const auto plain = [] {
        std::vector<std::string> all(kLook.begin(), kLook.end());
        all.push_back("NumberingStyleName");
        return sortedNames(all);
    }();
    static const auto restarting = [] {
        std::vector<std::string> all(kLook.begin(), kLook.end());
        all.insert(all.end(), {"NumberingStyleName", "ParaIsNumberingRestart"});
        return sortedNames(all);
    }();
    return restart ? restarting : plain;
}

struct ChangeMark {
    std::string type;
    std::string author;
    std::string date; // ISO 8601 to the second
    std::string comment;
};

// A bookmark name carrying one tracked change. The index comes first and
// zero-padded, so sorting the names gives the source order.
std::string changeMarkName(const std::string& documentTag, int index, const ChangeMark& mark)
{
    char number[16];
    std::snprintf(number, sizeof number, "%06d", index);
    const std::string payload =
        mark.type + '\x1f' + mark.author + '\x1f' + mark.date + '\x1f' + mark.comment;
    return std::string(kMarkPrefix) + documentTag + "_" + number + "_" + hexOfBytes(payload);
}

bool readChangeMarkName(const std::string& name, ChangeMark& mark)
{
    if (name.rfind(kMarkPrefix, 0) != 0)
        return false;
    std::string payload;
    if (!bytesOfHex(name.substr(name.rfind('_') + 1), payload))
        return false;
    std::array<std::string, 4> fields;
    std::size_t field = 0;
    for (char c : payload) {
        if (c == '\x1f') {
            if (++field == fields.size())
                return false;
        } else {
            fields[field] += c;
        }
    }
    if (field != fields.size() - 1)
        return false;
    mark = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

std::string isoDate(const css::util::DateTime& date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.Year, date.Month,
                  date.Day, date.Hours, date.Minutes, date.Seconds);
    return text;
}

css::util::DateTime dateOfIso(const std::string& text)
{
    css::util::DateTime date;
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hours, &minutes,
                    &seconds) == 6) {
        date.Year = static_cast<sal_Int16>(year);
        date.Month = static_cast<sal_uInt16>(month);
        date.Day = static_cast<sal_uInt16>(day);
        date.Hours = static_cast<sal_uInt16>(hours);
        date.Minutes = static_cast<sal_uInt16>(minutes);
        date.Seconds = static_cast<sal_uInt16>(seconds);
    }
    return date;
}

template <class T>
T valueOf(const Reference<css::beans::XPropertySet>& properties, const char* name)
{
    T value{};
    properties->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= value;
    return value;
}

Reference<css::container::XNameContainer>
numberingStyles(const Reference<css::frame::XModel>& model)
{
    Reference<css::style::XStyleFamiliesSupplier> supplier(model, UNO_QUERY_THROW);
    return Reference<css::container::XNameContainer>(
        supplier->getStyleFamilies()->getByName("NumberingStyles"), UNO_QUERY_THROW);
}

// Marks each tracked change with a bookmark over its text, and turns pending
// deletions into insertions so that their text survives the copy.
void markTrackedChanges(const Reference<css::frame::XModel>& model, const std::string& tag,
                        HiddenCopyReport& report)
{
    Reference<css::document::XRedlinesSupplier> supplier(model, UNO_QUERY);
    if (!supplier.is())
        return;
    std::vector<Reference<css::beans::XPropertySet>> changes;
    Reference<css::container::XEnumeration> all = supplier->getRedlines()->createEnumeration();
    while (all->hasMoreElements()) {
        Reference<css::beans::XPropertySet> change(all->nextElement(), UNO_QUERY);
        if (change.is())
            changes.push_back(change);
    }
    Reference<css::lang::XMultiServiceFactory> factory(model, UNO_QUERY_THROW);
    std::set<std::string> lostKinds;
    int index = 0;
    for (const auto& change : changes) {
        ChangeMark mark;
        mark.type = toUtf8(valueOf<rtl::OUString>(change, "RedlineType"));
        // Headers and footers belong to the page layout, which a paste does not carry.
        if (valueOf<bool>(change, "IsInHeaderFooter"))
            continue;
        if (std::find(kRestorableChanges.begin(), kRestorableChanges.end(), mark.type) ==
            kRestorableChanges.end()) {
            lostKinds.insert(mark.type);
            continue;
        }
        mark.author = toUtf8(valueOf<rtl::OUString>(change, "RedlineAuthor"));
        mark.date = isoDate(valueOf<css::util::DateTime>(change, "RedlineDateTime"));
        mark.comment = toUtf8(valueOf<rtl::OUString>(change, "RedlineComment"));
        const auto start = valueOf<Reference<css::text::XTextRange>>(change, "RedlineStart");
        const auto end = valueOf<Reference<css::text::XTextRange>>(change, "RedlineEnd");
        if (!start.is() || !end.is())
            continue;
        Reference<css::text::XText> text = start->getText();
        Reference<css::text::XTextCursor> range = text->createTextCursorByRange(start);
        range->gotoRange(end, true);

        Reference<css::text::XTextContent> bookmark(
            factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(bookmark, UNO_QUERY_THROW)
            ->setName(fromUtf8(changeMarkName(tag, ++index, mark)));
        text->insertTextContent(Reference<css::text::XTextRange>(range.get()), bookmark, true);
        // An insertion over a deletion replaces it: the text stays, plainly.
        if (mark.type == "Delete")
            Reference<css::text::XRedline>(range, UNO_QUERY_THROW)->makeRedline("Insert", {});
    }
    for (const auto& kind : lostKinds)
        report.lost.push_back("a tracked change of the kind \"" + kind +
                              "\" (its content arrived as plain content)");
}

// Walks the paragraphs of a text and its tables, fixing each one's look
// and list as direct formatting.
class ParagraphPinner {
public:
    ParagraphPinner(Reference<css::frame::XModel> model, std::string tag)
        : m_model(std::move(model)), m_tag(std::move(tag))
    {
    }

    // Returns the first and the last element of the text (paragraph or table).
    std::pair<Reference<css::uno::XInterface>, Reference<css::uno::XInterface>>
    pin(const Reference<css::container::XEnumerationAccess>& text)
    {
        Reference<css::uno::XInterface> first;
        Reference<css::uno::XInterface> last;
        Reference<css::container::XEnumeration> elements = text->createEnumeration();
        // Each call is a round trip: the end of the text is found by the
        // exception rather than by asking before every element, and tables
        // (no XMultiPropertySet) are asked for only when the element is no
        // paragraph.
        for (;;) {
            Any any;
            try {
                any = elements->nextElement();
            } catch (const css::container::NoSuchElementException&) {
                break;
            }
            Reference<css::beans::XMultiPropertySet> paragraph(any, UNO_QUERY);
            if (paragraph.is()) {
                if (!first.is())
                    first = paragraph;
                last = paragraph;
                pinParagraph(paragraph);
                continue;
            }
            Reference<css::text::XTextTable> table(any, UNO_QUERY);
            if (!table.is())
                continue;
            if (!first.is())
                first = table;
            last = table;
            const Sequence<rtl::OUString> cells = table->getCellNames();
            for (const auto& cell : cells) {
                Reference<css::container::XEnumerationAccess> cellText(table->getCellByName(cell),
                                                                       UNO_QUERY);
                if (cellText.is())
                    pin(cellText);
            }
        }
        return {first, last};
    }

    // The page styles that paragraphs start pages with.
    const std::set<rtl::OUString>& pageStyles() const { return m_pageStyles; }

private:
    void pinParagraph(const Reference<css::beans::XMultiPropertySet>& paragraph)
    {
        const Sequence<rtl::OUString>& readNames = paragraphReads();
        const Sequence<Any> read = paragraph->getPropertyValues(readNames);
        if (read.getLength() != readNames.getLength())
            return;
        std::map<rtl::OUString, Any> values;
        for (sal_Int32 i = 0; i < readNames.getLength(); ++i)
            values[readNames[i]] = read[i];
        rtl::OUString listId;
        rtl::OUString label;
        rtl::OUString listStyle;
        rtl::OUString pageStyle;
        values["ListId"] >>= listId;
        values["ListLabelString"] >>= label;
        values["NumberingStyleName"] >>= listStyle;
        if ((values["PageDescName"] >>= pageStyle) && !pageStyle.isEmpty())
            m_pageStyles.insert(pageStyle);

        // The outline numbering is one per document: a heading on it takes
        // the merged document's, so it gets its own copy, or none when the
        // source shows no number.
        if (!listStyle.isEmpty() && listStyle == outlineRuleName())
            listStyle = label.isEmpty() ? rtl::OUString() : outlineCopy();
        else
            listStyle = listStyleOfItsOwn(listStyle);
        values["NumberingStyleName"] <<= listStyle;
        // After a paste the paragraphs of one list style form one list:
        // each of the source's lists restarts where it began.
        const bool restart =
            !listStyle.isEmpty() && !listId.isEmpty() && m_lists.insert(listId).second;
        values["ParaIsNumberingRestart"] <<= true;

        const Sequence<rtl::OUString>& writeNames = paragraphWrites(restart);
        Sequence<Any> written(writeNames.getLength());
        for (sal_Int32 i = 0; i < writeNames.getLength(); ++i)
            written.getArray()[i] = values[writeNames[i]];
        paragraph->setPropertyValues(writeNames, written);
    }

    // Pasted paragraphs take the merged document's list style of the same
    // name, and join its list: a name of its own keeps each document's lists
    // apart. Renamed when first met, so only the styles in use cost a call;
    // the office renames the style's paragraphs with it. Built-in styles
    // keep their names (restarts keep their lists apart).
    rtl::OUString listStyleOfItsOwn(const rtl::OUString& name)
    {
        if (name.isEmpty())
            return name;
        if (const auto known = m_listNames.find(name); known != m_listNames.end())
            return known->second;
        if (!m_numberingStyles.is())
            m_numberingStyles = numberingStyles(m_model);
        rtl::OUString own = name;
        Reference<css::style::XStyle> style(m_numberingStyles->getByName(name), UNO_QUERY);
        if (style.is() && style->isUserDefined()) {
            own = name + " (" + fromUtf8(m_tag) + ")";
            style->setName(own);
        }
        m_listNames[name] = own;
        m_listNames[own] = own;
        return own;
    }

    const rtl::OUString& outlineRuleName()
    {
        if (!m_outlineKnown) {
            m_outlineKnown = true;
            Reference<css::text::XChapterNumberingSupplier> supplier(m_model, UNO_QUERY);
            if (supplier.is()) {
                Reference<css::beans::XPropertySet> rules(supplier->getChapterNumberingRules(),
                                                          UNO_QUERY);
                if (rules.is())
                    rules->getPropertyValue("Name") >>= m_outlineName;
            }
        }
        return m_outlineName;
    }

    rtl::OUString outlineCopy()
    {
        if (m_outlineCopy.isEmpty()) {
            const rtl::OUString name = m_outlineName + " (" + fromUtf8(m_tag) + ")";
            Reference<css::lang::XMultiServiceFactory> factory(m_model, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> style(
                factory->createInstance("com.sun.star.style.NumberingStyle"), UNO_QUERY_THROW);
            numberingStyles(m_model)->insertByName(name, Any(style));
            style->setPropertyValue(
                "NumberingRules",
                Any(Reference<css::text::XChapterNumberingSupplier>(m_model, UNO_QUERY_THROW)
                        ->getChapterNumberingRules()));
            m_outlineCopy = name;
        }
        return m_outlineCopy;
    }

    Reference<css::frame::XModel> m_model;
    std::string m_tag;
    std::set<rtl::OUString> m_lists;
    std::map<rtl::OUString, rtl::OUString> m_listNames;
    Reference<css::container::XNameContainer> m_numberingStyles;
    std::set<rtl::OUString> m_pageStyles;
    bool m_outlineKnown = false;
    rtl::OUString m_outlineName;
    rtl::OUString m_outlineCopy;
};

// Headers and footers belong to page styles, which only a page break
// carries: text in those of the styles the document's pages use is lost.
void reportHeadersAndFooters(const Reference<css::frame::XModel>& model,
                             std::set<rtl::OUString> used, HiddenCopyReport& report)
{
    Reference<css::style::XStyleFamiliesSupplier> supplier(model, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pages(
        supplier->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    // The first paragraph without a page style of its own starts the default one.
    used.insert("Standard");
    std::set<rtl::OUString> seen;
    bool lost = false;
    while (!used.empty() && !lost) {
        const rtl::OUString name = *used.begin();
        used.erase(used.begin());
        if (!seen.insert(name).second || !pages->hasByName(name))
            continue;
        Reference<css::beans::XPropertySet> page(pages->getByName(name), UNO_QUERY_THROW);
        for (const char* part : {"Header", "Footer"}) {
            const rtl::OUString prefix = rtl::OUString::createFromAscii(part);
            if (!valueOf<bool>(page, (std::string(part) + "IsOn").c_str()))
                continue;
            for (const char* variant : {"Text", "TextLeft", "TextFirst"}) {
                Reference<css::text::XText> text;
                try {
                    page->getPropertyValue(prefix + rtl::OUString::createFromAscii(variant)) >>=
                        text;
                } catch (const css::beans::UnknownPropertyException&) {
                    continue;
                }
                if (text.is() && !text->getString().trim().isEmpty())
                    lost = true;
            }
        }
        rtl::OUString follow;
        page->getPropertyValue("FollowStyle") >>= follow;
        if (!follow.isEmpty())
            used.insert(follow);
    }
    if (lost)
        report.lost.push_back("its headers and footers (they belong to its page layout, "
                              "which a paste does not carry)");
}

// A copy leaves out what is anchored to a page: anchored to the paragraph
// that starts the document instead, and placed against the page as before,
// what stood on the first page arrives where it was.
void anchorPageObjectsToText(const Reference<css::frame::XModel>& model, HiddenCopyReport& report)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Reference<css::container::XIndexAccess> shapes(
        Reference<css::drawing::XDrawPageSupplier>(model, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    int laterPages = 0;
    const sal_Int32 count = shapes->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::beans::XPropertySet> shape(shapes->getByIndex(i), UNO_QUERY);
        if (!shape.is())
            continue;
        css::text::TextContentAnchorType anchor = css::text::TextContentAnchorType_AT_PARAGRAPH;
        if (!(shape->getPropertyValue("AnchorType") >>= anchor) ||
            anchor != css::text::TextContentAnchorType_AT_PAGE)
            continue;
        if (valueOf<sal_Int16>(shape, "AnchorPageNo") > 1)
            ++laterPages;
        shape->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AT_PARAGRAPH));
    }
    if (laterPages > 0)
        report.lost.push_back(std::to_string(laterPages) +
                              " frame(s) or picture(s) anchored to a page after the first, "
                              "now on the document's first page");
}

// The outermost text section an element stands in, if any.
Reference<css::text::XTextContent> outermostSection(const Reference<css::uno::XInterface>& element)
{
    Reference<css::beans::XPropertySet> where(element, UNO_QUERY);
    Reference<css::text::XTextTable> table(element, UNO_QUERY);
    if (table.is())
        where.set(table->getAnchor(), UNO_QUERY);
    if (!where.is())
        return {};
    Reference<css::text::XTextSection> section;
    try {
        where->getPropertyValue("TextSection") >>= section;
    } catch (const css::beans::UnknownPropertyException&) {
        return {};
    }
    while (section.is() && section->getParentSection().is())
        section = section->getParentSection();
    return Reference<css::text::XTextContent>(section, UNO_QUERY);
}

// What select-all must be kept out of: a table or a section at the very
// start or end of the text would hold the selection (at the start) or the
// next pasted document (at the end) inside it.
Reference<css::text::XTextContent> enclosingBlock(const Reference<css::uno::XInterface>& element)
{
    if (Reference<css::text::XTextContent> section = outermostSection(element); section.is())
        return section;
    Reference<css::text::XTextTable> table(element, UNO_QUERY);
    return Reference<css::text::XTextContent>(table, UNO_QUERY);
}

// An empty paragraph before what opens the text and after what closes it,
// so that select-all takes in the whole document the way Word's range does,
// and the copy ends with a paragraph mark of its own.
void frameWholeText(const Reference<css::frame::XModel>& model,
                    const Reference<css::uno::XInterface>& first,
                    const Reference<css::uno::XInterface>& last)
{
    Reference<css::text::XText> text =
        Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText();
    Reference<css::lang::XMultiServiceFactory> factory(model, UNO_QUERY_THROW);
    const auto newParagraph = [&] {
        return Reference<css::text::XTextContent>(
            factory->createInstance("com.sun.star.text.Paragraph"), UNO_QUERY_THROW);
    };
    Reference<css::text::XRelativeTextContentInsert> relative(text, UNO_QUERY_THROW);
    // Still the only calls that put a paragraph beside a table or a section.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (first.is()) {
        if (auto block = enclosingBlock(first); block.is())
            relative->insertTextContentBefore(newParagraph(), block);
    }
    Reference<css::text::XTextContent> closing = last.is() ? enclosingBlock(last) : nullptr;
    if (closing.is())
        relative->insertTextContentAfter(newParagraph(), closing);
#pragma GCC diagnostic pop
    if (!closing.is())
        text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK,
                                     false);
}

} // namespace

std::string hexOfBytes(const std::string& text)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

bool bytesOfHex(const std::string& hex, std::string& text)
{
    if (hex.size() % 2 != 0)
        return false;
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    text.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        text += static_cast<char>(high * 16 + low);
    }
    return true;
}

HiddenCopyReport prepareHiddenCopy(const Reference<css::frame::XModel>& model,
                                   const std::string& documentTag, const DocumentJoin& join)
{
    HiddenCopyReport report;
    // No view update and no undo step for each of the many edits that follow.
    Reference<css::frame::XModel>(model)->lockControllers();
    struct Unlock {
        const Reference<css::frame::XModel>& model;
        ~Unlock()
        {
            try {
                model->unlockControllers();
            } catch (...) {
            }
        }
    } unlock{model};
    if (Reference<css::document::XUndoManagerSupplier> undo(model, UNO_QUERY); undo.is())
        undo->getUndoManager()->lock();
    // Nothing done to the copy may itself become a tracked change.
    Reference<css::beans::XPropertySet>(model, UNO_QUERY_THROW)
        ->setPropertyValue("RecordChanges", Any(false));
    markTrackedChanges(model, documentTag, report);
    ParagraphPinner pinner(model, documentTag);
    const auto [first, last] = pinner.pin(Reference<css::container::XEnumerationAccess>(
        Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText(), UNO_QUERY_THROW));
    // A page style of its own carries the headers and footers along.
    if (join.options.between != MergeOptions::Between::PageLayout)
        reportHeadersAndFooters(model, pinner.pageStyles(), report);
    anchorPageObjectsToText(model, report);
    frameWholeText(model, first, last);
    markDocumentJoin(model, documentTag, join);
    return report;
}

int restorePastedChanges(const Reference<css::frame::XModel>& merged)
{
    Reference<css::text::XBookmarksSupplier> supplier(merged, UNO_QUERY);
    if (!supplier.is())
        return 0;
    Reference<css::container::XNameAccess> bookmarks = supplier->getBookmarks();
    std::map<std::string, ChangeMark> marks;
    bool pageParts = false;
    const Sequence<rtl::OUString> names = bookmarks->getElementNames();
    for (const auto& name : names) {
        ChangeMark mark;
        if (readChangeMarkName(toUtf8(name), mark))
            marks.emplace(toUtf8(name), std::move(mark));
        pageParts = pageParts || name.startsWith(kPagePartsMarkPrefix);
    }
    // Only a document merged with its own page layout carries these: a
    // plain merge makes no further call.
    if (pageParts)
        restorePastedPageParts(merged);
    int restored = 0;
    for (const auto& [name, mark] : marks) {
        Reference<css::text::XTextContent> bookmark(bookmarks->getByName(fromUtf8(name)),
                                                    UNO_QUERY_THROW);
        Reference<css::text::XTextRange> anchor = bookmark->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        Reference<css::text::XTextCursor> range = text->createTextCursorByRange(anchor);
        text->removeTextContent(bookmark);
        Sequence<css::beans::PropertyValue> properties(3);
        properties[0] = property("RedlineAuthor", Any(fromUtf8(mark.author)));
        properties[1] = property("RedlineDateTime", Any(dateOfIso(mark.date)));
        properties[2] = property("RedlineComment", Any(fromUtf8(mark.comment)));
        Reference<css::text::XRedline>(range, UNO_QUERY_THROW)
            ->makeRedline(fromUtf8(mark.type), properties);
        ++restored;
    }
    return restored;
}

} // namespace dv::uno
