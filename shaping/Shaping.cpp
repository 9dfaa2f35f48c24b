#include "shaping/Shaping.h"

#include "shaping/MarkCodec.h"
#include "shaping/UnoText.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/beans/Property.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/datatransfer/XTransferableTextSupplier.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/document/XRedlinesSupplier.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/TabAlign.hpp>
#include <com/sun/star/style/TabStop.hpp>
#include <com/sun/star/style/XAutoStyle.hpp>
#include <com/sun/star/style/XAutoStyleFamily.hpp>
#include <com/sun/star/style/XAutoStyles.hpp>
#include <com/sun/star/style/XAutoStylesSupplier.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/WritingMode2.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XChapterNumberingSupplier.hpp>
#include <com/sun/star/text/XDocumentIndex.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnote.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XRedline.hpp>
#include <com/sun/star/text/XRelativeTextContentInsert.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCopy.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/util/DateTime.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/exc_hlp.hxx>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace dv::shaping {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using marks::Mark;
using marks::MarkKind;

namespace {

// Tracked changes a text range can be given again.
constexpr std::array kRestorableChanges = {"Insert", "Delete", "Format", "ParagraphFormat"};

// A run's look: what its own formatting, its character style or its
// paragraph's style gave it.
constexpr std::array kRunLook = {"CharAutoKerning",
                                 "CharBackColor",
                                 "CharBackTransparent",
                                 "CharCaseMap",
                                 "CharColor",
                                 "CharContoured",
                                 "CharEscapement",
                                 "CharEscapementHeight",
                                 "CharFontCharSet",
                                 "CharFontFamily",
                                 "CharFontName",
                                 "CharFontNameAsian",
                                 "CharFontNameComplex",
                                 "CharFontPitch",
                                 "CharHeight",
                                 "CharHeightAsian",
                                 "CharHeightComplex",
                                 "CharHidden",
                                 "CharHighlight",
                                 "CharKerning",
                                 "CharOverline",
                                 "CharPosture",
                                 "CharPostureAsian",
                                 "CharPostureComplex",
                                 "CharRelief",
                                 "CharScaleWidth",
                                 "CharShadowed",
                                 "CharStrikeout",
                                 "CharUnderline",
                                 "CharUnderlineColor",
                                 "CharUnderlineHasColor",
                                 "CharWeight",
                                 "CharWeightAsian",
                                 "CharWeightComplex",
                                 "CharWordMode"};

// What moves a paragraph's text on the page, beyond its runs.
constexpr std::array kParagraphLook = {
    "BottomBorder",       "BottomBorderDistance", "LeftBorder",          "LeftBorderDistance",
    "ParaAdjust",         "ParaBackColor",        "ParaBackTransparent", "ParaBottomMargin",
    "ParaContextMargin",  "ParaExpandSingleWord", "ParaIsHyphenation",   "ParaKeepTogether",
    "ParaLastLineAdjust", "ParaLineSpacing",      "ParaOrphans",         "ParaRegisterModeActive",
    "ParaSplit",          "ParaTabStops",         "ParaTopMargin",       "ParaVertAlignment",
    "ParaWidows",         "RightBorder",          "RightBorderDistance", "TopBorder",
    "TopBorderDistance",  "WritingMode"};

// Indents stay with a list's own where the paragraph is in one.
constexpr std::array kIndents = {"ParaFirstLineIndent", "ParaIsAutoFirstLineIndent",
                                 "ParaLeftMargin", "ParaRightMargin"};

constexpr std::array kListReads = {"ListId", "ListLabelString", "NumberingStyleName",
                                   "PageDescName", "ParaStyleName"};

rtl::OUString ascii(const char* text)
{
    return rtl::OUString::createFromAscii(text);
}

rtl::OUString taggedName(const rtl::OUString& name, const rtl::OUString& tag)
{
    return name + " (" + tag + ")";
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

Reference<css::container::XNameAccess> styleFamily(const Reference<css::frame::XModel>& model,
                                                   const char* family)
{
    return Reference<css::container::XNameAccess>(
        Reference<css::style::XStyleFamiliesSupplier>(model, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName(ascii(family)),
        UNO_QUERY_THROW);
}

// Lays out the whole document of `view` now: its page count needs that.
void layOutWhole(const Reference<css::uno::XInterface>& view)
{
    if (Reference<css::beans::XPropertySet> layout(view, UNO_QUERY); layout.is())
        layout->getPropertyValue("PageCount");
}

Reference<css::text::XText> bodyOf(const Reference<css::frame::XModel>& model)
{
    return Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText();
}

Reference<css::text::XTextContent> newBookmark(const Reference<css::frame::XModel>& model,
                                               const rtl::OUString& name)
{
    Reference<css::text::XTextContent> bookmark(
        Reference<css::lang::XMultiServiceFactory>(model, UNO_QUERY_THROW)
            ->createInstance("com.sun.star.text.Bookmark"),
        UNO_QUERY_THROW);
    Reference<css::container::XNamed>(bookmark, UNO_QUERY_THROW)->setName(name);
    return bookmark;
}

rtl::OUString markName(const Mark& mark)
{
    return ustringOf(marks::buildMarkName(mark));
}

// The names among `wanted` that objects like `sample` have: a name the
// office does not know would fail a whole multi-property call.
Sequence<rtl::OUString> knownNames(const Reference<css::beans::XPropertySet>& sample,
                                   std::vector<const char*> wanted)
{
    const Reference<css::beans::XPropertySetInfo> info = sample->getPropertySetInfo();
    std::set<rtl::OUString> known;
    if (info.is()) {
        const Sequence<css::beans::Property> properties = info->getProperties();
        for (const auto& property : properties)
            known.insert(property.Name);
    }
    std::vector<rtl::OUString> names;
    for (const char* name : wanted) {
        const rtl::OUString uname = ascii(name);
        if (known.count(uname))
            names.push_back(uname);
    }
    std::sort(names.begin(), names.end());
    return Sequence<rtl::OUString>(names.data(), static_cast<sal_Int32>(names.size()));
}

// ---- tracked changes ---------------------------------------------------

// Marks each tracked change with a bookmark over its text, and turns pending
// deletions into insertions so that their text survives the copy.
void markTrackedChanges(const Reference<css::frame::XModel>& model, const rtl::OUString& tag,
                        PrepareResult& result)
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
    std::set<rtl::OUString> lostKinds;
    int index = 0;
    for (const auto& change : changes) {
        const rtl::OUString type = valueOf<rtl::OUString>(change, "RedlineType");
        // Headers and footers travel with their page styles, changes and all.
        if (valueOf<bool>(change, "IsInHeaderFooter"))
            continue;
        if (std::find(kRestorableChanges.begin(), kRestorableChanges.end(), utf8Of(type)) ==
            kRestorableChanges.end()) {
            lostKinds.insert(type);
            continue;
        }
        const auto start = valueOf<Reference<css::text::XTextRange>>(change, "RedlineStart");
        const auto end = valueOf<Reference<css::text::XTextRange>>(change, "RedlineEnd");
        if (!start.is() || !end.is())
            continue;
        Reference<css::text::XText> text = start->getText();
        Reference<css::text::XTextCursor> range = text->createTextCursorByRange(start);
        range->gotoRange(end, true);
        const Mark mark{MarkKind::Change,
                        utf8Of(tag),
                        ++index,
                        {utf8Of(type), utf8Of(valueOf<rtl::OUString>(change, "RedlineAuthor")),
                         isoDate(valueOf<css::util::DateTime>(change, "RedlineDateTime")),
                         utf8Of(valueOf<rtl::OUString>(change, "RedlineComment"))}};
        text->insertTextContent(Reference<css::text::XTextRange>(range.get()),
                                newBookmark(model, markName(mark)), true);
        // An insertion over a deletion replaces it: the text stays, plainly.
        if (type == "Delete")
            Reference<css::text::XRedline>(range, UNO_QUERY_THROW)->makeRedline("Insert", {});
    }
    for (const auto& kind : lostKinds)
        result.lost.push_back("a tracked change of the kind \"" + kind +
                              "\" (its content arrived as plain content)");
}

void remakeChange(const Reference<css::text::XTextContent>& bookmark, const Mark& mark)
{
    Reference<css::text::XTextRange> anchor = bookmark->getAnchor();
    Reference<css::text::XText> text = anchor->getText();
    Reference<css::text::XTextCursor> range = text->createTextCursorByRange(anchor);
    text->removeTextContent(bookmark);
    Sequence<css::beans::PropertyValue> properties(3);
    auto* property = properties.getArray();
    property[0].Name = "RedlineAuthor";
    property[0].Value <<= ustringOf(mark.fields[1]);
    property[1].Name = "RedlineDateTime";
    property[1].Value <<= dateOfIso(mark.fields[2]);
    property[2].Name = "RedlineComment";
    property[2].Value <<= ustringOf(mark.fields[3]);
    Reference<css::text::XRedline>(range, UNO_QUERY_THROW)
        ->makeRedline(ustringOf(mark.fields[0]), properties);
}

// ---- the look of every paragraph and run -------------------------------

// Walks the paragraphs of a text and its tables, fixing each one's look,
// each run's look and each list as direct formatting.
class ParagraphPinner {
public:
    // `merged`, when known, tells which of a paragraph's values its style
    // would give it there anyway: only the others are set.
    // `startsPage`: the document's first paragraph starts a page in the merge.
    // `mergedLeftToRight`: every style of `merged` is known to run left to right.
    ParagraphPinner(Reference<css::frame::XModel> model, rtl::OUString tag,
                    Reference<css::frame::XModel> merged, bool startsPage = false,
                    bool mergedLeftToRight = false)
        : m_model(std::move(model)), m_tag(std::move(tag)), m_merged(std::move(merged)),
          m_mergedLeftToRight(mergedLeftToRight), m_startsPage(startsPage)
    {
    }

    // Every style of the merged document runs left to right with this
    // document in too, as far as was looked at.
    bool mergedLeftToRightAfter() const { return m_mergedLeftToRightAfter; }

    // Which text is pinned: the office lays out the first paragraph of a
    // cell, a frame, a header or footer, and of the body where it starts a
    // page, alike.
    enum class TextKind { Body, Cell, Frame, PagePart, Note };

    // Returns the first and the last element of the text (paragraph or table).
    std::pair<Reference<css::uno::XInterface>, Reference<css::uno::XInterface>>
    pin(const Reference<css::container::XEnumerationAccess>& text, TextKind kind)
    {
        Reference<css::uno::XInterface> first;
        Reference<css::uno::XInterface> last;
        Reference<css::container::XEnumeration> elements = text->createEnumeration();
        WriteGroup group;
        // Each paragraph is pinned once the next one is read: the spacing
        // between them may depend on both.
        std::optional<ReadParagraph> pending;
        const auto pinPending = [&](const ReadParagraph* next) {
            if (pending)
                pinParagraph(*pending, next, group);
            pending.reset();
        };
        // Over the bridge each call is a round trip: the end is found by the
        // exception rather than by asking before every element.
        for (;;) {
            Any any;
            try {
                any = elements->nextElement();
            } catch (const css::container::NoSuchElementException&) {
                break;
            }
            Reference<css::text::XTextTable> table(any, UNO_QUERY);
            if (table.is()) {
                pinPending(nullptr);
                write(group);
                if (!first.is())
                    first = table;
                last = table;
                pinTable(table);
                continue;
            }
            Reference<css::beans::XMultiPropertySet> paragraph(any, UNO_QUERY);
            if (!paragraph.is())
                continue;
            std::optional<ReadParagraph> read = readParagraph(
                paragraph, !first.is() && (kind == TextKind::Cell || kind == TextKind::Frame ||
                                           kind == TextKind::PagePart ||
                                           (kind == TextKind::Body && m_startsPage)));
            if (!first.is())
                first = paragraph;
            last = paragraph;
            if (!read)
                continue;
            pinPending(&*read);
            pending = std::move(read);
        }
        pinPending(nullptr);
        write(group);
        return {first, last};
    }

    // Frames and text boxes, footnotes and endnotes: texts of their own.
    void pinOtherTexts()
    {
        if (Reference<css::text::XTextFramesSupplier> frames(m_model, UNO_QUERY); frames.is()) {
            Reference<css::container::XNameAccess> all = frames->getTextFrames();
            const Sequence<rtl::OUString> names = all->getElementNames();
            for (const auto& name : names) {
                Reference<css::container::XEnumerationAccess> text(all->getByName(name), UNO_QUERY);
                if (text.is())
                    pin(text, TextKind::Frame);
            }
        }
        const auto pinNotes = [&](const Reference<css::container::XIndexAccess>& notes) {
            if (!notes.is())
                return;
            const sal_Int32 count = notes->getCount();
            for (sal_Int32 i = 0; i < count; ++i) {
                Reference<css::container::XEnumerationAccess> text(notes->getByIndex(i), UNO_QUERY);
                if (text.is())
                    pin(text, TextKind::Note);
            }
        };
        if (Reference<css::text::XFootnotesSupplier> footnotes(m_model, UNO_QUERY); footnotes.is())
            pinNotes(footnotes->getFootnotes());
        if (Reference<css::text::XEndnotesSupplier> endnotes(m_model, UNO_QUERY); endnotes.is())
            pinNotes(endnotes->getEndnotes());
    }

    // The paragraphs and tables that start pages with a page style of
    // their own, by style name.
    const std::vector<std::pair<Reference<css::beans::XPropertySet>, rtl::OUString>>&
    pageStarts() const
    {
        return m_pageStarts;
    }

private:
    // How the source's spacing between paragraphs differs from the merged
    // document's: `Larger`, the source takes the larger of the two and the
    // merged one adds them up; `AddedUp` the other way round.
    enum class SpacingBetween { Same, Larger, AddedUp };

    struct Run {
        Reference<css::beans::XMultiPropertySet> properties;
        Sequence<Any> look;
        // Its look comes partly from a character style, which the merged
        // document may define otherwise.
        bool styled = false;
    };

    // Neighbouring paragraphs of one text that need the same values: one
    // write over all of them costs what one paragraph's does. The runs'
    // looks go back after it.
    struct WriteGroup {
        std::vector<Reference<css::beans::XMultiPropertySet>> paragraphs;
        std::vector<rtl::OUString> names;
        std::vector<Any> values;
        std::vector<Run> runs;
    };

    void write(WriteGroup& group)
    {
        if (!group.paragraphs.empty()) {
            const Sequence<rtl::OUString> names(group.names.data(),
                                                static_cast<sal_Int32>(group.names.size()));
            const Sequence<Any> values(group.values.data(),
                                       static_cast<sal_Int32>(group.values.size()));
            bool written = false;
            if (group.paragraphs.size() > 1) {
                try {
                    Reference<css::text::XTextRange> start(group.paragraphs.front(),
                                                           UNO_QUERY_THROW);
                    Reference<css::text::XTextRange> end(group.paragraphs.back(), UNO_QUERY_THROW);
                    Reference<css::text::XTextCursor> range =
                        start->getText()->createTextCursorByRange(start->getStart());
                    range->gotoRange(end->getEnd(), true);
                    Reference<css::beans::XMultiPropertySet>(range, UNO_QUERY_THROW)
                        ->setPropertyValues(names, values);
                    written = true;
                } catch (const css::lang::DisposedException&) {
                    throw;
                } catch (const css::uno::Exception&) {
                    // One paragraph at a time, as the office takes it.
                }
            }
            for (std::size_t i = 0; i < group.paragraphs.size() && !written; ++i)
                group.paragraphs[i]->setPropertyValues(names, values);
        }
        for (const auto& run : group.runs)
            run.properties->setPropertyValues(m_runNames, run.look);
        group = WriteGroup();
    }

    void pinTable(const Reference<css::text::XTextTable>& table)
    {
        Reference<css::beans::XPropertySet> properties(table, UNO_QUERY);
        if (properties.is()) {
            rtl::OUString pageStyle;
            try {
                properties->getPropertyValue("PageDescName") >>= pageStyle;
            } catch (const css::beans::UnknownPropertyException&) {
            }
            if (!pageStyle.isEmpty())
                m_pageStarts.emplace_back(properties, pageStyle);
        }
        const Sequence<rtl::OUString> cells = table->getCellNames();
        for (const auto& cell : cells) {
            Reference<css::container::XEnumerationAccess> cellText(table->getCellByName(cell),
                                                                   UNO_QUERY);
            if (cellText.is())
                pin(cellText, TextKind::Cell);
        }
    }

    // Where a name stands among sorted names; -1 where it does not.
    static int indexOf(const Sequence<rtl::OUString>& names, const rtl::OUString& name)
    {
        const auto found = std::lower_bound(names.begin(), names.end(), name);
        return found != names.end() && *found == name ? static_cast<int>(found - names.begin())
                                                      : -1;
    }

    static int indexOf(const Sequence<rtl::OUString>& names, const char* name)
    {
        return indexOf(names, ascii(name));
    }

    static std::vector<int> indexesOf(const Sequence<rtl::OUString>& names,
                                      const Sequence<rtl::OUString>& in)
    {
        std::vector<int> indexes;
        for (const auto& name : names)
            indexes.push_back(
                static_cast<int>(std::lower_bound(in.begin(), in.end(), name) - in.begin()));
        return indexes;
    }

    // Everything below works on each paragraph's values by position in
    // the names read, learnt from the first paragraph.
    void learnNames(const Reference<css::beans::XMultiPropertySet>& paragraph)
    {
        if (m_namesKnown)
            return;
        m_namesKnown = true;
        learnDocumentRules();
        Reference<css::beans::XPropertySet> sample(paragraph, UNO_QUERY_THROW);
        std::vector<const char*> reads(kRunLook.begin(), kRunLook.end());
        const std::vector<const char*>& look = paragraphLook();
        reads.insert(reads.end(), look.begin(), look.end());
        reads.insert(reads.end(), kIndents.begin(), kIndents.end());
        reads.insert(reads.end(), kListReads.begin(), kListReads.end());
        if (m_dropTopAtPageStart)
            reads.push_back("BreakType");
        m_paragraphReads = knownNames(sample, reads);
        std::vector<const char*> writes(kRunLook.begin(), kRunLook.end());
        writes.insert(writes.end(), look.begin(), look.end());
        writes.push_back("NumberingStyleName");
        m_listWrites = indexesOf(knownNames(sample, writes), m_paragraphReads);
        writes.insert(writes.end(), kIndents.begin(), kIndents.end());
        m_plainWrites = indexesOf(knownNames(sample, writes), m_paragraphReads);
        m_runNames = knownNames(sample, {kRunLook.begin(), kRunLook.end()});
        m_runInReads = indexesOf(m_runNames, m_paragraphReads);
        for (const char* name : kListReads)
            m_listReadAt.push_back(indexOf(m_paragraphReads, name));
        m_numberingAt = indexOf(m_paragraphReads, "NumberingStyleName");
        m_topAt = indexOf(m_paragraphReads, "ParaTopMargin");
        m_bottomAt = indexOf(m_paragraphReads, "ParaBottomMargin");
        m_contextAt = indexOf(m_paragraphReads, "ParaContextMargin");
        m_styleAt = indexOf(m_paragraphReads, "ParaStyleName");
        m_breakAt = indexOf(m_paragraphReads, "BreakType");
        m_pageStyleAt = indexOf(m_paragraphReads, "PageDescName");
        m_tabsAt = indexOf(m_paragraphReads, "ParaTabStops");
        m_leftAt = indexOf(m_paragraphReads, "ParaLeftMargin");

        // A run's look, its character style and its kind in one call.
        std::vector<rtl::OUString> portionReads(m_runNames.begin(), m_runNames.end());
        portionReads.push_back("CharStyleName");
        portionReads.push_back("TextPortionType");
        std::sort(portionReads.begin(), portionReads.end());
        m_portionReads = Sequence<rtl::OUString>(portionReads.data(),
                                                 static_cast<sal_Int32>(portionReads.size()));
        m_runInPortion = indexesOf(m_runNames, m_portionReads);
        m_portionStyleAt = indexOf(m_portionReads, "CharStyleName");
        m_portionTypeAt = indexOf(m_portionReads, "TextPortionType");

        // What a text cursor can set on many paragraphs at once.
        Reference<css::text::XTextRange> range(paragraph, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> cursor(
            range->getText()->createTextCursorByRange(range->getStart()), UNO_QUERY_THROW);
        const Sequence<css::beans::Property> cursorProperties =
            cursor->getPropertySetInfo()->getProperties();
        std::set<rtl::OUString> settable;
        for (const auto& property : cursorProperties)
            settable.insert(property.Name);
        m_groupable.assign(static_cast<std::size_t>(m_paragraphReads.getLength()), false);
        for (sal_Int32 i = 0; i < m_paragraphReads.getLength(); ++i)
            m_groupable[static_cast<std::size_t>(i)] = settable.count(m_paragraphReads[i]) > 0 &&
                                                       m_paragraphReads[i] != "NumberingStyleName";
    }

    // A character style gives a run a look the merged document may define
    // otherwise (a style it lacks arrives with the paste as it is): where
    // no style in use looks different there, runs need reading only where
    // the paragraph's write resets them.
    bool characterStylesUsed()
    {
        if (!m_characterStylesKnown) {
            m_characterStylesKnown = true;
            Reference<css::container::XNameAccess> styles = styleFamily(m_model, "CharacterStyles");
            Reference<css::container::XNameAccess> mergedStyles =
                m_merged.is() ? styleFamily(m_merged, "CharacterStyles") : nullptr;
            const Sequence<rtl::OUString> names = styles->getElementNames();
            for (const auto& name : names) {
                Reference<css::style::XStyle> style(styles->getByName(name), UNO_QUERY);
                if (name == "Standard" || (style.is() && !style->isInUse()) ||
                    (mergedStyles.is() && !mergedStyles->hasByName(name)))
                    continue;
                const auto here = lookOf(Any(style));
                const auto there =
                    mergedStyles.is() ? lookOf(mergedStyles->getByName(name)) : std::nullopt;
                if (!here || !there || *here != *there) {
                    m_characterStylesUsed = true;
                    break;
                }
            }
        }
        return m_characterStylesUsed;
    }

    // The look a character style gives, by name; none where the office
    // cannot tell.
    static std::optional<std::map<rtl::OUString, Any>> lookOf(const Any& style)
    {
        Reference<css::beans::XMultiPropertySet> properties(style, UNO_QUERY);
        Reference<css::beans::XPropertySet> sample(style, UNO_QUERY);
        if (!properties.is() || !sample.is())
            return std::nullopt;
        try {
            const Sequence<rtl::OUString> names =
                knownNames(sample, {kRunLook.begin(), kRunLook.end()});
            const Sequence<Any> values = properties->getPropertyValues(names);
            std::map<rtl::OUString, Any> look;
            for (sal_Int32 i = 0; i < names.getLength() && i < values.getLength(); ++i)
                look[names[i]] = values[i];
            return look;
        } catch (const css::lang::DisposedException&) {
            throw;
        } catch (const css::uno::Exception&) {
            return std::nullopt;
        }
    }

    // Whether some run's own formatting sets any of the names written: the
    // office keeps the formatting of runs as automatic styles, one for each
    // combination in use, so one look at those spares reading the runs of
    // every paragraph whose write resets nothing they set.
    bool runsSetAny(const std::vector<rtl::OUString>& names)
    {
        if (!m_runFormattingKnown) {
            m_runFormattingKnown = true;
            m_runFormatting = runFormatting();
        }
        if (!m_runFormatting)
            return true;
        return std::any_of(names.begin(), names.end(), [&](const rtl::OUString& name) {
            return m_runFormatting->count(name) > 0;
        });
    }

    // The look names the runs' own formatting sets anywhere; none when the
    // office cannot tell.
    std::optional<std::set<rtl::OUString>> runFormatting()
    {
        Reference<css::style::XAutoStylesSupplier> supplier(m_model, UNO_QUERY);
        if (!supplier.is())
            return std::nullopt;
        Reference<css::style::XAutoStyleFamily> family;
        try {
            Reference<css::container::XNameAccess> families(supplier->getAutoStyles(), UNO_QUERY);
            if (!families.is() || !(families->getByName("CharacterStyles") >>= family) ||
                !family.is())
                return std::nullopt;
            std::set<rtl::OUString> set;
            Reference<css::container::XEnumeration> styles = family->createEnumeration();
            while (styles->hasMoreElements()) {
                Reference<css::beans::XPropertyState> style(styles->nextElement(), UNO_QUERY);
                if (!style.is())
                    return std::nullopt;
                const Sequence<css::beans::PropertyState> states =
                    style->getPropertyStates(m_runNames);
                for (sal_Int32 i = 0; i < states.getLength() && i < m_runNames.getLength(); ++i) {
                    if (states[i] != css::beans::PropertyState_DEFAULT_VALUE)
                        set.insert(m_runNames[i]);
                }
            }
            return set;
        } catch (const css::lang::DisposedException&) {
            throw;
        } catch (const css::uno::Exception&) {
            return std::nullopt;
        }
    }

    // The runs of a paragraph with text of their own, with their looks, read
    // before the paragraph's look is written: that write resets them.
    std::vector<Run> runsOf(const Reference<css::beans::XMultiPropertySet>& paragraph)
    {
        std::vector<Run> runs;
        Reference<css::container::XEnumerationAccess> access(paragraph, UNO_QUERY);
        if (!access.is())
            return runs;
        Reference<css::container::XEnumeration> portions = access->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::beans::XMultiPropertySet> portion(portions->nextElement(), UNO_QUERY);
            if (!portion.is())
                continue;
            Sequence<Any> read;
            try {
                read = portion->getPropertyValues(m_portionReads);
            } catch (const css::beans::UnknownPropertyException&) {
                // Not a run of text.
                continue;
            }
            if (read.getLength() != m_portionReads.getLength())
                continue;
            rtl::OUString type;
            rtl::OUString style;
            read[m_portionTypeAt] >>= type;
            read[m_portionStyleAt] >>= style;
            if (type != "Text" && type != "TextField")
                continue;
            Run run{portion, Sequence<Any>(m_runNames.getLength()), !style.isEmpty()};
            Any* look = run.look.getArray();
            for (std::size_t i = 0; i < m_runInPortion.size(); ++i)
                look[i] = read[m_runInPortion[i]];
            runs.push_back(std::move(run));
        }
        return runs;
    }

    // A paragraph's values, read before anything of its text is written.
    struct ReadParagraph {
        Reference<css::beans::XMultiPropertySet> paragraph;
        Sequence<Any> values;
        // The first of a cell, a frame, or a page by its place.
        bool startsPage = false;
    };

    std::optional<ReadParagraph>
    readParagraph(const Reference<css::beans::XMultiPropertySet>& paragraph, bool startsPage)
    {
        learnNames(paragraph);
        ReadParagraph read{paragraph, paragraph->getPropertyValues(m_paragraphReads), startsPage};
        if (read.values.getLength() != m_paragraphReads.getLength())
            return std::nullopt;
        return read;
    }

    void pinParagraph(ReadParagraph& read, const ReadParagraph* next, WriteGroup& group)
    {
        const Reference<css::beans::XMultiPropertySet>& paragraph = read.paragraph;
        Any* values = read.values.getArray();
        std::array<rtl::OUString, kListReads.size()> list;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (m_listReadAt[i] >= 0)
                values[m_listReadAt[i]] >>= list[i];
        }
        const auto& [listId, label, numberingStyle, pageStyle, paragraphStyle] = list;
        if (!pageStyle.isEmpty())
            m_pageStarts.emplace_back(Reference<css::beans::XPropertySet>(paragraph, UNO_QUERY),
                                      pageStyle);
        // Made up spacing differs from the source's own, which the paste
        // brings where the merged document's style gives the same.
        const auto [topChanged, bottomChanged] = keepSpacing(read, next);

        // The outline numbering is one per document: a heading on it takes
        // the merged document's, so it gets its own copy, or none when the
        // source shows no number.
        rtl::OUString listStyle = numberingStyle;
        if (!listStyle.isEmpty() && listStyle == outlineRuleName())
            listStyle = label.isEmpty() ? rtl::OUString() : outlineCopy();
        else
            listStyle = listStyleOfItsOwn(listStyle);
        if (m_numberingAt >= 0)
            values[m_numberingAt] <<= listStyle;
        // Indents of list paragraphs stay with their lists, so their tab
        // stops are left where they are.
        const bool tabsChanged =
            m_tabsAt >= 0 && ((m_tabAtListIndent && !listStyle.isEmpty() && !label.isEmpty() &&
                               stopAtIndent(values[m_tabsAt])) ||
                              (m_tabsFromIndent && listStyle.isEmpty() && m_leftAt >= 0 &&
                               countFromIndent(values[m_tabsAt], values[m_leftAt])));
        // After a paste the paragraphs of one list style form one list:
        // each of the source's lists restarts where it began.
        const bool restart =
            !listStyle.isEmpty() && !listId.isEmpty() && m_lists.insert(listId).second;

        const std::vector<int>& writes = listStyle.isEmpty() ? m_plainWrites : m_listWrites;
        const std::vector<std::optional<Any>>* there = mergedStyleLook(paragraphStyle);
        std::vector<rtl::OUString> names;
        std::vector<Any> written;
        std::vector<rtl::OUString> lookWritten;
        bool groupable = !restart;
        for (const int at : writes) {
            if (there && (*there)[at] && *(*there)[at] == values[at] &&
                !(topChanged && at == m_topAt) && !(bottomChanged && at == m_bottomAt) &&
                !(tabsChanged && at == m_tabsAt))
                continue;
            names.push_back(m_paragraphReads[at]);
            written.push_back(values[at]);
            if (m_paragraphReads[at].startsWith("Char"))
                lookWritten.push_back(m_paragraphReads[at]);
            groupable = groupable && m_groupable[at];
        }
        if (restart) {
            names.push_back("ParaIsNumberingRestart");
            written.push_back(Any(true));
        }

        // Each run gets its own look back where the paragraph's write reset
        // it; a run in a character style always, as the merged document may
        // define the style otherwise.
        std::vector<Run> runs;
        const bool resets = !lookWritten.empty() && runsSetAny(lookWritten);
        if (resets || characterStylesUsed()) {
            for (auto& run : runsOf(paragraph)) {
                bool same = !run.styled;
                for (std::size_t i = 0; i < m_runInReads.size() && same && resets; ++i)
                    same = run.look[static_cast<sal_Int32>(i)] == values[m_runInReads[i]];
                if (!same)
                    runs.push_back(std::move(run));
            }
        }

        const bool joins = groupable && !names.empty() && !group.paragraphs.empty() &&
                           group.names == names && group.values == written;
        if (!joins)
            write(group);
        if (names.empty()) {
            group.runs = std::move(runs);
            write(group);
            return;
        }
        if (!joins) {
            group.names = std::move(names);
            group.values = std::move(written);
        }
        group.paragraphs.push_back(paragraph);
        group.runs.insert(group.runs.end(), std::make_move_iterator(runs.begin()),
                          std::make_move_iterator(runs.end()));
        if (!groupable)
            write(group);
    }

    // What the merged document's paragraph style of that name gives, by
    // position in the names read (empty where it has no such property);
    // none when there is no merged document or no such style (the paste
    // brings the source's).
    const std::vector<std::optional<Any>>* mergedStyleLook(const rtl::OUString& style)
    {
        if (!m_merged.is() || style.isEmpty())
            return nullptr;
        if (const auto known = m_mergedLooks.find(style); known != m_mergedLooks.end())
            return known->second ? &*known->second : nullptr;
        auto& entry = m_mergedLooks[style];
        if (!m_mergedStyles.is())
            m_mergedStyles = styleFamily(m_merged, "ParagraphStyles");
        if (!m_mergedStyles->hasByName(style))
            return nullptr;
        // A style of the office's own is defined alike in every new document;
        // one that an earlier document brought may differ in another office
        // that merges part of the list, so it is not relied on.
        if (Reference<css::style::XStyle> known(m_mergedStyles->getByName(style), UNO_QUERY);
            !known.is() || known->isUserDefined())
            return nullptr;
        Reference<css::beans::XPropertySet> definition(m_mergedStyles->getByName(style),
                                                       UNO_QUERY_THROW);
        std::vector<const char*> wanted(kRunLook.begin(), kRunLook.end());
        const std::vector<const char*>& paragraph = paragraphLook();
        wanted.insert(wanted.end(), paragraph.begin(), paragraph.end());
        wanted.insert(wanted.end(), kIndents.begin(), kIndents.end());
        wanted.push_back("NumberingStyleName");
        const Sequence<rtl::OUString> names = knownNames(definition, wanted);
        const Sequence<Any> given =
            Reference<css::beans::XMultiPropertySet>(definition, UNO_QUERY_THROW)
                ->getPropertyValues(names);
        std::vector<std::optional<Any>> look(
            static_cast<std::size_t>(m_paragraphReads.getLength()));
        for (sal_Int32 i = 0; i < names.getLength() && i < given.getLength(); ++i) {
            if (const int at = indexOf(m_paragraphReads, names[i]); at >= 0)
                look[static_cast<std::size_t>(at)] = given[i];
        }
        entry = std::move(look);
        return &*entry;
    }

    // Whether the spacing between paragraphs adds up or the larger one
    // counts, whether a page's first paragraph keeps its spacing above, and
    // whether a list paragraph's left indent stops a tab, are settings of
    // the whole document: where the merged document's differ from the
    // source's, the paragraphs' own spacing and tabs make up for it.
    // Documents from Word take the larger spacing and stop at the indent;
    // the office's own add both up and do not.
    void learnDocumentRules()
    {
        if (!m_merged.is())
            return;
        const auto settingsOf = [](const Reference<css::frame::XModel>& model) {
            try {
                return Reference<css::beans::XPropertySet>(
                    Reference<css::lang::XMultiServiceFactory>(model, UNO_QUERY_THROW)
                        ->createInstance("com.sun.star.document.Settings"),
                    UNO_QUERY);
            } catch (const css::lang::DisposedException&) {
                throw;
            } catch (const css::uno::Exception&) {
                return Reference<css::beans::XPropertySet>();
            }
        };
        const Reference<css::beans::XPropertySet> here = settingsOf(m_model);
        const Reference<css::beans::XPropertySet> there = settingsOf(m_merged);
        if (!here.is() || !there.is())
            return;
        // Both values, where both documents know the setting.
        const auto setting = [&](const char* name) -> std::optional<std::pair<bool, bool>> {
            try {
                bool inSource = false;
                bool inMerged = false;
                if ((here->getPropertyValue(ascii(name)) >>= inSource) &&
                    (there->getPropertyValue(ascii(name)) >>= inMerged))
                    return std::pair{inSource, inMerged};
            } catch (const css::lang::DisposedException&) {
                throw;
            } catch (const css::uno::Exception&) {
            }
            return std::nullopt;
        };
        if (const auto adds = setting("AddParaTableSpacing"); adds && adds->first != adds->second)
            m_spacingBetween = adds->first ? SpacingBetween::AddedUp : SpacingBetween::Larger;
        if (const auto atStart = setting("AddParaTableSpacingAtStart"))
            m_dropTopAtPageStart = !atStart->first && atStart->second;
        // A tab stop at 0 stands at the indent where tabs count from it.
        const auto atIndent = setting("TabAtLeftIndentForParagraphsInList");
        const auto relative = setting("TabsRelativeToIndent");
        m_tabAtListIndent =
            atIndent && atIndent->first && !atIndent->second && relative && relative->second;
        m_tabsFromIndent = relative && !relative->first && relative->second;
    }

    // Tab stops counted from the page's margin in the source, where the
    // merged document counts them from the paragraph's left indent: they
    // move back by the indent. Returns whether they moved.
    static bool countFromIndent(Any& tabs, const Any& leftIndent)
    {
        sal_Int32 left = 0;
        Sequence<css::style::TabStop> stops;
        if (!(leftIndent >>= left) || left == 0 || !(tabs >>= stops))
            return false;
        bool moved = false;
        css::style::TabStop* stop = stops.getArray();
        for (sal_Int32 i = 0; i < stops.getLength(); ++i) {
            // A default stop only marks the default distance.
            if (stop[i].Alignment == css::style::TabAlign_DEFAULT)
                continue;
            stop[i].Position -= left;
            moved = true;
        }
        if (moved)
            tabs <<= stops;
        return moved;
    }

    // A list paragraph's left indent stops a tab (after the label, where
    // the list's own tab position lies further on) in the source: a tab
    // stop there does the same in the merged document. Returns whether the
    // tab stops changed.
    static bool stopAtIndent(Any& tabs)
    {
        Sequence<css::style::TabStop> stops;
        if (!(tabs >>= stops))
            return false;
        for (const auto& stop : stops) {
            if (stop.Position <= 0)
                return false;
        }
        css::style::TabStop atIndent;
        atIndent.Position = 0;
        atIndent.Alignment = css::style::TabAlign_LEFT;
        atIndent.DecimalChar = '.';
        atIndent.FillChar = ' ';
        std::vector<css::style::TabStop> all{atIndent};
        all.insert(all.end(), stops.begin(), stops.end());
        tabs <<= Sequence<css::style::TabStop>(all.data(), static_cast<sal_Int32>(all.size()));
        return true;
    }

    // The spacing below a paragraph, made up so that with the merged
    // document's rule the space to the next one is what it was alone; the
    // spacing above a paragraph that starts a page, dropped where the
    // source drops it there. Only values the settings change are touched.
    // Returns whether the spacing above and below changed.
    std::pair<bool, bool> keepSpacing(ReadParagraph& read, const ReadParagraph* next)
    {
        Any* values = read.values.getArray();
        bool topChanged = false;
        if (m_dropTopAtPageStart && m_topAt >= 0) {
            bool startsPage = read.startsPage;
            rtl::OUString pageStyle;
            if (m_pageStyleAt >= 0)
                startsPage =
                    startsPage || ((values[m_pageStyleAt] >>= pageStyle) && !pageStyle.isEmpty());
            css::style::BreakType breakType = css::style::BreakType_NONE;
            if (m_breakAt >= 0 && (values[m_breakAt] >>= breakType))
                startsPage = startsPage || breakType == css::style::BreakType_PAGE_BEFORE ||
                             breakType == css::style::BreakType_PAGE_BOTH;
            sal_Int32 top = 0;
            if (startsPage && (values[m_topAt] >>= top) && top != 0) {
                values[m_topAt] <<= sal_Int32(0);
                topChanged = true;
            }
        }
        if (m_spacingBetween == SpacingBetween::Same || !next || m_topAt < 0 || m_bottomAt < 0)
            return {topChanged, false};
        sal_Int32 below = 0;
        sal_Int32 above = 0;
        if (!(values[m_bottomAt] >>= below) || !(next->values[m_topAt] >>= above) || below <= 0 ||
            above <= 0)
            return {topChanged, false};
        // Contextual spacing between paragraphs of one style: none either way.
        bool context = false;
        bool nextContext = false;
        rtl::OUString style;
        rtl::OUString nextStyle;
        if (m_contextAt >= 0 && m_styleAt >= 0 && (values[m_styleAt] >>= style) &&
            (next->values[m_styleAt] >>= nextStyle) && style == nextStyle &&
            (((values[m_contextAt] >>= context) && context) ||
             ((next->values[m_contextAt] >>= nextContext) && nextContext)))
            return {topChanged, false};
        values[m_bottomAt] <<= m_spacingBetween == SpacingBetween::Larger
                                   ? std::max<sal_Int32>(0, below - above)
                                   : below + above;
        return {topChanged, true};
    }

    // Pasted paragraphs take the merged document's list style of the same
    // name, and join its list: a name of its own keeps each document's lists
    // apart. Renamed when first met; the office renames the style's
    // paragraphs with it. Built-in styles keep their names (restarts keep
    // their lists apart).
    rtl::OUString listStyleOfItsOwn(const rtl::OUString& name)
    {
        if (name.isEmpty())
            return name;
        if (const auto known = m_listNames.find(name); known != m_listNames.end())
            return known->second;
        if (!m_numberingStyles.is())
            m_numberingStyles = styleFamily(m_model, "NumberingStyles");
        rtl::OUString own = name;
        if (m_numberingStyles->hasByName(name)) {
            Reference<css::style::XStyle> style(m_numberingStyles->getByName(name), UNO_QUERY);
            if (style.is() && style->isUserDefined()) {
                own = taggedName(name, m_tag);
                style->setName(own);
            }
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
            const rtl::OUString name = taggedName(m_outlineName, m_tag);
            Reference<css::lang::XMultiServiceFactory> factory(m_model, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> style(
                factory->createInstance("com.sun.star.style.NumberingStyle"), UNO_QUERY_THROW);
            Reference<css::container::XNameContainer>(styleFamily(m_model, "NumberingStyles"),
                                                      UNO_QUERY_THROW)
                ->insertByName(name, Any(style));
            // Level by level: the office's copy of the outline rules object
            // itself crashes on some Word files' outlines (7.4).
            const Reference<css::container::XIndexAccess> outline(
                Reference<css::text::XChapterNumberingSupplier>(m_model, UNO_QUERY_THROW)
                    ->getChapterNumberingRules(),
                UNO_QUERY_THROW);
            const Reference<css::container::XIndexReplace> rules(
                style->getPropertyValue("NumberingRules"), UNO_QUERY_THROW);
            const sal_Int32 levels = std::min(outline->getCount(), rules->getCount());
            for (sal_Int32 level = 0; level < levels; ++level) {
                Sequence<css::beans::PropertyValue> values;
                outline->getByIndex(level) >>= values;
                // Only the outline itself names the heading style of a level.
                std::vector<css::beans::PropertyValue> kept;
                for (const auto& value : values) {
                    if (value.Name != "HeadingStyleName")
                        kept.push_back(value);
                }
                rules->replaceByIndex(level,
                                      Any(Sequence<css::beans::PropertyValue>(
                                          kept.data(), static_cast<sal_Int32>(kept.size()))));
            }
            style->setPropertyValue("NumberingRules", Any(rules));
            m_outlineCopy = name;
        }
        return m_outlineCopy;
    }

    // The paragraph look set where it differs. A paragraph's text direction
    // is written only where some page or paragraph style runs other than
    // left to right: writing it for every paragraph of a long document costs
    // more than all the rest, and elsewhere each follows the same direction.
    const std::vector<const char*>& paragraphLook()
    {
        if (m_paragraphLook.empty()) {
            m_paragraphLook.assign(kParagraphLook.begin(), kParagraphLook.end());
            // Reading every style of the merged document again for each
            // document of a merge cost a tenth of a one-page document's
            // time; it only changes when a document brings a style that
            // runs otherwise, and such a document looks again.
            const bool leftToRight =
                !anyStyleNotLeftToRight(m_model) &&
                (!m_merged.is() || m_mergedLeftToRight || !anyStyleNotLeftToRight(m_merged));
            m_mergedLeftToRightAfter = leftToRight && m_merged.is();
            if (leftToRight)
                m_paragraphLook.erase(std::find(m_paragraphLook.begin(), m_paragraphLook.end(),
                                                std::string_view("WritingMode")));
        }
        return m_paragraphLook;
    }

    static bool anyStyleNotLeftToRight(const Reference<css::frame::XModel>& model)
    {
        for (const char* family : {"PageStyles", "ParagraphStyles"}) {
            const Reference<css::container::XNameAccess> styles = styleFamily(model, family);
            for (const auto& name : styles->getElementNames()) {
                sal_Int16 mode = css::text::WritingMode2::LR_TB;
                Reference<css::beans::XPropertySet>(styles->getByName(name), UNO_QUERY_THROW)
                    ->getPropertyValue("WritingMode") >>= mode;
                // PAGE: as the page runs.
                if (mode != css::text::WritingMode2::LR_TB && mode != css::text::WritingMode2::PAGE)
                    return true;
            }
        }
        return false;
    }

    Reference<css::frame::XModel> m_model;
    rtl::OUString m_tag;
    Reference<css::frame::XModel> m_merged;
    bool m_mergedLeftToRight = false;
    bool m_mergedLeftToRightAfter = false;
    std::vector<const char*> m_paragraphLook;
    Reference<css::container::XNameAccess> m_mergedStyles;
    std::map<rtl::OUString, std::optional<std::vector<std::optional<Any>>>> m_mergedLooks;
    bool m_namesKnown = false;
    Sequence<rtl::OUString> m_paragraphReads;
    std::vector<int> m_plainWrites;
    std::vector<int> m_listWrites;
    Sequence<rtl::OUString> m_runNames;
    std::vector<int> m_runInReads;
    std::vector<int> m_listReadAt;
    int m_numberingAt = -1;
    int m_topAt = -1;
    int m_bottomAt = -1;
    int m_contextAt = -1;
    int m_styleAt = -1;
    int m_breakAt = -1;
    int m_pageStyleAt = -1;
    bool m_startsPage = false;
    SpacingBetween m_spacingBetween = SpacingBetween::Same;
    bool m_dropTopAtPageStart = false;
    bool m_tabAtListIndent = false;
    bool m_tabsFromIndent = false;
    int m_tabsAt = -1;
    int m_leftAt = -1;
    Sequence<rtl::OUString> m_portionReads;
    std::vector<int> m_runInPortion;
    int m_portionStyleAt = -1;
    int m_portionTypeAt = -1;
    std::vector<bool> m_groupable;
    bool m_characterStylesKnown = false;
    bool m_characterStylesUsed = false;
    bool m_runFormattingKnown = false;
    std::optional<std::set<rtl::OUString>> m_runFormatting;
    std::set<rtl::OUString> m_lists;
    std::map<rtl::OUString, rtl::OUString> m_listNames;
    Reference<css::container::XNameAccess> m_numberingStyles;
    std::vector<std::pair<Reference<css::beans::XPropertySet>, rtl::OUString>> m_pageStarts;
    bool m_outlineKnown = false;
    rtl::OUString m_outlineName;
    rtl::OUString m_outlineCopy;
};

// ---- page styles, headers and footers ------------------------------------

constexpr std::array kPageParts = {"HeaderText", "HeaderTextLeft", "HeaderTextFirst",
                                   "FooterText", "FooterTextLeft", "FooterTextFirst"};

std::vector<Reference<css::text::XText>>
pagePartTexts(const Reference<css::beans::XPropertySet>& page)
{
    std::vector<Reference<css::text::XText>> texts;
    const Reference<css::beans::XPropertySetInfo> info = page->getPropertySetInfo();
    for (const char* part : {"Header", "Footer"}) {
        if (!valueOf<bool>(page, (std::string(part) + "IsOn").c_str()))
            continue;
        for (const char* name : kPageParts) {
            if (!std::string(name).starts_with(part) || !info->hasPropertyByName(ascii(name)))
                continue;
            Reference<css::text::XText> text;
            page->getPropertyValue(ascii(name)) >>= text;
            if (text.is())
                texts.push_back(text);
        }
    }
    return texts;
}

// The page styles a document's pages use: those its paragraphs and tables
// start, the one in force at its start, and those that follow them.
std::set<rtl::OUString> pageStylesInUse(const Reference<css::container::XNameAccess>& pages,
                                        std::set<rtl::OUString> names)
{
    std::set<rtl::OUString> used;
    while (!names.empty()) {
        const rtl::OUString name = *names.begin();
        names.erase(names.begin());
        if (!pages->hasByName(name) || !used.insert(name).second)
            continue;
        Reference<css::beans::XPropertySet> page(pages->getByName(name), UNO_QUERY_THROW);
        const rtl::OUString follow = valueOf<rtl::OUString>(page, "FollowStyle");
        if (!follow.isEmpty())
            names.insert(follow);
    }
    return used;
}

// Texts (headers, footers) that have frames, pictures or shapes anchored in them.
std::set<Reference<css::uno::XInterface>>
textsWithObjects(const Reference<css::frame::XModel>& model)
{
    std::set<Reference<css::uno::XInterface>> texts;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Reference<css::container::XIndexAccess> shapes(
        Reference<css::drawing::XDrawPageSupplier>(model, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    const sal_Int32 count = shapes->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::text::XTextContent> shape(shapes->getByIndex(i), UNO_QUERY);
        Reference<css::text::XTextRange> anchor = shape.is() ? shape->getAnchor() : nullptr;
        if (anchor.is())
            texts.insert(Reference<css::uno::XInterface>(anchor->getText(), UNO_QUERY));
    }
    return texts;
}

bool holdsTable(const Reference<css::text::XText>& text)
{
    Reference<css::container::XEnumeration> elements =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (elements->hasMoreElements()) {
        if (Reference<css::text::XTextTable>(elements->nextElement(), UNO_QUERY).is())
            return true;
    }
    return false;
}

// A header's or footer's content into another one's, with its formatting
// and fields. The copy joins the empty paragraph a new header holds. The
// office's text copy fails on tables and leaves anchored objects behind:
// those are reported instead.
// Headers and footers belong to page styles, which a plain paste does not
// carry: anything in those of the styles the document uses is lost, text
// or not (a picture, a table, a watermark).
void reportPageParts(const Reference<css::frame::XModel>& model,
                     const std::set<rtl::OUString>& used, PrepareResult& result)
{
    Reference<css::container::XNameAccess> pages = styleFamily(model, "PageStyles");
    std::vector<Reference<css::text::XText>> parts;
    for (const auto& name : used) {
        const auto texts = pagePartTexts(
            Reference<css::beans::XPropertySet>(pages->getByName(name), UNO_QUERY_THROW));
        parts.insert(parts.end(), texts.begin(), texts.end());
    }
    bool lost = false;
    for (const auto& text : parts)
        lost = lost || !text->getString().trim().isEmpty() || holdsTable(text);
    if (!lost && !parts.empty()) {
        const auto withObjects = textsWithObjects(model);
        for (const auto& text : parts)
            lost = lost || withObjects.count(Reference<css::uno::XInterface>(text, UNO_QUERY)) > 0;
    }
    if (lost)
        result.lost.push_back("its headers and footers (they belong to its page layout; "
                              "merge with each document's own page layout to keep them)");
}

void setIfPossible(const Reference<css::beans::XPropertySet>& to, const rtl::OUString& name,
                   const Any& value)
{
    try {
        to->setPropertyValue(name, value);
    } catch (const css::uno::Exception&) {
        // Not settable on a new style: it keeps its default.
    }
}

// One call where the object takes them all: a page style applies each
// single property as a change of its own (about 0.1 ms each, 190 of them).
// A value it refuses makes the whole call fail: then one by one.
void setAllPossible(const Reference<css::beans::XPropertySet>& to,
                    const std::vector<rtl::OUString>& names, const std::vector<Any>& values)
{
    if (Reference<css::beans::XMultiPropertySet> multi(to, UNO_QUERY); multi.is()) {
        try {
            multi->setPropertyValues(
                Sequence<rtl::OUString>(names.data(), static_cast<sal_Int32>(names.size())),
                Sequence<Any>(values.data(), static_cast<sal_Int32>(values.size())));
            return;
        } catch (const css::uno::Exception&) {
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        setIfPossible(to, names[i], values[i]);
}

// A paragraph break at the body's end. The new paragraph would take the
// last one's list, and the office puts every paragraph pasted into a list
// paragraph in that list: the next document would arrive as list items.
// Objects anchored to the last paragraph would move into the new one,
// where the next document's first paragraph joins: they go back.
Reference<css::beans::XPropertySet> closeText(const Reference<css::frame::XModel>& model)
{
    Reference<css::text::XText> text = bodyOf(model);
    const auto lastParagraph = [&] {
        Reference<css::container::XEnumerationAccess> end(
            text->createTextCursorByRange(text->getEnd()), UNO_QUERY_THROW);
        return end->createEnumeration()->nextElement();
    };
    // What is anchored to the last paragraph: the paragraph lists what is
    // anchored to it, its runs what is anchored to a character.
    std::vector<Reference<css::text::XTextContent>> anchored;
    const auto collect = [&](const Any& holder) {
        Reference<css::container::XContentEnumerationAccess> contents(holder, UNO_QUERY);
        if (!contents.is())
            return;
        Reference<css::container::XEnumeration> objects =
            contents->createContentEnumeration("com.sun.star.text.TextContent");
        while (objects.is() && objects->hasMoreElements()) {
            Reference<css::text::XTextContent> object(objects->nextElement(), UNO_QUERY);
            if (object.is())
                anchored.push_back(object);
        }
    };
    const Any last = lastParagraph();
    collect(last);
    if (Reference<css::container::XEnumerationAccess> runs(last, UNO_QUERY); runs.is()) {
        Reference<css::container::XEnumeration> portions = runs->createEnumeration();
        while (portions->hasMoreElements()) {
            const Any portion = portions->nextElement();
            Reference<css::beans::XPropertySet> properties(portion, UNO_QUERY);
            if (properties.is() && valueOf<rtl::OUString>(properties, "TextPortionType") == "Frame")
                collect(portion);
        }
    }
    text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK,
                                 false);
    Reference<css::beans::XPropertySet> closing(lastParagraph(), UNO_QUERY_THROW);
    rtl::OUString list;
    if ((closing->getPropertyValue("NumberingStyleName") >>= list) && !list.isEmpty())
        closing->setPropertyValue("NumberingStyleName", Any(rtl::OUString()));
    if (anchored.empty())
        return closing;

    Reference<css::text::XParagraphCursor> before(text->createTextCursorByRange(text->getEnd()),
                                                  UNO_QUERY_THROW);
    if (!before->gotoPreviousParagraph(false))
        return closing;
    before->gotoEndOfParagraph(false);
    Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY_THROW);
    const Reference<css::text::XTextRange> closingStart =
        Reference<css::text::XTextRange>(closing, UNO_QUERY_THROW)->getStart();
    for (const auto& object : anchored) {
        try {
            Reference<css::text::XTextRange> anchor = object->getAnchor();
            if (anchor.is() && compare->compareRegionStarts(anchor, closingStart) == 0)
                object->attach(Reference<css::text::XTextRange>(before, UNO_QUERY_THROW));
        } catch (const css::lang::DisposedException&) {
            throw;
        } catch (const css::uno::Exception&) {
            // The office would not move it: it stays where the break put it.
        }
    }
    return closing;
}

// Which page shows a header or footer.
enum class PageSide { First, Right, Left };

// Pastes a header's or footer's whole content, tables and anchored objects
// included, the way a paste carries them: through the merged document's
// view, which reaches a header only where a page shows it. The page style
// is shown for a moment at the merged document's end: its last paragraph
// starts it on a right page (the office shows a first page's own header
// only there), and for a left page, or a right page that is not the
// style's first, a page break follows, numbered to give that side.
bool pastePagePart(const Reference<css::frame::XModel>& source,
                   const Reference<css::frame::XModel>& merged, const rtl::OUString& pageStyle,
                   PageSide side, const Reference<css::text::XText>& from,
                   const Reference<css::text::XText>& to)
{
    Reference<css::datatransfer::XTransferableTextSupplier> sourceView(
        source->getCurrentController(), UNO_QUERY);
    Reference<css::datatransfer::XTransferableSupplier> mergedView(
        merged.is() ? merged->getCurrentController() : nullptr, UNO_QUERY);
    Reference<css::text::XTextViewCursorSupplier> mergedCursor(mergedView, UNO_QUERY);
    if (!sourceView.is() || !mergedView.is() || !mergedCursor.is())
        return false;
    Reference<css::text::XText> body = bodyOf(merged);
    Reference<css::beans::XPropertySet> last(body->createTextCursorByRange(body->getEnd()),
                                             UNO_QUERY_THROW);
    Reference<css::beans::XPropertyState> lastState(last, UNO_QUERY_THROW);
    // What the last paragraph had, to give back.
    std::vector<std::pair<rtl::OUString, std::optional<Any>>> had;
    for (const char* name : {"PageDescName", "PageNumberOffset", "BreakType"}) {
        const bool direct =
            lastState->getPropertyState(ascii(name)) == css::beans::PropertyState_DIRECT_VALUE;
        had.emplace_back(ascii(name), direct
                                          ? std::optional<Any>(last->getPropertyValue(ascii(name)))
                                          : std::nullopt);
    }
    Reference<css::beans::XPropertySet> style(
        styleFamily(merged, "PageStyles")->getByName(pageStyle), UNO_QUERY_THROW);
    const Any follow = style->getPropertyValue("FollowStyle");
    Reference<css::text::XTextRange> pageBreak;
    Reference<css::text::XTextViewCursor> view = mergedCursor->getViewCursor();
    bool pasted = false;
    try {
        Reference<css::text::XTextCursor> whole = from->createTextCursor();
        whole->gotoStart(false);
        whole->gotoEnd(true);
        Reference<css::datatransfer::XTransferable> content =
            sourceView->getTransferableForTextRange(
                Reference<css::text::XTextRange>(whole, UNO_QUERY));
        if (content.is()) {
            last->setPropertyValue("PageDescName", Any(pageStyle));
            last->setPropertyValue("PageNumberOffset",
                                   Any(sal_Int16(side == PageSide::Right ? 2 : 1)));
            if (side != PageSide::First) {
                style->setPropertyValue("FollowStyle", Any(pageStyle));
                body->insertControlCharacter(body->getEnd(),
                                             css::text::ControlCharacter::PARAGRAPH_BREAK, false);
                Reference<css::container::XEnumerationAccess> end(
                    body->createTextCursorByRange(body->getEnd()), UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet> added(end->createEnumeration()->nextElement(),
                                                          UNO_QUERY_THROW);
                pageBreak.set(added, UNO_QUERY_THROW);
                Reference<css::beans::XPropertyState> addedState(added, UNO_QUERY_THROW);
                for (const char* name : {"PageDescName", "PageNumberOffset"}) {
                    if (addedState->getPropertyState(ascii(name)) ==
                        css::beans::PropertyState_DIRECT_VALUE)
                        addedState->setPropertyToDefault(ascii(name));
                }
                added->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
            }
            // The header is reached once the page showing it is laid out;
            // where the view did not get there, nothing is pasted.
            layOutWhole(mergedView);
            view->gotoRange(to->getStart(), false);
            Reference<css::text::XTextRangeCompare>(to, UNO_QUERY_THROW)
                ->compareRegionStarts(to->getStart(), view->getStart());
            mergedView->insertTransferable(content);
            pasted = true;
        }
    } catch (const css::lang::DisposedException&) {
        throw;
    } catch (const css::uno::Exception&) {
        // Nothing to select, or not reached on the page: reported as lost.
    }
    // The page break goes again (disposing its paragraph takes the office
    // down): the paragraph that remains gets the last one's settings back.
    if (pageBreak.is()) {
        view->gotoRange(body->getStart(), false);
        Reference<css::text::XTextCursor> added =
            body->createTextCursorByRange(pageBreak->getStart());
        added->goLeft(1, false);
        added->gotoEnd(true);
        added->setString({});
        last.set(body->createTextCursorByRange(body->getEnd()), UNO_QUERY_THROW);
        lastState.set(last, UNO_QUERY_THROW);
    }
    style->setPropertyValue("FollowStyle", follow);
    view->gotoRange(body->getEnd(), false);
    for (const auto& [name, value] : had) {
        if (value)
            last->setPropertyValue(name, *value);
        else
            lastState->setPropertyToDefault(name);
    }
    return pasted;
}

struct PagePartCopy {
    Reference<css::frame::XModel> source;
    Reference<css::frame::XModel> merged;
    std::set<Reference<css::uno::XInterface>> withObjects;
    std::set<rtl::OUString> lost;
    // Called before any content goes across.
    std::function<void()> beforeCopy;
};

// Where an anchor stands in a text: which paragraph, how many characters in.
std::pair<int, sal_Int32> placeIn(const Reference<css::text::XText>& text,
                                  const Reference<css::text::XTextRange>& anchor)
{
    Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY_THROW);
    Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    int index = 0;
    while (paragraphs->hasMoreElements()) {
        Reference<css::text::XTextRange> paragraph(paragraphs->nextElement(), UNO_QUERY);
        if (!paragraph.is())
            continue;
        if (compare->compareRegionStarts(paragraph->getEnd(), anchor->getStart()) > 0) {
            ++index;
            continue;
        }
        Reference<css::text::XTextCursor> before =
            text->createTextCursorByRange(paragraph->getStart());
        before->gotoRange(anchor->getStart(), true);
        return {index, before->getString().getLength()};
    }
    return {index, 0};
}

Reference<css::text::XTextRange> placeAt(const Reference<css::text::XText>& text,
                                         std::pair<int, sal_Int32> place)
{
    Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    Reference<css::text::XTextRange> paragraph;
    for (int i = 0; i <= place.first && paragraphs->hasMoreElements(); ++i)
        paragraph.set(paragraphs->nextElement(), UNO_QUERY);
    if (!paragraph.is())
        return text->getEnd();
    Reference<css::text::XTextCursor> at = text->createTextCursorByRange(paragraph->getStart());
    at->goRight(static_cast<sal_Int16>(std::min<sal_Int32>(place.second, SAL_MAX_INT16)), false);
    return Reference<css::text::XTextRange>(at, UNO_QUERY_THROW);
}

// What places a picture or a frame and how it looks.
constexpr std::array kAnchoredLook = {"Graphic",
                                      "GraphicCrop",
                                      "Size",
                                      "SizeType",
                                      "WidthType",
                                      "FrameIsAutomaticHeight",
                                      "RelativeWidth",
                                      "RelativeHeight",
                                      "IsSyncHeightToWidth",
                                      "IsSyncWidthToHeight",
                                      "HoriOrient",
                                      "HoriOrientPosition",
                                      "HoriOrientRelation",
                                      "VertOrient",
                                      "VertOrientPosition",
                                      "VertOrientRelation",
                                      "PageToggle",
                                      "Surround",
                                      "SurroundAnchorOnly",
                                      "SurroundContour",
                                      "ContourOutside",
                                      "Opaque",
                                      "LeftMargin",
                                      "RightMargin",
                                      "TopMargin",
                                      "BottomMargin",
                                      "LeftBorder",
                                      "RightBorder",
                                      "TopBorder",
                                      "BottomBorder",
                                      "LeftBorderDistance",
                                      "RightBorderDistance",
                                      "TopBorderDistance",
                                      "BottomBorderDistance",
                                      "BackColor",
                                      "BackTransparent",
                                      "FillStyle",
                                      "FillColor",
                                      "FillTransparence",
                                      "Transparency",
                                      "HoriMirroredOnEvenPages",
                                      "HoriMirroredOnOddPages",
                                      "VertMirrored",
                                      "GraphicRotation",
                                      "AdjustLuminance",
                                      "AdjustContrast",
                                      "GraphicColorMode",
                                      "TextVerticalAdjust",
                                      "WritingMode",
                                      "Title",
                                      "Description",
                                      "Print"};

// The pictures and frames anchored in a header or footer, made again in
// its copy where they stood: the office's text copy leaves them behind,
// and a part holding only a picture has no text for the view to select.
// Returns false when something there (a drawing shape) cannot be made again.
bool copyAnchoredObjects(const Reference<css::text::XText>& from,
                         const Reference<css::text::XText>& to, PagePartCopy& parts)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Reference<css::container::XIndexAccess> shapes(
        Reference<css::drawing::XDrawPageSupplier>(parts.source, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    Reference<css::lang::XMultiServiceFactory> factory(parts.merged, UNO_QUERY_THROW);
    const Reference<css::uno::XInterface> fromText(from, UNO_QUERY);
    bool all = true;
    const sal_Int32 count = shapes->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::text::XTextContent> object(shapes->getByIndex(i), UNO_QUERY);
        Reference<css::text::XTextRange> anchor = object.is() ? object->getAnchor() : nullptr;
        if (!anchor.is() ||
            Reference<css::uno::XInterface>(anchor->getText(), UNO_QUERY) != fromText)
            continue;
        Reference<css::lang::XServiceInfo> info(object, UNO_QUERY);
        const char* kind = nullptr;
        for (const char* service :
             {"com.sun.star.text.TextGraphicObject", "com.sun.star.text.TextFrame"}) {
            if (info.is() && info->supportsService(ascii(service)))
                kind = service;
        }
        Reference<css::beans::XPropertySet> original(object, UNO_QUERY);
        if (!kind || !original.is()) {
            all = false;
            continue;
        }
        Reference<css::beans::XPropertySet> copy(factory->createInstance(ascii(kind)),
                                                 UNO_QUERY_THROW);
        // The anchor's kind first: the position's meaning depends on it.
        setIfPossible(copy, "AnchorType", original->getPropertyValue("AnchorType"));
        const Reference<css::beans::XPropertySetInfo> known = original->getPropertySetInfo();
        for (const char* name : kAnchoredLook) {
            if (!known->hasPropertyByName(ascii(name)))
                continue;
            try {
                setIfPossible(copy, ascii(name), original->getPropertyValue(ascii(name)));
            } catch (const css::lang::DisposedException&) {
                throw;
            } catch (const css::uno::Exception&) {
                // Not readable: the copy keeps its default.
            }
        }
        try {
            to->insertTextContent(placeAt(to, placeIn(from, anchor)),
                                  Reference<css::text::XTextContent>(copy, UNO_QUERY_THROW), false);
            Reference<css::text::XTextCopy> frameText(copy, UNO_QUERY);
            Reference<css::text::XTextCopy> originalText(object, UNO_QUERY);
            if (frameText.is() && originalText.is())
                frameText->copyText(originalText);
        } catch (const css::lang::DisposedException&) {
            throw;
        } catch (const css::uno::Exception&) {
            // The office would not place it there: reported as lost.
            all = false;
        }
    }
    return all;
}

// A header's or footer's content into another one's, with its formatting
// and fields. The copy joins the empty paragraph a new header holds. The
// office's text copy fails on tables and leaves anchored objects behind:
// a part with a table is pasted through the merged document's view where
// that can reach it, and reported as lost where not; pictures and frames
// are made again.
void copyPagePart(const Reference<css::text::XText>& from, const Reference<css::text::XText>& to,
                  const rtl::OUString& pageStyle, PageSide side, PagePartCopy& parts)
{
    Reference<css::text::XTextCopy> target(to, UNO_QUERY);
    Reference<css::text::XTextCopy> source(from, UNO_QUERY);
    if (!target.is() || !source.is())
        return;
    if (parts.beforeCopy)
        parts.beforeCopy();
    const bool table = holdsTable(from);
    const bool objects = parts.withObjects.count(Reference<css::uno::XInterface>(from, UNO_QUERY));
    // A part with a table but no text to select around it cannot go the
    // office's text copy: it is pasted where the view can reach it.
    if (table && pastePagePart(parts.source, parts.merged, pageStyle, side, from, to))
        return;
    if (table) {
        parts.lost.insert("a header or footer holding a table");
        return;
    }
    target->copyText(source);
    if (objects && !copyAnchoredObjects(from, to, parts))
        parts.lost.insert("the shapes of a header or footer");
}

// A new, empty page style under `name`; none where the name is taken.
Reference<css::beans::XPropertySet> newPageStyle(const Reference<css::frame::XModel>& into,
                                                 const rtl::OUString& name)
{
    Reference<css::container::XNameContainer> pages(styleFamily(into, "PageStyles"),
                                                    UNO_QUERY_THROW);
    if (pages->hasByName(name))
        return {};
    Reference<css::beans::XPropertySet> style(
        Reference<css::lang::XMultiServiceFactory>(into, UNO_QUERY_THROW)
            ->createInstance("com.sun.star.style.PageStyle"),
        UNO_QUERY_THROW);
    pages->insertByName(name, Any(style));
    return style;
}

// An empty page style named for the paste to find its counterpart by.
void namePageStyle(const Reference<css::frame::XModel>& into, const rtl::OUString& name,
                   const rtl::OUString& follow)
{
    if (const Reference<css::beans::XPropertySet> style = newPageStyle(into, name); style.is())
        style->setPropertyValue("FollowStyle", Any(follow));
}

// A copy of a page style under another name, in the same or another
// document. Header and footer settings come first, since the office
// ignores their measures while they are off. Their contents come along
// with `pageParts`; `partSettings` alone keeps their place and size.
void copyPageStyle(const Reference<css::beans::XPropertySet>& source,
                   const Reference<css::frame::XModel>& into, const rtl::OUString& name,
                   const rtl::OUString& follow, PagePartCopy* pageParts, bool partSettings = false)
{
    const bool withPageParts = pageParts != nullptr || partSettings;
    const Reference<css::beans::XPropertySet> copy = newPageStyle(into, name);
    if (!copy.is())
        return;

    const Sequence<css::beans::Property> properties = source->getPropertySetInfo()->getProperties();
    Sequence<rtl::OUString> names(properties.getLength());
    for (sal_Int32 i = 0; i < properties.getLength(); ++i)
        names.getArray()[i] = properties[i].Name;
    Sequence<Any> values;
    if (Reference<css::beans::XMultiPropertySet> multi(source, UNO_QUERY); multi.is())
        values = multi->getPropertyValues(names);
    if (values.getLength() != names.getLength())
        return;
    std::map<rtl::OUString, Any> byName;
    for (sal_Int32 i = 0; i < names.getLength(); ++i)
        byName[names[i]] = values[i];

    const auto isPagePart = [](const rtl::OUString& property) {
        return property.startsWith("Header") || property.startsWith("Footer") ||
               property == "FirstIsShared";
    };
    // Empty parts need not tell their sides apart, and setting a sharing
    // on such a copy left the office's memory broken once the documents
    // were closed (7.4).
    const auto isSharing = [&](const rtl::OUString& property) {
        return !pageParts && property.endsWith("IsShared");
    };
    // Parts switched on first, so that their own settings take.
    std::vector<rtl::OUString> toSet;
    std::vector<Any> toValues;
    if (withPageParts) {
        for (const char* first :
             {"HeaderIsOn", "FooterIsOn", "HeaderIsShared", "FooterIsShared", "FirstIsShared"}) {
            if (byName.count(ascii(first)) && !isSharing(ascii(first))) {
                toSet.push_back(ascii(first));
                toValues.push_back(byName[ascii(first)]);
            }
        }
    }
    for (const auto& property : properties) {
        if ((property.Attributes & css::beans::PropertyAttribute::READONLY) != 0 ||
            property.Name == "FollowStyle" || property.Name == "DisplayName" ||
            property.Name.startsWith("HeaderText") || property.Name.startsWith("FooterText") ||
            (!withPageParts && isPagePart(property.Name)) || isSharing(property.Name))
            continue;
        toSet.push_back(property.Name);
        toValues.push_back(byName[property.Name]);
    }
    setAllPossible(copy, toSet, toValues);
    copy->setPropertyValue("FollowStyle", Any(follow));
    if (!pageParts)
        return;
    // Left and first pages show the right pages' header where they share it.
    const auto shared = [&](const char* name) {
        bool value = true;
        byName[ascii(name)] >>= value;
        return value;
    };
    for (const char* part : kPageParts) {
        const std::string_view partName = part;
        if (!source->getPropertySetInfo()->hasPropertyByName(ascii(part)) ||
            (partName.ends_with("Left") &&
             shared(partName.starts_with("Header") ? "HeaderIsShared" : "FooterIsShared")) ||
            (partName.ends_with("First") && shared("FirstIsShared")))
            continue;
        Reference<css::text::XText> from;
        Reference<css::text::XText> to;
        source->getPropertyValue(ascii(part)) >>= from;
        copy->getPropertyValue(ascii(part)) >>= to;
        // A style's first page shows the right page's part where it shares it.
        const PageSide side = partName.ends_with("Left") ? PageSide::Left
                              : partName.ends_with("First") || shared("FirstIsShared")
                                  ? PageSide::First
                                  : PageSide::Right;
        if (from.is() && to.is())
            copyPagePart(from, to, name, side, *pageParts);
    }
}

// The page style a pasted paragraph names `name`. Where the merged document
// is known it is made whole there, and the paste takes it from there: the
// hidden copy's needs only the name, since each setting would lay the copy
// out again (7-30 ms a document). Otherwise the paste brings the copy's.
void pageStyleForPaste(const Reference<css::beans::XPropertySet>& style,
                       const Reference<css::frame::XModel>& source,
                       const Reference<css::frame::XModel>& merged, const rtl::OUString& name,
                       const rtl::OUString& follow, PagePartCopy* pageParts,
                       bool partSettings = false)
{
    if (merged.is()) {
        namePageStyle(source, name, follow);
        copyPageStyle(style, merged, name, follow, pageParts, partSettings);
    } else {
        copyPageStyle(style, source, name, follow, nullptr, partSettings);
    }
}

// The office's text copy into another document looks the source's node
// numbers up among the merged document's nodes (7.4): a header standing
// further in its document than the merged document has nodes brings the
// office down. While the headers are copied the merged document's body
// ends in enough empty paragraphs, which go after.
class NodeRoom {
public:
    NodeRoom(const Reference<css::frame::XModel>& merged, sal_Int32 paragraphs)
        : m_text(bodyOf(merged)), m_paragraphs(paragraphs)
    {
        const Reference<css::text::XTextRange> end = m_text->getEnd();
        for (sal_Int32 i = 0; i < paragraphs; ++i)
            m_text->insertControlCharacter(end, css::text::ControlCharacter::PARAGRAPH_BREAK,
                                           false);
    }
    ~NodeRoom()
    {
        try {
            Reference<css::text::XParagraphCursor> room(
                m_text->createTextCursorByRange(m_text->getEnd()), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < m_paragraphs; ++i)
                room->gotoPreviousParagraph(true);
            room->gotoEndOfParagraph(true);
            room->setString(rtl::OUString());
        } catch (...) {
            // The merged document keeps empty paragraphs at its end.
        }
    }
    NodeRoom(const NodeRoom&) = delete;
    NodeRoom& operator=(const NodeRoom&) = delete;

private:
    Reference<css::text::XText> m_text;
    sal_Int32 m_paragraphs;
};

// Enough that the merged document's nodes outnumber those before a header
// in the source: its notes', headers' and frames', each a few.
sal_Int32 roomForHeaders(const Reference<css::frame::XModel>& source)
{
    sal_Int32 room = 64;
    if (Reference<css::text::XFootnotesSupplier> notes(source, UNO_QUERY); notes.is())
        room += 4 * notes->getFootnotes()->getCount();
    if (Reference<css::text::XEndnotesSupplier> notes(source, UNO_QUERY); notes.is())
        room += 4 * notes->getEndnotes()->getCount();
    room += 12 * styleFamily(source, "PageStyles")->getElementNames().getLength();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (Reference<css::drawing::XDrawPageSupplier> shapes(source, UNO_QUERY); shapes.is())
        room += 4 * Reference<css::container::XIndexAccess>(shapes->getDrawPage(), UNO_QUERY_THROW)
                        ->getCount();
#pragma GCC diagnostic pop
    return room;
}

// Each document's pages keep their own layout: every page style it uses
// gets a copy under a name of its own in the hidden copy (without headers
// and footers, which the office's clipboard cannot carry) and, whole, in
// the merged document, whose copy the paste then uses.
void carryPageLayout(const Reference<css::frame::XModel>& source,
                     const Reference<css::frame::XModel>& merged, const rtl::OUString& tag,
                     const Reference<css::beans::XPropertySet>& firstElement,
                     ParagraphPinner& pinner, const rtl::OUString& endnotePage,
                     PrepareResult& result)
{
    Reference<css::container::XNameAccess> pages = styleFamily(source, "PageStyles");
    Reference<css::beans::XPropertySet> atStart(bodyOf(source)->createTextCursor(),
                                                UNO_QUERY_THROW);
    rtl::OUString firstStyle = valueOf<rtl::OUString>(atStart, "PageStyleName");
    if (firstStyle.isEmpty())
        firstStyle = "Standard";
    std::set<rtl::OUString> names{firstStyle};
    for (const auto& [element, name] : pinner.pageStarts())
        names.insert(name);
    if (!endnotePage.isEmpty())
        names.insert(endnotePage);
    const std::set<rtl::OUString> used = pageStylesInUse(pages, names);
    if (!merged.is())
        reportPageParts(source, used, result);
    PagePartCopy parts;
    parts.source = source;
    parts.merged = merged;
    if (merged.is())
        parts.withObjects = textsWithObjects(source);
    // Headers and footers travel with their page styles: their paragraphs
    // are shaped as the body's, so they keep their look in the merged
    // document too. A part shared by both sides is one text.
    std::set<Reference<css::uno::XInterface>> shaped;
    for (const auto& name : used) {
        if (!merged.is())
            break;
        Reference<css::beans::XPropertySet> style(pages->getByName(name), UNO_QUERY_THROW);
        for (const auto& text : pagePartTexts(style)) {
            if (shaped.insert(Reference<css::uno::XInterface>(text, UNO_QUERY)).second)
                pinner.pin(Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW),
                           ParagraphPinner::TextKind::PagePart);
        }
    }
    // Only where a header or footer goes across: 5 ms a document.
    std::optional<NodeRoom> room;
    parts.beforeCopy = [&] {
        if (!room)
            room.emplace(merged, roomForHeaders(source));
    };
    for (const auto& name : used) {
        Reference<css::beans::XPropertySet> style(pages->getByName(name), UNO_QUERY_THROW);
        rtl::OUString follow = valueOf<rtl::OUString>(style, "FollowStyle");
        follow = taggedName(follow.isEmpty() || !used.count(follow) ? name : follow, tag);
        pageStyleForPaste(style, source, merged, taggedName(name, tag), follow, &parts);
    }
    for (const auto& what : parts.lost)
        result.lost.push_back(what);
    for (const auto& [element, name] : pinner.pageStarts()) {
        if (element != firstElement)
            element->setPropertyValue("PageDescName", Any(taggedName(name, tag)));
    }
    if (!firstElement.is())
        return;
    std::optional<sal_Int16> offset;
    try {
        if (sal_Int16 value = 0; firstElement->getPropertyValue("PageNumberOffset") >>= value)
            offset = value;
    } catch (const css::beans::UnknownPropertyException&) {
    }
    firstElement->setPropertyValue("PageDescName", Any(taggedName(firstStyle, tag)));
    // A numbering the source restarts restarts here too.
    if (offset)
        firstElement->setPropertyValue("PageNumberOffset", Any(*offset));
}

// Word's files may define even-page or first-page headers a section does
// not show. The office keeps them aside with the page style, and a paste
// copies them into the other document still belonging to this one: once
// this one is closed, the merged document brings the office down (7.4).
// So what is pasted names fresh copies of the document's own page styles,
// made property by property (in the merged document where it is known,
// the paste then takes them from there), their headers and footers in
// place but empty
// (a paste without the document's own page layout does not carry them:
// they are reported as lost).
void pasteFreshPageStyles(const Reference<css::frame::XModel>& source,
                          const Reference<css::frame::XModel>& merged, const rtl::OUString& tag,
                          const ParagraphPinner& pinner)
{
    if (pinner.pageStarts().empty())
        return;
    Reference<css::container::XNameAccess> pages = styleFamily(source, "PageStyles");
    std::set<rtl::OUString> names;
    for (const auto& [element, name] : pinner.pageStarts())
        names.insert(name);
    // The office's own page styles are in every document: a paste finds
    // them there and copies nothing.
    std::set<rtl::OUString> own;
    for (const auto& name : pageStylesInUse(pages, names)) {
        Reference<css::style::XStyle> style(pages->getByName(name), UNO_QUERY);
        if (style.is() && style->isUserDefined())
            own.insert(name);
    }
    for (const auto& name : own) {
        Reference<css::beans::XPropertySet> style(pages->getByName(name), UNO_QUERY_THROW);
        rtl::OUString follow = valueOf<rtl::OUString>(style, "FollowStyle");
        if (follow.isEmpty())
            follow = name;
        follow = own.count(follow) ? taggedName(follow, tag) : follow;
        pageStyleForPaste(style, source, merged, taggedName(name, tag), follow, nullptr, true);
    }
    for (const auto& [element, name] : pinner.pageStarts()) {
        if (own.count(name))
            element->setPropertyValue("PageDescName", Any(taggedName(name, tag)));
    }
}

bool inHeaderOrFooter(const Reference<css::beans::XPropertySet>& object)
{
    const Reference<css::text::XTextContent> content(object, UNO_QUERY);
    const Reference<css::text::XTextRange> anchor = content.is() ? content->getAnchor() : nullptr;
    const Reference<css::lang::XServiceInfo> text(anchor.is() ? anchor->getText() : nullptr,
                                                  UNO_QUERY);
    return text.is() && text->getImplementationName() == "SwXHeadFootText";
}

// Where the body's first character stands against its page, once laid out.
css::awt::Point bodyStartOnPage(const Reference<css::frame::XModel>& model)
{
    const Reference<css::text::XTextCursor> start = bodyOf(model)->createTextCursor();
    start->gotoStart(false);
    const Reference<css::beans::XPropertySet> page(
        styleFamily(model, "PageStyles")
            ->getByName(valueOf<rtl::OUString>(
                Reference<css::beans::XPropertySet>(start, UNO_QUERY_THROW), "PageStyleName")),
        UNO_QUERY_THROW);
    // The view cursor tells its place against the page's margins.
    const Reference<css::text::XTextViewCursor> cursor =
        Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(),
                                                      UNO_QUERY_THROW)
            ->getViewCursor();
    cursor->gotoRange(start->getStart(), false);
    const css::awt::Point at = cursor->getPosition();
    constexpr sal_Int32 kInsideTheLine = 50; // 0.5 mm
    return {valueOf<sal_Int32>(page, "LeftMargin") + at.X + kInsideTheLine,
            valueOf<sal_Int32>(page, "TopMargin") + at.Y + kInsideTheLine};
}

// A copy leaves out what is anchored to a page: anchored to the paragraph
// that starts the document instead, and placed against the page as before,
// what stood on the first page arrives where it was. The office anchors an
// object to the paragraph nearest its place on the laid-out page, which may
// be a header's: each stands on the body's first character for that moment.
void anchorPageObjectsToText(const Reference<css::frame::XModel>& model, PrepareResult& result)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Reference<css::container::XIndexAccess> shapes(
        Reference<css::drawing::XDrawPageSupplier>(model, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    std::vector<Reference<css::beans::XPropertySet>> onPages;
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
        onPages.push_back(shape);
    }
    if (onPages.empty())
        return;

    // Laid out here and now: an action run from the office's event loop
    // leaves the office no idle time to do it meanwhile.
    const Reference<css::frame::XController> view = model->getCurrentController();
    layOutWhole(view);
    const css::awt::Point start = bodyStartOnPage(model);
    static constexpr const char* kPlace[] = {"HoriOrient",         "HoriOrientRelation",
                                             "HoriOrientPosition", "VertOrient",
                                             "VertOrientRelation", "VertOrientPosition"};
    const auto standOnBodyStart = [&](const Reference<css::beans::XPropertySet>& shape) {
        const std::vector<Any> atStart = {Any(css::text::HoriOrientation::NONE),
                                          Any(css::text::RelOrientation::PAGE_FRAME),
                                          Any(start.X),
                                          Any(css::text::VertOrientation::NONE),
                                          Any(css::text::RelOrientation::PAGE_FRAME),
                                          Any(start.Y)};
        shape->setPropertyValue("AnchorPageNo", Any(sal_Int16(1)));
        for (std::size_t i = 0; i < atStart.size(); ++i)
            shape->setPropertyValue(rtl::OUString::createFromAscii(kPlace[i]), atStart[i]);
    };
    std::vector<std::vector<Any>> places;
    for (const auto& shape : onPages) {
        std::vector<Any> place;
        for (const char* name : kPlace)
            place.push_back(shape->getPropertyValue(rtl::OUString::createFromAscii(name)));
        places.push_back(std::move(place));
        standOnBodyStart(shape);
    }
    // Where the office anchors it in a header all the same, it goes back to
    // the page for another try.
    constexpr int kTries = 6;
    int inHeaders = 0;
    for (std::size_t at = 0; at < onPages.size(); ++at) {
        const Reference<css::beans::XPropertySet>& shape = onPages[at];
        for (int attempt = 1;; ++attempt) {
            layOutWhole(view);
            shape->setPropertyValue("AnchorType",
                                    Any(css::text::TextContentAnchorType_AT_PARAGRAPH));
            if (!inHeaderOrFooter(shape) || attempt == kTries)
                break;
            shape->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AT_PAGE));
            standOnBodyStart(shape);
        }
        if (inHeaderOrFooter(shape))
            ++inHeaders;
        for (std::size_t i = 0; i < places[at].size(); ++i)
            shape->setPropertyValue(rtl::OUString::createFromAscii(kPlace[i]), places[at][i]);
    }
    if (inHeaders > 0)
        result.lost.push_back(rtl::OUString::number(inHeaders) +
                              " frame(s) or picture(s) anchored to a page, which the office "
                              "anchored in a header or footer");
    if (laterPages > 0)
        result.lost.push_back(rtl::OUString::number(laterPages) +
                              " frame(s) or picture(s) anchored to a page after the first, "
                              "now on the document's first page");
}

