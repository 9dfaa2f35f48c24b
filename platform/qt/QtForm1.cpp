/*
 * Builds the fixed-layout main window and passes its Qt events to a Form1Events handler. The
 * constructor registers the compiled-in images first. It then places the list, seven buttons and
 * the progress bar at twip positions, divided by 15 to get pixels. Each button's number picks both
 * its object name and the click handler it calls, and the form filters every button's events to
 * report pointer moves over buttons. Handlers run only once setEvents has supplied a target, and
 * each call goes through containHandlerFailure. QtProgressBar keeps the exact percentage and
 * caption beside the integer Qt bar it drives.
 */
#include "platform/qt/QtForm1.h"

#include "platform/qt/QtConvert.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

// The images are compiled into this static library; a library's resources
// must be registered by hand or the linker drops them.
static void initDocuvaneResources()
{
    // Must run before any ":/docuvane/..." path is loaded, which is why the form's constructor
    // calls it first.
    Q_INIT_RESOURCE(docuvane);
}

namespace dv {

namespace {

constexpr int kTwipsPerPixel = 15;

// Integer division truncates: twips(120, 120, 6840, 2535) gives the list's rectangle as 8, 8, 456,
// 169 in pixels.
QRect twips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

QFont arialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

class TallButton : public QPushButton {
public:
    TallButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

protected:
    // The style draws only the button frame, because the option's text and icon are cleared, so
    // the picture and caption can be stacked by hand. The icon is centred at the top of the
    // rectangle inset by 2, 6, 2 and 4 pixels. The caption wraps in the space starting 4 pixels
    // below the icon. A disabled button draws its icon in the disabled mode.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect area = rect().adjusted(2, 6, -2, -4);
        const QSize iconSize = this->iconSize();
        const QRect iconRect(area.center().x() - iconSize.width() / 2, area.top(), iconSize.width(),
                             iconSize.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QRect textRect = area.adjusted(0, iconSize.height() + 4, 0, 0);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
    }
};

// Shows its caption as given: a file name may hold "%p" or "%v".
class CaptionBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    QString caption;
    QString text() const override { return caption; }
};

} // namespace

// The Qt bar is a child of the parent widget, so Qt deletes it with that widget; this object only
// points at it. The caption starts from m_text's default.
QtProgressBar::QtProgressBar(QWidget* parent) : m_bar(new CaptionBar(parent))
{
    m_bar->setObjectName("ProgressBar1");
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    static_cast<CaptionBar*>(m_bar)->caption = toQ(m_text);
}

void QtProgressBar::setValue(double percent)
{
    if (!std::isfinite(percent) || percent < 0 || percent > 100)
        throw std::out_of_range("Invalid property value");
    m_value = percent;
    m_bar->setValue(static_cast<int>(std::lround(percent)));
}

// The explicit update repaints the bar, whose overridden text() now returns the new caption.
void QtProgressBar::setText(const std::string& text)
{
    m_text = text;
    static_cast<CaptionBar*>(m_bar)->caption = toQ(text);
    m_bar->update();
}

// 8040 by 4830 twips gives a fixed 536 by 322 pixel window. Mouse tracking lets moves over the
// bare window reach mouseMoveEvent with no button held.
QtForm1::QtForm1(QWidget* parent) : QWidget(parent)
{
    initDocuvaneResources();
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Form1"));
    setFont(arialBold(9));
    setFixedSize(8040 / kTwipsPerPixel, 4830 / kTwipsPerPixel);
    setMouseTracking(true);

    m_list = new QtListView(this);
    m_list->setGeometry(twips(120, 120, 6840, 2535));
    m_list->setFont(arialBold(9));
    m_list->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                      "Move | line to right and out of window to reveal full "
                                      "names."));

    // The numbers 1, 2, 4, 5, 6, 10 and 11 each pick a slot of m_buttons and a case of the click
    // switch in makeButton.
    auto* up = makeButton(5, "Move Up", 7065, 120, 855, 1200);
    up->setIcon(QIcon(QStringLiteral(":/docuvane/move-up.png")));
    auto* down = makeButton(6, "Move Down", 7065, 1440, 855, 1200);
    down->setIcon(QIcon(QStringLiteral(":/docuvane/move-down.png")));
    for (auto* b : {up, down})
        b->setIconSize(QSize(32, 32));
    makeButton(1, "Add Word File(s)", 120, 2760, 3840, 405);
    makeButton(4, "Add All Word File(s) In Folder", 4080, 2760, 3840, 405);
    makeButton(10, "Clear List", 120, 3270, 3840, 405);
    makeButton(11, "Load Sample/Example Files", 4080, 3270, 3840, 405);
    makeButton(2, "Start Importing To Writer", 120, 3780, 7800, 405);

    // Held by unique_ptr here, while the QProgressBar it wraps belongs to the form as a Qt child.
    m_progress = std::make_unique<QtProgressBar>(this);
    m_progress->widget().setGeometry(twips(120, 4290, 7800, 405));
}

