// The skin on a light and on a dark desktop palette: the list's items are
// rendered and the text's contrast against its background is measured.

#include "tests/widget/RealWindow.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace dv {
namespace {

// WCAG relative luminance: each sRGB channel in 0 to 1 is linearised and weighted, so white gives
// 1.0 and black 0.
double luminance(QColor colour)
{
    auto channel = [](double c) {
        // Below this threshold the sRGB curve is linear; above it, the power curve applies.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// WCAG's contrast ratio, 1 to 21.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to both terms keeps black from dividing by zero: white on black gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Rendered {
    QColor background;
    QColor text;
};

// In an item's rectangle the commonest colour is the background and the one
// farthest from it is the core of the glyphs.
Rendered renderItem(QTreeWidget& list, int row)
{
    QTreeWidgetItem* item = list.topLevelItem(row);
    const QRect rect = list.visualItemRect(item);
    // Grabs only the item's rectangle from the viewport, so neighbouring rows and the header are
    // left out.
    const QImage image = list.viewport()->grab(rect).toImage();
    // Counts exact pixel values; anti-aliased edge pixels spread over many rare colours.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    // Because the comparison is strict, a tie keeps the colour that comes first in map order,
    // which is the lowest QRgb value.
    for (const auto& [colour, count] : counts)
        if (count > most)
            most = count, background = colour;
    // If every pixel has the same colour, text stays equal to the background, and the contrast of
    // 1 fails the check.
    QRgb text = background;
    double farthest = 0;
    for (const auto& [colour, count] : counts) {
        // Distance is measured in luminance only, so the chosen text colour is the pixel darkest
        // or lightest relative to the background, not the one with the most different hue.
        const double distance = std::abs(luminance(QColor(colour)) - luminance(QColor(background)));
        if (distance > farthest)
            farthest = distance, text = colour;
    }
    return {QColor(background), QColor(text)};
}

// A typical dark desktop palette: dark bases with light text, so a skin that inherited it would
// render light text on a dark list.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xd0, 0xd0, 0xd0));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xa8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// A parameter of true installs the dark palette; false keeps the light palette the application
// already has.
class SkinContrastTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Saved so that TearDown restores it and later tests see the usual palette.
        m_saved = QApplication::palette();
        if (GetParam())
            QApplication::setPalette(darkPalette());
    }
    void TearDown() override { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

TEST_P(SkinContrastTest, ListItemsReadWell)
{
    fake::NoOffice office;
    fake::NoWord word;
    Program program{office, word};
    QtForm1& window = program.window();
    // applySkin reports whether the skin file was loaded, so a missing or unreadable file stops
    // the test here.
    ASSERT_TRUE(window.applySkin(std::string(DOCUVANE_SOURCE_DIR) + "/resources/skin/o.cjs"));
    window.show();
    auto& list = window.listView1();
    list.addColumn("");
    for (const char* name : {"/docs/Quarterly report.docx", "/docs/Minutes.doc"})
        list.add(name);
    // Lets layout and painting run before the items are grabbed.
    QApplication::processEvents();

    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const Rendered item = renderItem(list, row);
        // 4.5 is WCAG's minimum contrast for normal-size text.
        EXPECT_GE(contrast(item.text, item.background), 4.5)
            << "text " << item.text.name().toStdString() << " on "
            << item.background.name().toStdString();
        // The light look stays, whatever the desktop's palette.
        EXPECT_GT(luminance(item.background), 0.85) << item.background.name().toStdString();
    }
}

// Names the two cases Dark and Light instead of 1 and 0.
INSTANTIATE_TEST_SUITE_P(Palettes, SkinContrastTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace dv