// Endnotes gather at the merged document's end: with its own page layout
// a document's endnotes go at its own end instead, on a page of their own
// as alone. Its body goes into a section that collects them at its end,
// after an empty paragraph, as low as the office allows, that starts the
// endnote page. A section cannot start inside a table or another section:
// an empty paragraph goes before one that opens the text, marked for
// removal after the paste. Returns the paragraph that starts the endnote
// page and the endnote page style's name; none when the document has no
// endnotes.
struct EndnotePage {
    Reference<css::beans::XPropertySet> opener;
    rtl::OUString pageStyle;
    // The text's first paragraph, found again where the paragraph break
    // closing the text went into it: the office then gives the object
    // that stood for the last paragraph to the new one after it.
    Reference<css::uno::XInterface> first;
};

Reference<css::text::XTextContent> enclosingBlock(const Reference<css::uno::XInterface>& element);

std::optional<EndnotePage> endnotesAtOwnEnd(const Reference<css::frame::XModel>& model,
                                            const rtl::OUString& tag,
                                            const Reference<css::uno::XInterface>& first,
                                            const Reference<css::uno::XInterface>& last)
{
    Reference<css::text::XEndnotesSupplier> endnotes(model, UNO_QUERY);
    if (!endnotes.is() || endnotes->getEndnotes()->getCount() == 0 || !first.is() || !last.is())
        return std::nullopt;
    EndnotePage page;
    Reference<css::beans::XPropertySet>(endnotes->getEndnoteSettings(), UNO_QUERY_THROW)
        ->getPropertyValue("PageStyleName") >>= page.pageStyle;
    if (page.pageStyle.isEmpty() || !styleFamily(model, "PageStyles")->hasByName(page.pageStyle))
        return std::nullopt;

    Reference<css::text::XText> text = bodyOf(model);
    Reference<css::lang::XMultiServiceFactory> factory(model, UNO_QUERY_THROW);
    const Reference<css::text::XTextContent> opening = enclosingBlock(first);
    const Reference<css::text::XTextContent> closing = enclosingBlock(last);
    Reference<css::text::XRelativeTextContentInsert> relative(text, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (opening.is()) {
        relative->insertTextContentBefore(
            Reference<css::text::XTextContent>(
                factory->createInstance("com.sun.star.text.Paragraph"), UNO_QUERY_THROW),
            opening);
        text->insertTextContent(
            text->getStart(),
            newBookmark(model, markName({MarkKind::AddedParagraph, utf8Of(tag), 2, {}})), false);
    }
    // A paragraph after what closes the text: the section ends in it, and
    // the endnote page starts there.
    if (closing.is())
        relative->insertTextContentAfter(
            Reference<css::text::XTextContent>(
                factory->createInstance("com.sun.star.text.Paragraph"), UNO_QUERY_THROW),
            closing);
#pragma GCC diagnostic pop
    Reference<css::text::XTextCursor> whole = text->createTextCursor();
    whole->gotoStart(false);
    whole->gotoEnd(true);
    Reference<css::beans::XPropertySet> section(
        factory->createInstance("com.sun.star.text.TextSection"), UNO_QUERY_THROW);
    section->setPropertyValue("EndnoteIsCollectAtTextEnd", Any(true));
    try {
        text->insertTextContent(Reference<css::text::XTextRange>(whole, UNO_QUERY_THROW),
                                Reference<css::text::XTextContent>(section, UNO_QUERY_THROW), true);
    } catch (const css::lang::DisposedException&) {
        throw;
    } catch (const css::uno::Exception&) {
        // The office would not make the section: the endnotes stay where
        // the office puts them, at the merged document's end.
        return std::nullopt;
    }
    // The section's last paragraph, so inside it; after a closing table or
    // section the one put there.
    if (!closing.is()) {
        page.opener = closeText(model);
        if (!opening.is())
            page.first.set(Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)
                               ->createEnumeration()
                               ->nextElement(),
                           UNO_QUERY);
    } else {
        Reference<css::container::XEnumerationAccess> end(
            text->createTextCursorByRange(text->getEnd()), UNO_QUERY_THROW);
        page.opener.set(end->createEnumeration()->nextElement(), UNO_QUERY_THROW);
    }
    for (const char* name : {"CharHeight", "CharHeightAsian", "CharHeightComplex"})
        setIfPossible(page.opener, ascii(name), Any(1.0f));
    for (const char* name : {"ParaTopMargin", "ParaBottomMargin"})
        setIfPossible(page.opener, ascii(name), Any(sal_Int32(0)));
    return page;
}

