// What the merge options add where one document joins the merged document.
// Everything is made in the hidden copy, so that the paste carries it: a
// page break or a page style of its own on the first paragraph, a bookmark
// at its start, and marks (bookmarks with the data in their names) for
// what the paste cannot carry itself: the header and footer text and the
// contents entry, which the merged document makes again from them.

#include "platform/uno/PasteFidelity.h"

#include <com/sun/star/beans/Property.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/PageNumberType.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XDocumentIndex.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XRefreshable.hpp>

#include <optional>
#include <vector>

namespace dv::uno {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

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

// Scans the service names in order and stops at the first one the field supports; a field that
// supports none of them keeps its live value.
bool describesDocument(const Reference<css::lang::XServiceInfo>& info)
{
    for (const char* service : kDescribingFields) {
        if (info->supportsService(rtl::OUString::createFromAscii(service)))
            return true;
    }
    return false;
}

// Each describing field, in the body or anywhere else, becomes the text it shows.
void keepFieldValues(const Reference<css::frame::XModel>& model)
{
    // A model that supplies no text fields has nothing to fix and is left as it is.
    Reference<css::text::XTextFieldsSupplier> supplier(model, UNO_QUERY);
    if (!supplier.is())
        return;
    Reference<css::container::XEnumerationAccess> fields = supplier->getTextFields();
    // The fields are collected first and replaced afterwards, so the removals below never change
    // the set the enumeration is still walking.
    std::vector<Reference<css::text::XTextField>> found;
    Reference<css::container::XEnumeration> each = fields->createEnumeration();
    while (each->hasMoreElements()) {
        // An element that is not a text field, or gives no service info, comes out as an empty
        // reference and is skipped by the checks below.
        Reference<css::text::XTextField> field(each->nextElement(), UNO_QUERY);
        Reference<css::lang::XServiceInfo> info(field, UNO_QUERY);
        if (field.is() && info.is() && describesDocument(info))
            found.push_back(field);
    }
    for (const auto& field : found) {
        // With false, getPresentation returns the value the field shows rather than its command,
        // so the copy keeps what the source document displayed.
        const rtl::OUString shown = field->getPresentation(false);
        Reference<css::text::XTextRange> anchor = field->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        // The field's own text is used, whether that is the body, a header, a frame or a cell. The
        // cursor is placed at the field's start before the field goes, so the string lands where
        // the field stood.
        Reference<css::text::XTextCursor> at = text->createTextCursorByRange(anchor->getStart());
        text->removeTextContent(Reference<css::text::XTextContent>(field, UNO_QUERY_THROW));
        text->insertString(Reference<css::text::XTextRange>(at, UNO_QUERY_THROW), shown, false);
    }
}

// The document's title, else its file name.
rtl::OUString entryText(const Reference<css::frame::XModel>& model, const std::string& fileName)
{
    // The title is trimmed, so a title made only of spaces counts as none and the file name is
    // used.
    Reference<css::document::XDocumentPropertiesSupplier> supplier(model, UNO_QUERY);
    if (supplier.is()) {
        const rtl::OUString title = supplier->getDocumentProperties()->getTitle().trim();
        if (!title.isEmpty())
            return title;
    }
    return fromUtf8(fileName);
}

// Contents entry bookmarks are named kEntryPrefix, then the document tag, then "_", then the entry
// text as hex. The prefix ends in '_', so the tag's end is found by searching for the next '_'.
constexpr const char* kEntryPrefix = "DocuvaneEntry_";
constexpr const char* kPagePrefix = kPagePartsMarkPrefix;

// Page numbers and page counts travel as marks in a header's or footer's
// text and become fields again, so "Page 3 of 9" stays true in the merge.
constexpr char kFieldMark = '\x01';
// A page number becomes kFieldMark followed by 'P', and a page count becomes kFieldMark followed
// by 'C'. For example, a header reading "Page 3 of 9" built from two fields travels as "Page ",
// mark, 'P', " of ", mark, 'C'.
constexpr char kPageNumberMark = 'P';
constexpr char kPageCountMark = 'C';

// The text of a page style's header or footer, empty when it is off.
std::string partText(const Reference<css::beans::XPropertySet>& style, const char* part)
{
    // part is "Header" or "Footer", and the property names are built from it: HeaderIsOn and
    // HeaderText, or FooterIsOn and FooterText.
    const rtl::OUString prefix = rtl::OUString::createFromAscii(part);
    bool on = false;
    // If the IsOn value is missing or not a boolean, on stays false and the part counts as off.
    style->getPropertyValue(prefix + "IsOn") >>= on;
    Reference<css::text::XText> text;
    if (on)
        style->getPropertyValue(prefix + "Text") >>= text;
    if (!text.is())
        return {};
    std::string content;
    Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    // Paragraphs are joined with '\n', with no separator before the first paragraph and none after
    // the last.
    bool firstParagraph = true;
    while (paragraphs->hasMoreElements()) {
        Reference<css::container::XEnumerationAccess> paragraph(paragraphs->nextElement(),
                                                                UNO_QUERY);
        if (!paragraph.is())
            continue;
        if (!firstParagraph)
            content += '\n';
        firstParagraph = false;
        Reference<css::container::XEnumeration> portions = paragraph->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
            if (!portion.is())
                continue;
            rtl::OUString type;
            portion->getPropertyValue("TextPortionType") >>= type;
            // Only page number and page count fields become marks. Every other portion, including
            // any other field, contributes its plain string.
            if (type == "TextField") {
                Reference<css::lang::XServiceInfo> field(portion->getPropertyValue("TextField"),
                                                         UNO_QUERY);
                if (field.is() &&
                    field->supportsService("com.sun.star.text.textfield.PageNumber")) {
                    content += {kFieldMark, kPageNumberMark};
                    continue;
                }
                if (field.is() && field->supportsService("com.sun.star.text.textfield.PageCount")) {
                    content += {kFieldMark, kPageCountMark};
                    continue;
                }
            }
            content +=
                toUtf8(Reference<css::text::XTextRange>(portion, UNO_QUERY_THROW)->getString());
        }
    }
    // Text made only of spaces, tabs and line breaks is returned as empty. restorePastedPageParts
    // then skips that part and does not switch it on.
    const bool blank = content.find_first_not_of(" \t\n") == std::string::npos;
    return blank ? std::string() : content;
}