QPushButton* QtForm1::makeButton(int number, const char* caption, int left, int top, int width,
                                 int height)
{
    // The two tall buttons show their picture above a wrapped caption.
    QPushButton* b = height > 405 ? new TallButton(QString::fromUtf8(caption), this)
                                  : new QPushButton(QString::fromUtf8(caption), this);
    // Number 5, for example, gives "PushButton5".
    b->setObjectName(QStringLiteral("PushButton%1").arg(number));
    b->setGeometry(twips(left, top, width, height));
    b->setFont(arialBold(11.25));
    b->setMouseTracking(true);
    // Lets eventFilter see this button's mouse moves, which the form reports as
    // PushButton_MouseMove.
    b->installEventFilter(this);
    m_buttons[number] = b;
    // m_events is read at click time, so buttons made before setEvents still reach the handler set
    // later; without one the click does nothing.
    connect(b, &QPushButton::clicked, this, [this, number] {
        if (!m_events)
            return;
        containHandlerFailure([&] {
            switch (number) {
            case 1: m_events->PushButton1_Click(); break;
            case 2: m_events->PushButton2_Click(); break;
            case 4: m_events->PushButton4_Click(); break;
            case 5: m_events->PushButton5_Click(); break;
            case 6: m_events->PushButton6_Click(); break;
            case 10: m_events->PushButton10_Click(); break;
            case 11: m_events->PushButton11_Click(); break;
            default: break;
            }
        });
    });
    return b;
}

// Returns the button made under that number by makeButton.
QPushButton& QtForm1::button(int number)
{
    return *m_buttons[number];
}

// The list takes the same handler, so one call wires both the form's and the list's events.
void QtForm1::setEvents(Form1Events* events)
{
    m_events = events;
    m_list->setEvents(events);
}

// The value is stored as given, even when it names no case. Only Hourglass and Custom change the
// cursor, and Custom falls back to the default cursor while no icon has loaded.
void QtForm1::setMousePointer(int value)
{
    m_pointer = value;
    switch (value) {
    case pointer::Hourglass: setCursor(Qt::WaitCursor); break;
    case pointer::Custom:
        if (m_hand)
            setCursor(*m_hand);
        else
            unsetCursor();
        break;
    default: unsetCursor(); break;
    }
}

// A failed load drops any earlier icon. Loading does not change the shown cursor; the icon takes
// effect on the next setMousePointer(pointer::Custom). For a 32-pixel-wide image the hotspot falls
// at (10, 0).
bool QtForm1::setMouseIcon(const std::string& path)
{
    QPixmap pixmap;
    if (!pixmap.load(toQ(path))) {
        m_hand.reset();
        return false;
    }
    // The finger tip of our hand image.
    m_hand = QCursor(pixmap, pixmap.width() / 3, 0);
    return true;
}

void QtForm1::setCaption(const std::string& caption)
{
    setWindowTitle(toQ(caption));
}

void QtForm1::setApplicationIcon()
{
    setWindowIcon(QIcon(QStringLiteral(":/docuvane/docuvane.png")));
}

// Returns false and leaves the look unchanged when the file cannot be opened, reading fails or the
// text is only whitespace. On success the form fills its own background with the application's
// button colour before the sheet is applied.
bool QtForm1::applySkin(const std::string& path)
{
    QFile file(toQ(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString sheet = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError || sheet.trimmed().isEmpty())
        return false;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(sheet);
    return true;
}

// Screen coordinates in pixels, not relative to the form.
std::pair<int, int> QtForm1::cursorScreenPos() const
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void QtForm1::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // Moves that a child ignored bubble up here; only the bare window counts.
    if (childAt(event->position().toPoint()) != nullptr)
        return;
    if (m_events)
        containHandlerFailure([&] { m_events->Form_MouseMove(); });
}

// The close always goes ahead: the event is accepted before Form_Unload runs, so the handler
// cannot keep the window open.
void QtForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_events)
        containHandlerFailure([&] { m_events->Form_Unload(); });
}

bool QtForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Only button moves are reported. The event is then handed to the base filter rather than
    // consumed here.
    if (event->type() == QEvent::MouseMove && m_events && qobject_cast<QPushButton*>(watched))
        containHandlerFailure([&] { m_events->PushButton_MouseMove(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace dv