// Notes are numbered through the whole merged document: with its own page
// layout each document's notes keep the numbers they showed alone.
void keepNoteNumbers(const Reference<css::frame::XModel>& model)
{
    const auto fix = [](const Reference<css::container::XIndexAccess>& notes) {
        if (!notes.is())
            return;
        const sal_Int32 count = notes->getCount();
        for (sal_Int32 i = 0; i < count; ++i) {
            Reference<css::text::XFootnote> note(notes->getByIndex(i), UNO_QUERY);
            if (!note.is() || !note->getLabel().isEmpty())
                continue;
            const rtl::OUString shown = note->getAnchor()->getString();
            if (!shown.isEmpty())
                note->setLabel(shown);
        }
    };
    if (Reference<css::text::XFootnotesSupplier> footnotes(model, UNO_QUERY); footnotes.is())
        fix(footnotes->getFootnotes());
    if (Reference<css::text::XEndnotesSupplier> endnotes(model, UNO_QUERY); endnotes.is())
        fix(endnotes->getEndnotes());
}

// ---- the whole text -------------------------------------------------------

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

// An empty paragraph before what opens the text (marked, so the finishing
// step removes it again) and after what closes it, so that select-all takes
// in the whole document the way Word's range does, and the copy ends with a
// paragraph mark of its own.
void frameWholeText(const Reference<css::frame::XModel>& model, const rtl::OUString& tag,
                    const Reference<css::uno::XInterface>& first,
                    const Reference<css::uno::XInterface>& last)
{
    Reference<css::text::XText> text = bodyOf(model);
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
        if (auto block = enclosingBlock(first); block.is()) {
            relative->insertTextContentBefore(newParagraph(), block);
            text->insertTextContent(
                text->getStart(),
                newBookmark(model, markName({MarkKind::AddedParagraph, utf8Of(tag), 1, {}})),
                false);
        }
    }
    Reference<css::text::XTextContent> closing = last.is() ? enclosingBlock(last) : nullptr;
    if (closing.is())
        relative->insertTextContentAfter(newParagraph(), closing);