// Writes a header's or footer's text back, its page numbers and counts as fields.
void writePartText(const Reference<css::frame::XModel>& merged,
                   const Reference<css::text::XText>& text, const std::string& content)
{
    // The old text is cleared first, and the cursor is made afterwards, so it stands in the
    // emptied text.
    text->setString({});
    Reference<css::text::XTextCursor> at = text->createTextCursor();
    std::string plain;
    // Plain characters are buffered, so each run between fields goes in with one insertString
    // call.
    const auto flush = [&] {
        if (!plain.empty())
            text->insertString(Reference<css::text::XTextRange>(at.get()), fromUtf8(plain), false);
        plain.clear();
    };
    Reference<css::lang::XMultiServiceFactory> factory(merged, UNO_QUERY_THROW);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // A mark at the very end has no kind after it and is kept as an ordinary character. Every
        // other mark consumes the character that follows it.
        if (content[i] != kFieldMark || i + 1 == content.size()) {
            plain += content[i];
            continue;
        }
        flush();
        // Any kind other than kPageNumberMark creates a page count field.
        const char kind = content[++i];
        Reference<css::beans::XPropertySet> field(
            factory->createInstance(rtl::OUString::createFromAscii(
                kind == kPageNumberMark ? "com.sun.star.text.TextField.PageNumber"
                                        : "com.sun.star.text.TextField.PageCount")),
            UNO_QUERY_THROW);
        if (kind == kPageNumberMark) {
            // The rebuilt page number shows the current page in Arabic numerals.
            field->setPropertyValue("NumberingType", Any(css::style::NumberingType::ARABIC));
            field->setPropertyValue("SubType", Any(css::text::PageNumberType_CURRENT));
        }
        text->insertTextContent(Reference<css::text::XTextRange>(at.get()),
                                Reference<css::text::XTextContent>(field, UNO_QUERY_THROW), false);
    }
    flush();
}