#pragma GCC diagnostic pop
    if (!closing.is())
        closeText(model);
}

// A text that ends in a table has no paragraph after it, where the office's
// cursors over the whole body start (7.4 crashes on such a body: a document
// that is one table). It gets one at once, as Word's own files have, and
// that paragraph ends the text from then on.
Reference<css::uno::XInterface> paragraphAfterTable(const Reference<css::frame::XModel>& model,
                                                    const Reference<css::uno::XInterface>& last)
{
    if (!Reference<css::text::XTextTable>(last, UNO_QUERY).is())
        return nullptr;
    const Reference<css::text::XTextContent> closing = enclosingBlock(last);
    if (!closing.is())
        return nullptr;
    const Reference<css::text::XTextContent> paragraph(
        Reference<css::lang::XMultiServiceFactory>(model, UNO_QUERY_THROW)
            ->createInstance("com.sun.star.text.Paragraph"),
        UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const Reference<css::text::XText> text = bodyOf(model);
    Reference<css::text::XRelativeTextContentInsert>(text, UNO_QUERY_THROW)
        ->insertTextContentAfter(paragraph, closing);
#pragma GCC diagnostic pop
    // The object inserted stands for nothing afterwards: the paragraph is
    // found again where the text now ends.
    Reference<css::container::XEnumerationAccess> end(text->createTextCursorByRange(text->getEnd()),
                                                      UNO_QUERY_THROW);
    return Reference<css::uno::XInterface>(end->createEnumeration()->nextElement(), UNO_QUERY);
}

// Where what marks a document's start goes: its first paragraph, or the
// first cell of a leading table (the paragraph before it is removed).
Reference<css::text::XTextRange> startOfElement(const Reference<css::uno::XInterface>& element)
{
    if (Reference<css::text::XTextTable> table(element, UNO_QUERY); table.is()) {
        const Sequence<rtl::OUString> cells = table->getCellNames();
        if (cells.hasElements()) {
            Reference<css::text::XText> cell(table->getCellByName(cells[0]), UNO_QUERY);
            if (cell.is())
                return cell->getStart();
        }
        return {};
    }
    Reference<css::text::XTextRange> range(element, UNO_QUERY);
    return range.is() ? range->getStart() : nullptr;
}

// ---- fields -------------------------------------------------------------

// Fields whose value is the document's own: the merged document would
// show its own file name, title, author, dates and counts instead.
constexpr const char* kDescribingFields[] = {
    "com.sun.star.text.textfield.FileName",
    "com.sun.star.text.textfield.PageCount",
    "com.sun.star.text.textfield.WordCount",
    "com.sun.star.text.textfield.CharacterCount",
    "com.sun.star.text.textfield.ParagraphCount",
    "com.sun.star.text.textfield.Author",
    "com.sun.star.text.textfield.docinfo.Title",
    "com.sun.star.text.textfield.docinfo.Subject",
    "com.sun.star.text.textfield.docinfo.Description",
    "com.sun.star.text.textfield.docinfo.Keywords",
    "com.sun.star.text.textfield.docinfo.CreateAuthor",
    "com.sun.star.text.textfield.docinfo.CreateDateTime",
    "com.sun.star.text.textfield.docinfo.ChangeAuthor",
    "com.sun.star.text.textfield.docinfo.ChangeDateTime",
    "com.sun.star.text.textfield.docinfo.PrintAuthor",
    "com.sun.star.text.textfield.docinfo.PrintDateTime",
    "com.sun.star.text.textfield.docinfo.Revision",
    "com.sun.star.text.textfield.docinfo.EditTime",
};

// A custom property exists in its own document only: in the merged one the
// field would show nothing, or another document's value.
constexpr const char kCustomPropertyField[] = "com.sun.star.text.textfield.docinfo.Custom";

// Fields become the text they show: custom-property fields always, the
// other describing fields when asked.
void freezeFields(const Reference<css::frame::XModel>& model, bool describing)
{
    Reference<css::text::XTextFieldsSupplier> supplier(model, UNO_QUERY);
    if (!supplier.is())
        return;
    std::vector<Reference<css::text::XTextField>> found;
    Reference<css::container::XEnumeration> each = supplier->getTextFields()->createEnumeration();
    while (each->hasMoreElements()) {
        Reference<css::text::XTextField> field(each->nextElement(), UNO_QUERY);
        Reference<css::lang::XServiceInfo> info(field, UNO_QUERY);
        if (!field.is() || !info.is())
            continue;
        bool freeze = info->supportsService(kCustomPropertyField);
        for (const char* service : kDescribingFields) {
            if (freeze || !describing)
                break;
            freeze = info->supportsService(ascii(service));
        }
        if (freeze)
            found.push_back(field);
    }
    for (const auto& field : found) {
        const rtl::OUString shown = field->getPresentation(false);
        Reference<css::text::XTextRange> anchor = field->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        Reference<css::text::XTextCursor> at = text->createTextCursorByRange(anchor->getStart());
        text->removeTextContent(Reference<css::text::XTextContent>(field, UNO_QUERY_THROW));
        text->insertString(Reference<css::text::XTextRange>(at, UNO_QUERY_THROW), shown, false);
    }
}

// The document's title, else its file name.
rtl::OUString entryText(const Reference<css::frame::XModel>& model, const rtl::OUString& fileName)
{
    Reference<css::document::XDocumentPropertiesSupplier> supplier(model, UNO_QUERY);
    if (supplier.is()) {
        const rtl::OUString title = supplier->getDocumentProperties()->getTitle().trim();
        if (!title.isEmpty())
            return title;
    }
    return fileName;
}

// ---- marks in the merged document -----------------------------------------

struct FoundMark {
    rtl::OUString name;
    Mark mark;
};

std::vector<FoundMark> marksOf(const Reference<css::container::XNameAccess>& bookmarks)
{
    std::vector<FoundMark> found;
    const Sequence<rtl::OUString> names = bookmarks->getElementNames();
    for (const auto& name : names) {
        if (!name.startsWith("Docuvane"))
            continue;
        if (auto mark = marks::parseMarkName(utf8Of(name)))
            found.push_back({name, std::move(*mark)});
    }
    std::sort(found.begin(), found.end(),
              [](const FoundMark& a, const FoundMark& b) { return a.name < b.name; });
    return found;
}

// An added paragraph that is still empty after the paste goes with its mark.
void removeAddedParagraph(const Reference<css::text::XTextContent>& bookmark)
{
    Reference<css::text::XTextRange> anchor = bookmark->getAnchor();
    Reference<css::text::XText> text = anchor->getText();
    text->removeTextContent(bookmark);
    Reference<css::container::XEnumerationAccess> range(
        text->createTextCursorByRange(anchor->getStart()), UNO_QUERY);
    if (!range.is())
        return;
    Reference<css::container::XEnumeration> paragraphs = range->createEnumeration();
    if (!paragraphs->hasMoreElements())
        return;
    Reference<css::text::XTextRange> paragraph(paragraphs->nextElement(), UNO_QUERY);
    if (!paragraph.is() || !paragraph->getString().isEmpty())
        return;
    // Between two tables it stays: without it the office joins them.
    Reference<css::text::XTextCursor> before = text->createTextCursorByRange(paragraph->getStart());
    Reference<css::beans::XPropertySet> at(before, UNO_QUERY);
    const bool atStart = !before->goLeft(1, false);
    if (!atStart && at.is() && at->getPropertyValue("TextTable").hasValue())
        return;
    try {
        Reference<css::lang::XComponent>(paragraph, UNO_QUERY_THROW)->dispose();
    } catch (const css::lang::DisposedException&) {
        throw;
    } catch (const css::uno::RuntimeException&) {
        // The office keeps a paragraph it cannot remove (the only one of
        // its text): it stays, empty.
        return;
    }
    // What now opens the text starts the first page. The office's layout
    // may keep the page the removed paragraph stood on, empty, before a
    // section with a page style of its own; setting that style again makes
    // it check the first pages anew.
    if (!atStart)
        return;
    Reference<css::beans::XPropertySet> start(text->createTextCursorByRange(text->getStart()),
                                              UNO_QUERY);
    rtl::OUString pageStyle;
    if (start.is() && (start->getPropertyValue("PageDescName") >>= pageStyle) &&
        !pageStyle.isEmpty())
        start->setPropertyValue("PageDescName", Any(pageStyle));
}

} // namespace

PrepareResult prepareCopy(const Reference<css::frame::XModel>& source,
                          const Reference<css::frame::XModel>& merged, const rtl::OUString& tag,
                          const JoinOptions& join)
{
    PrepareResult result;
    // While the view still lays out: the office anchors each by its place on the page.
    anchorPageObjectsToText(source, result);
    // No view update and no undo step for each of the many edits that follow.
    source->lockControllers();
    struct Unlock {
        const Reference<css::frame::XModel>& model;
        ~Unlock()
        {
            try {
                model->unlockControllers();
            } catch (...) {
            }
        }
    } unlock{source};
    if (Reference<css::document::XUndoManagerSupplier> undo(source, UNO_QUERY); undo.is())
        undo->getUndoManager()->lock();
    // Nothing done to the copy may itself become a tracked change.
    Reference<css::beans::XPropertySet>(source, UNO_QUERY_THROW)
        ->setPropertyValue("RecordChanges", Any(false));

    freezeFields(source, join.keepFieldValues);
    markTrackedChanges(source, tag, result);
    // The document's first paragraph starts a page of the merge: on a new
    // page, or at the very start of the merged document.
    const bool startsPage = join.between == Between::PageLayout ||
                            (join.between == Between::PageBreak && !join.firstOfMerge) ||
                            (join.firstOfMerge && !join.contents);
    ParagraphPinner pinner(source, tag, merged, startsPage, join.mergedLeftToRight);
    auto [first, last] =
        pinner.pin(Reference<css::container::XEnumerationAccess>(bodyOf(source), UNO_QUERY_THROW),
                   ParagraphPinner::TextKind::Body);
    if (auto after = paragraphAfterTable(source, last); after.is())
        last = after;
    pinner.pinOtherTexts();
    Reference<css::beans::XPropertySet> firstElement(first, UNO_QUERY);

    if (join.between == Between::PageLayout) {
        keepNoteNumbers(source);
        const std::optional<EndnotePage> endnotePage = endnotesAtOwnEnd(source, tag, first, last);
        if (endnotePage && endnotePage->first.is()) {
            first = endnotePage->first;
            firstElement.set(first, UNO_QUERY);
        }
        carryPageLayout(source, merged, tag, firstElement, pinner,
                        endnotePage ? endnotePage->pageStyle : rtl::OUString(), result);
        if (endnotePage)
            endnotePage->opener->setPropertyValue("PageDescName",
                                                  Any(taggedName(endnotePage->pageStyle, tag)));
    } else {
        std::set<rtl::OUString> names{"Standard"};
        for (const auto& [element, name] : pinner.pageStarts())
            names.insert(name);
        Reference<css::beans::XPropertySet> atStart(bodyOf(source)->createTextCursor(),
                                                    UNO_QUERY_THROW);
        names.insert(valueOf<rtl::OUString>(atStart, "PageStyleName"));
        reportPageParts(source, pageStylesInUse(styleFamily(source, "PageStyles"), names), result);
        pasteFreshPageStyles(source, merged, tag, pinner);
        if (join.between == Between::PageBreak && !join.firstOfMerge && firstElement.is())
            firstElement->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
    }

    // What marks the document's start goes where its own content starts.
    if (const Reference<css::text::XTextRange> start = startOfElement(first); start.is()) {
        Reference<css::text::XText> text = start->getText();
        if (join.contents) {
            // An entry mark pasted from another document belongs to that
            // document's kind of index, which the merged one's does not
            // list: the entry travels in a bookmark's name.
            const Mark entry{MarkKind::ContentsEntry,
                             utf8Of(tag),
                             1,
                             {utf8Of(entryText(source, join.fileName))}};
            text->insertTextContent(start, newBookmark(source, markName(entry)), false);
        }
        if (join.bookmarks)
            text->insertTextContent(start, newBookmark(source, join.bookmarkName), false);
    }
    frameWholeText(source, tag, first, last);
    result.mergedLeftToRight = pinner.mergedLeftToRightAfter();
    return result;
}