// Decodes the hex taken from a mark's name back into the bytes that were encoded, using
// bytesOfHex.
std::string textOfHex(const std::string& hex)
{
    std::string text;
    bytesOfHex(hex, text);
    return text;
}

// The entry bookmarks that arrived with the pastes become entry marks of
// the merged document's table of contents.
void markContentsEntries(const Reference<css::frame::XModel>& merged)
{
    // Runs in the merged document after the pastes, on every bookmark whose name starts with
    // kEntryPrefix.
    Reference<css::container::XNameAccess> bookmarks =
        Reference<css::text::XBookmarksSupplier>(merged, UNO_QUERY_THROW)->getBookmarks();
    Reference<css::lang::XMultiServiceFactory> factory(merged, UNO_QUERY_THROW);
    const Sequence<rtl::OUString> names = bookmarks->getElementNames();
    for (const auto& name : names) {
        const std::string utf8 = toUtf8(name);
        if (!utf8.starts_with(kEntryPrefix))
            continue;
        // The search starts after the prefix, so it finds the '_' that ends the document tag. For
        // a name such as kEntryPrefix + "<tag>_<hex>", the hex after that '_' is the entry text.
        const auto hexStart = utf8.find('_', std::string(kEntryPrefix).size());
        if (hexStart == std::string::npos)
            continue;
        Reference<css::text::XTextContent> bookmark(bookmarks->getByName(name), UNO_QUERY_THROW);
        Reference<css::text::XTextRange> anchor = bookmark->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        // The cursor is placed at the bookmark's start before the bookmark is removed, so the mark
        // takes its place.
        Reference<css::text::XTextCursor> at = text->createTextCursorByRange(anchor->getStart());
        text->removeTextContent(bookmark);
        Reference<css::beans::XPropertySet> mark(
            factory->createInstance("com.sun.star.text.ContentIndexMark"), UNO_QUERY_THROW);
        // The entry's text comes from this property, not from text the mark covers.
        mark->setPropertyValue("AlternativeText",
                               Any(fromUtf8(textOfHex(utf8.substr(hexStart + 1)))));
        text->insertTextContent(Reference<css::text::XTextRange>(at, UNO_QUERY_THROW),
                                Reference<css::text::XTextContent>(mark, UNO_QUERY_THROW), false);
    }
}