Reference<css::datatransfer::XTransferable>
wholeTextTransferable(const Reference<css::uno::XComponentContext>& office,
                      const Reference<css::frame::XModel>& source)
{
    Reference<css::frame::XController> controller = source->getCurrentController();
    if (!controller.is())
        throw css::uno::RuntimeException("The document is no longer open");
    Reference<css::text::XTextViewCursorSupplier>(controller, UNO_QUERY_THROW)
        ->getViewCursor()
        ->gotoStart(false);
    css::frame::DispatchHelper::create(office)->executeDispatch(
        Reference<css::frame::XDispatchProvider>(controller->getFrame(), UNO_QUERY_THROW),
        ".uno:SelectAll", {}, 0, {});
    Reference<css::datatransfer::XTransferable> transferable =
        Reference<css::datatransfer::XTransferableSupplier>(controller, UNO_QUERY_THROW)
            ->getTransferable();
    if (!transferable.is())
        throw css::uno::RuntimeException("The document has nothing to copy");
    return transferable;
}

namespace {

bool hasPageAnchoredObjects(const Reference<css::frame::XModel>& model)
{
    Reference<css::drawing::XDrawPageSupplier> supplier(model, UNO_QUERY);
    if (!supplier.is())
        return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Reference<css::container::XIndexAccess> shapes(supplier->getDrawPage(), UNO_QUERY);
#pragma GCC diagnostic pop
    const sal_Int32 count = shapes.is() ? shapes->getCount() : 0;
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::beans::XPropertySet> shape(shapes->getByIndex(i), UNO_QUERY);
        css::text::TextContentAnchorType anchor = css::text::TextContentAnchorType_AT_PARAGRAPH;
        if (shape.is() && (shape->getPropertyValue("AnchorType") >>= anchor) &&
            anchor == css::text::TextContentAnchorType_AT_PAGE)
            return true;
    }
    return false;
}

} // namespace

void holdCopyLayout(const Reference<css::frame::XModel>& source)
{
    if (!hasPageAnchoredObjects(source))
        source->lockControllers();
}

namespace {

// The document that waits in `frame`: a load into the frame only takes it
// out of the frame, so it is closed once the next one is in.
Reference<css::lang::XComponent> documentIn(const Reference<css::frame::XFrame>& frame)
{
    const Reference<css::frame::XController> controller = frame->getController();
    return Reference<css::lang::XComponent>(
        controller.is() ? controller->getModel() : Reference<css::frame::XModel>(), UNO_QUERY);
}

MergeFileResult mergeLoaded(const Reference<css::uno::XComponentContext>& office,
                            const Reference<css::frame::XModel>& merged,
                            const Reference<css::lang::XComponent>& component,
                            bool refuseTextImport, const rtl::OUString& tag,
                            const JoinOptions& join)
{
    MergeFileResult result;
    Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
    Reference<css::frame::XModel> source(component, UNO_QUERY);
    if (!info.is() || !info->supportsService("com.sun.star.text.TextDocument") || !source.is()) {
        result.refused = "notText";
        return result;
    }
    if (refuseTextImport) {
        const Sequence<css::beans::PropertyValue> arguments = source->getArgs();
        for (const auto& argument : arguments) {
            rtl::OUString filter;
            if (argument.Name == "FilterName" && (argument.Value >>= filter) &&
                filter.startsWith("Text")) {
                result.refused = "textImport";
                return result;
            }
        }
    }
    holdCopyLayout(source);
    const PrepareResult prepared = prepareCopy(source, merged, tag, join);
    result.lost = prepared.lost;
    result.mergedLeftToRight = prepared.mergedLeftToRight;

    Reference<css::datatransfer::XTransferableSupplier>(merged->getCurrentController(),
                                                        UNO_QUERY_THROW)
        ->insertTransferable(wholeTextTransferable(office, source));
    if (!join.keepMarks)
        result.restored = finishPaste(merged);
    return result;
}

} // namespace