// A copy of the page style under a name of its own, so the merged
// document's style of the same name does not replace it.
rtl::OUString copyPageStyle(const Reference<css::frame::XModel>& model, const rtl::OUString& name,
                            const std::string& documentTag)
{
    // The copy is created in the same document as the source style, which is the hidden copy
    // before the paste.
    Reference<css::container::XNameContainer> pages(
        Reference<css::style::XStyleFamiliesSupplier>(model, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("PageStyles"),
        UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> source(pages->getByName(name), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> copy(
        Reference<css::lang::XMultiServiceFactory>(model, UNO_QUERY_THROW)
            ->createInstance("com.sun.star.style.PageStyle"),
        UNO_QUERY_THROW);
    // For example, "Standard" with document tag "3" becomes "Standard (3)", so each joined
    // document brings its own style.
    const rtl::OUString copyName = name + " (" + fromUtf8(documentTag) + ")";
    // The new style is inserted into the family first, and its properties are copied afterwards.
    pages->insertByName(copyName, Any(copy));

    // Headers and footers stay off here: the office cannot carry them
    // through the clipboard (it fails copying them into the merged
    // document), so their text travels beside the style and is put back
    // after the paste.
    const Sequence<css::beans::Property> properties = source->getPropertySetInfo()->getProperties();
    for (const auto& property : properties) {
        // Read-only properties cannot be set. FollowStyle is handled after the loop, and header
        // and footer properties are left at the new style's defaults.
        if ((property.Attributes & css::beans::PropertyAttribute::READONLY) != 0 ||
            property.Name == "FollowStyle" || property.Name.startsWith("Header") ||
            property.Name.startsWith("Footer"))
            continue;
        try {
            copy->setPropertyValue(property.Name, source->getPropertyValue(property.Name));
        } catch (const css::uno::Exception&) {
            // Not settable on a new style: it keeps its default.
        }
    }
    // A style that follows itself, or names no follower, is made to follow its copy, so later
    // pages keep the copied layout. Any other follower is kept by name.
    rtl::OUString follow;
    source->getPropertyValue("FollowStyle") >>= follow;
    copy->setPropertyValue("FollowStyle",
                           Any(follow == name || follow.isEmpty() ? copyName : follow));

    return copyName;
}

} // namespace

// The order matters. Field values are fixed first, while the fields still describe this document,
// and only then are the layout, the break and the bookmarks added in the hidden copy. With no
// option on, the copy is left untouched.
void markDocumentJoin(const Reference<css::frame::XModel>& model, const std::string& documentTag,
                      const DocumentJoin& join)
{
    const MergeOptions& options = join.options;
    if (!options.anyOn())
        return;
    if (options.keepFieldValues)
        keepFieldValues(model);

    Reference<css::text::XText> text =
        Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText();
    Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    // The copy starts with a paragraph: a leading table or section got one before it.
    Reference<css::beans::XPropertySet> first(paragraphs->nextElement(), UNO_QUERY_THROW);
    Reference<css::lang::XMultiServiceFactory> factory(model, UNO_QUERY_THROW);

    // The first paragraph's page style and page number offset are read before PageDescName is set.
    // The offset is then written back, so a numbering restart in the source also applies under the
    // copied style.
    if (options.between == MergeOptions::Between::PageLayout) {
        rtl::OUString pageStyle;
        first->getPropertyValue("PageStyleName") >>= pageStyle;
        // A paragraph that names no page style is treated as using "Standard".
        if (pageStyle.isEmpty())
            pageStyle = "Standard";
        std::optional<sal_Int16> offset;
        // When the offset holds no number, the extraction fails, offset stays empty and no restart
        // is written.
        if (sal_Int16 value = 0; first->getPropertyValue("PageNumberOffset") >>= value)
            offset = value;
        first->setPropertyValue("PageDescName", Any(copyPageStyle(model, pageStyle, documentTag)));
        // A numbering the source restarts restarts here too.
        if (offset)
            first->setPropertyValue("PageNumberOffset", Any(*offset));
        // The header and footer are read from the original style, because the copy was made with
        // them left off.
        Reference<css::beans::XPropertySet> style(
            Reference<css::container::XNameAccess>(
                Reference<css::style::XStyleFamiliesSupplier>(model, UNO_QUERY_THROW)
                    ->getStyleFamilies()
                    ->getByName("PageStyles"),
                UNO_QUERY_THROW)
                ->getByName(pageStyle),
            UNO_QUERY_THROW);
        Reference<css::text::XTextContent> parts(
            factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
        // The name carries kPagePrefix, the tag, then the header text and the footer text as hex,
        // separated by '_'. Hex keeps line breaks and field marks inside a bookmark name.
        // restorePastedPageParts splits the name at these underscores.
        Reference<css::container::XNamed>(parts, UNO_QUERY_THROW)
            ->setName(fromUtf8(kPagePrefix + documentTag + "_" +
                               hexOfBytes(partText(style, "Header")) + "_" +
                               hexOfBytes(partText(style, "Footer"))));
        text->insertTextContent(text->getStart(), parts, false);
    } else if (options.between == MergeOptions::Between::PageBreak && !join.firstOfMerge) {
        first->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
    }

    if (options.contents) {
        // An entry mark pasted from another document belongs to that
        // document's kind of index, which the merged one's does not list:
        // the entry travels in a bookmark's name and becomes a mark there.
        Reference<css::text::XTextContent> entry(
            factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(entry, UNO_QUERY_THROW)
            ->setName(fromUtf8(kEntryPrefix + documentTag + "_" +
                               hexOfBytes(toUtf8(entryText(model, join.fileName)))));
        text->insertTextContent(text->getStart(), entry, false);
    }
    // This bookmark carries join.bookmarkName exactly as given.
    if (options.bookmarks) {
        Reference<css::text::XTextContent> bookmark(
            factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(bookmark, UNO_QUERY_THROW)
            ->setName(fromUtf8(join.bookmarkName));
        text->insertTextContent(text->getStart(), bookmark, false);
    }
}

// Runs after the pastes. Each page parts bookmark names its document's header and footer text. The
// page style in force at the bookmark, which is the copied style, gets that text back, and the
// bookmark itself is removed.
void restorePastedPageParts(const Reference<css::frame::XModel>& merged)
{
    Reference<css::text::XBookmarksSupplier> supplier(merged, UNO_QUERY);
    if (!supplier.is())
        return;
    Reference<css::container::XNameAccess> bookmarks = supplier->getBookmarks();
    const Sequence<rtl::OUString> names = bookmarks->getElementNames();
    Reference<css::container::XNameAccess> pages;
    for (const auto& name : names) {
        const std::string utf8 = toUtf8(name);
        if (!utf8.starts_with(kPagePrefix))
            continue;
        // The header hex lies between the '_' that ends the tag and the next '_'. The footer hex
        // runs from that second '_' to the end. A name missing either underscore is skipped and
        // its bookmark stays.
        const auto header = utf8.find('_', std::string(kPagePrefix).size());
        const auto footer = header == std::string::npos ? header : utf8.find('_', header + 1);
        if (footer == std::string::npos)
            continue;
        Reference<css::text::XTextContent> bookmark(bookmarks->getByName(name), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> at(bookmark->getAnchor(), UNO_QUERY_THROW);
        rtl::OUString pageStyle;
        // The page style is read at the anchor before the bookmark is removed.
        at->getPropertyValue("PageStyleName") >>= pageStyle;
        bookmark->getAnchor()->getText()->removeTextContent(bookmark);
        // The page style family is fetched once, on the first matching bookmark.
        if (!pages.is())
            pages.set(Reference<css::style::XStyleFamiliesSupplier>(merged, UNO_QUERY_THROW)
                          ->getStyleFamilies()
                          ->getByName("PageStyles"),
                      UNO_QUERY_THROW);
        // When the anchor names no page style, or names one the merged document lacks, the
        // bookmark is still removed but nothing is restored.
        if (pageStyle.isEmpty() || !pages->hasByName(pageStyle))
            continue;
        Reference<css::beans::XPropertySet> style(pages->getByName(pageStyle), UNO_QUERY_THROW);
        // An empty text leaves that part of the style as it was, so only a part that had text is
        // switched on.
        const std::pair<const char*, std::string> parts[] = {
            {"Header", textOfHex(utf8.substr(header + 1, footer - header - 1))},
            {"Footer", textOfHex(utf8.substr(footer + 1))}};
        for (const auto& [part, content] : parts) {
            if (content.empty())
                continue;
            const rtl::OUString prefix = rtl::OUString::createFromAscii(part);
            // IsOn is set before the text is fetched, since a part that is off yields no text
            // object here.
            style->setPropertyValue(prefix + "IsOn", Any(true));
            Reference<css::text::XText> text;
            style->getPropertyValue(prefix + "Text") >>= text;
            if (text.is())
                writePartText(merged, text, content);
        }
    }
}

// Inserts at the start of the merged document a table of contents built from marks only, not from
// outline headings. The marks come from markContentsEntries.
void insertContentsIndex(const Reference<css::frame::XModel>& merged)
{
    Reference<css::text::XText> text =
        Reference<css::text::XTextDocument>(merged, UNO_QUERY_THROW)->getText();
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

// The bookmarks are turned into marks first, so the update below lists the entries of every joined
// document. Only the document's tables of contents are updated; other index kinds are left alone.
void updateContentsIndexes(const Reference<css::frame::XModel>& merged)
{
    markContentsEntries(merged);
    Reference<css::container::XIndexAccess> indexes =
        Reference<css::text::XDocumentIndexesSupplier>(merged, UNO_QUERY_THROW)
            ->getDocumentIndexes();
    for (sal_Int32 i = 0; i < indexes->getCount(); ++i) {
        // An index that does not query to these interfaces, or is not a table of contents, is
        // skipped.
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

} // namespace dv::uno