void letRest(const Reference<css::lang::XComponent>& document) noexcept
{
    try {
        if (Reference<css::frame::XModel> model(document, UNO_QUERY);
            model.is() && !model->hasControllersLocked())
            model->lockControllers();
        if (Reference<css::util::XModifiable> modifiable(document, UNO_QUERY); modifiable.is())
            modifiable->setModified(false);
    } catch (...) {
        // Gone or vetoed: the next load replaces it all the same.
    }
}

void closeDocument(const Reference<css::lang::XComponent>& document) noexcept
{
    try {
        if (Reference<css::util::XCloseable> closeable(document, UNO_QUERY); closeable.is())
            closeable->close(true);
        else
            document->dispose();
    } catch (...) {
    }
}

void closeFrame(const Reference<css::frame::XFrame>& frame) noexcept
{
    if (!frame.is())
        return;
    try {
        // Closing the frame alone could leave its document alive.
        const Reference<css::lang::XComponent> document = documentIn(frame);
        Reference<css::util::XCloseable>(frame, UNO_QUERY_THROW)->close(true);
        if (document.is())
            closeDocument(document);
    } catch (...) {
        // Gone with the office, or closed already.
    }
}

Reference<css::lang::XComponent>
loadSource(const Reference<css::uno::XComponentContext>& office, const rtl::OUString& url,
           const Sequence<css::beans::PropertyValue>& loadArguments,
           Reference<css::frame::XFrame>& sourceFrame)
{
    try {
        if (Reference<css::frame::XComponentLoader> frame(sourceFrame, UNO_QUERY); frame.is()) {
            Reference<css::lang::XComponent> previous;
            Reference<css::lang::XComponent> loaded;
            bool disposed = false;
            try {
                previous = documentIn(sourceFrame);
                loaded = frame->loadComponentFromURL(url, "_self", 0, loadArguments);
            } catch (const css::lang::DisposedException&) {
                disposed = true;
            } catch (const css::uno::RuntimeException&) {
                throw;
            } catch (const css::uno::Exception&) {
                // Told as "unreadable" below.
            }
            if (loaded.is() && loaded != previous) {
                closeDocument(previous);
                return loaded;
            }
            // A load that failed may leave the frame holding the document
            // before, taken back, or nothing: the frame goes with it (the
            // office crashed at the next load into it), and a new one comes.
            closeFrame(sourceFrame);
            closeDocument(previous);
            sourceFrame.clear();
            if (!disposed)
                return {};
        }
        Reference<css::frame::XComponentLoader> desktop(css::frame::Desktop::create(office),
                                                        UNO_QUERY_THROW);
        return desktop->loadComponentFromURL(url, "_blank", 0, loadArguments);
    } catch (const css::uno::RuntimeException&) {
        throw;
    } catch (const css::uno::Exception&) {
        // Told as "unreadable": the caller knows the question that was refused.
    }
    return {};
}

namespace {

void withoutLayoutManager(const Reference<css::frame::XFrame>& frame) noexcept
{
    try {
        if (Reference<css::beans::XPropertySet> properties(frame, UNO_QUERY); properties.is())
            properties->setPropertyValue("LayoutManager", Any());
    } catch (...) {
        // A frame that keeps it loads as before.
    }
}

Reference<css::frame::XFrame> frameOf(const Reference<css::lang::XComponent>& document)
{
    if (Reference<css::frame::XModel> loaded(document, UNO_QUERY); loaded.is()) {
        if (Reference<css::frame::XController> controller = loaded->getCurrentController();
            controller.is())
            return controller->getFrame();
    }
    return {};
}

} // namespace

Reference<css::frame::XFrame> frameToReuse(const Reference<css::lang::XComponent>& document,
                                           const Reference<css::frame::XFrame>& given)
{
    const Reference<css::frame::XFrame> frame = frameOf(document);
    if (frame.is() && frame != given)
        withoutLayoutManager(frame);
    return frame;
}

MergeFileResult mergeFile(const Reference<css::uno::XComponentContext>& office,
                          const Reference<css::frame::XModel>& merged, const rtl::OUString& url,
                          const Sequence<css::beans::PropertyValue>& loadArguments,
                          bool refuseTextImport, const rtl::OUString& tag, const JoinOptions& join,
                          Reference<css::frame::XFrame>& sourceFrame)
{
    const Reference<css::frame::XFrame> given = sourceFrame;
    const Reference<css::lang::XComponent> component =
        loadSource(office, url, loadArguments, sourceFrame);
    if (!component.is()) {
        MergeFileResult result;
        result.refused = "unreadable";
        return result;
    }
    const Reference<css::frame::XFrame> frame = frameToReuse(component, given);
    try {
        MergeFileResult result =
            mergeLoaded(office, merged, component, refuseTextImport, tag, join);
        if (frame.is()) {
            letRest(component);
            sourceFrame = frame;
        } else {
            closeDocument(component);
        }
        return result;
    } catch (...) {
        // A new frame the caller will not hear of goes with its document.
        if (!frame.is() || frame != given)
            closeDocument(component);
        else
            letRest(component);
        throw;
    }
}

void openShare(const Reference<css::frame::XModel>& merged, const rtl::OUString& tag)
{
    Reference<css::text::XText> text = bodyOf(merged);
    // The break first: a mark in the empty paragraph would move on with it.
    text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK,
                                 false);
    text->insertTextContent(
        text->getStart(),
        newBookmark(merged, markName({MarkKind::AddedParagraph, utf8Of(tag), 1, {}})), false);
    Reference<css::text::XTextViewCursorSupplier>(merged->getCurrentController(), UNO_QUERY_THROW)
        ->getViewCursor()
        ->gotoEnd(false);
}

void mergeShare(const Reference<css::frame::XModel>& merged, const rtl::OUString& url)
{
    // The office's own insert: no view and no layout of a document that may
    // be hundreds of pages long, and the page styles its documents brought
    // come with their headers and footers whole.
    Reference<css::text::XText> text = bodyOf(merged);
    Reference<css::document::XDocumentInsertable>(text->createTextCursorByRange(text->getEnd()),
                                                  UNO_QUERY_THROW)
        ->insertDocumentFromURL(url, {});
    finishPaste(merged);
}

int finishPaste(const Reference<css::frame::XModel>& merged)
{
    Reference<css::text::XBookmarksSupplier> supplier(merged, UNO_QUERY);
    if (!supplier.is())
        return 0;
    Reference<css::container::XNameAccess> bookmarks = supplier->getBookmarks();
    int restored = 0;
    for (const auto& [name, mark] : marksOf(bookmarks)) {
        Reference<css::text::XTextContent> bookmark(bookmarks->getByName(name), UNO_QUERY_THROW);
        if (mark.kind == MarkKind::Change) {
            remakeChange(bookmark, mark);
            ++restored;
        } else if (mark.kind == MarkKind::AddedParagraph) {
            removeAddedParagraph(bookmark);
        }
    }
    return restored;
}

void finishMerge(const Reference<css::frame::XModel>& merged)
{
    Reference<css::text::XText> text = bodyOf(merged);
    Reference<css::text::XParagraphCursor> end(text->createTextCursorByRange(text->getEnd()),
                                               UNO_QUERY_THROW);
    end->gotoStartOfParagraph(true);
    if (!end->getString().isEmpty())
        return;
    end->collapseToStart();
    Reference<css::beans::XPropertySet> at(end, UNO_QUERY_THROW);
    const Any sectionOfLast = at->getPropertyValue("TextSection");
    if (!end->goLeft(1, false))
        return;
    // After a table or at a section's end the paragraph is the document's own.
    if (at->getPropertyValue("TextTable").hasValue() ||
        at->getPropertyValue("TextSection") != sectionOfLast)
        return;
    end->gotoEnd(true);
    end->setString({});
}

void layOutHeld(const Reference<css::frame::XModel>& merged)
{
    layOutWhole(merged->getCurrentController());
}

void insertContentsIndex(const Reference<css::frame::XModel>& merged)
{
    Reference<css::text::XText> text = bodyOf(merged);
    Reference<css::beans::XPropertySet> index(
        Reference<css::lang::XMultiServiceFactory>(merged, UNO_QUERY_THROW)
            ->createInstance("com.sun.star.text.ContentIndex"),
        UNO_QUERY_THROW);
    index->setPropertyValue("CreateFromMarks", Any(true));
    index->setPropertyValue("CreateFromOutline", Any(false));
    text->insertTextContent(text->getStart(),
                            Reference<css::text::XTextContent>(index, UNO_QUERY_THROW), false);
    // The pastes go where the view's cursor stands: after the index.
    Reference<css::text::XTextViewCursorSupplier>(merged->getCurrentController(), UNO_QUERY_THROW)
        ->getViewCursor()
        ->gotoEnd(false);
}

void updateContentsIndexes(const Reference<css::frame::XModel>& merged)
{
    Reference<css::container::XNameAccess> bookmarks =
        Reference<css::text::XBookmarksSupplier>(merged, UNO_QUERY_THROW)->getBookmarks();
    Reference<css::lang::XMultiServiceFactory> factory(merged, UNO_QUERY_THROW);
    for (const auto& [name, mark] : marksOf(bookmarks)) {
        if (mark.kind != MarkKind::ContentsEntry)
            continue;
        Reference<css::text::XTextContent> bookmark(bookmarks->getByName(name), UNO_QUERY_THROW);
        Reference<css::text::XTextRange> anchor = bookmark->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        Reference<css::text::XTextCursor> at = text->createTextCursorByRange(anchor->getStart());
        text->removeTextContent(bookmark);
        Reference<css::beans::XPropertySet> entry(
            factory->createInstance("com.sun.star.text.ContentIndexMark"), UNO_QUERY_THROW);
        entry->setPropertyValue("AlternativeText", Any(ustringOf(mark.fields[0])));
        text->insertTextContent(Reference<css::text::XTextRange>(at, UNO_QUERY_THROW),
                                Reference<css::text::XTextContent>(entry, UNO_QUERY_THROW), false);
    }
    Reference<css::container::XIndexAccess> indexes =
        Reference<css::text::XDocumentIndexesSupplier>(merged, UNO_QUERY_THROW)
            ->getDocumentIndexes();
    for (sal_Int32 i = 0; i < indexes->getCount(); ++i) {
        Reference<css::text::XDocumentIndex> index(indexes->getByIndex(i), UNO_QUERY);
        Reference<css::lang::XServiceInfo> info(index, UNO_QUERY);
        // Still the call that builds an index's entries.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (index.is() && info.is() && info->supportsService("com.sun.star.text.ContentIndex"))
            index->update();
#pragma GCC diagnostic pop
    }
}

} // namespace dv::shaping
