/*
 * Three status bar labels, each driven by its own timer. The marquee advances an offset and paints
 * its text itself, the clock rewrites its text every second, and the key pane polls the state of a
 * lock key. The last two also refresh once in the constructor, so they are right before the first
 * tick.
 */
#include "platform/widgets/controls/statuspanes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace widgets {

MarqueePane::MarqueePane(const QString& text, int delayMs, QWidget* parent) : QLabel(parent), m_text(text)
{
    setAccessibleName(text);
    // The text is never handed to QLabel, which therefore cannot size itself from it; the pane
    // asks for three times the text's width.
    setMinimumWidth(fontMetrics().horizontalAdvance(text) * 3);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_offset;
        update();
    });
    m_timer.start();
}

void MarqueePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int textWidth = fontMetrics().horizontalAdvance(m_text);
    // One pass covers the pane plus the text. With a width of 300 and a text of 100, offset 0
    // draws at 300, offset 399 at -99, and offset 400 starts again at 300. The lower bound of 1
    // keeps the remainder from dividing by zero.
    const int span = width() + textWidth;
    // Enters from the right edge and leaves at the left, then again.
    const int x = width() - (m_offset % std::max(span, 1));
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

ClockPane::ClockPane(const QString& format, const QLocale& locale, QWidget* parent)
    : QLabel(parent), m_format(format), m_locale(locale)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ClockPane::refresh);
    m_timer.start();
    refresh();
}

QString ClockPane::displayText(const QDateTime& moment, const QString& format, const QLocale& locale)
{
    // This one format is caught before QLocale would read it as a pattern, and it shows the date
    // without the time.
    if (format == u"dddddd"_s)
        return locale.toString(moment.date(), QLocale::LongFormat);
    return locale.toString(moment, format);
}

void ClockPane::refresh()
{
    setText(displayText(QDateTime::currentDateTime(), m_format, m_locale));
    setAccessibleName(text());
}

namespace {

QString keyName(KeyStatePane::Key key)
{
    switch (key) {
    case KeyStatePane::Key::CapsLock:
        return u"CAPS"_s;
    case KeyStatePane::Key::NumLock:
        return u"NUM"_s;
    case KeyStatePane::Key::ScrollLock:
        return u"SCRL"_s;
    }
    return {};
}

// The end of the LED's directory name, as in "input3::capslock"; the part before it differs
// between keyboards.
QString ledSuffix(KeyStatePane::Key key)
{
    switch (key) {
    case KeyStatePane::Key::CapsLock:
        return u"::capslock"_s;
    case KeyStatePane::Key::NumLock:
        return u"::numlock"_s;
    case KeyStatePane::Key::ScrollLock:
        return u"::scrolllock"_s;
    }
    return {};
}

} // namespace

KeyStatePane::KeyStatePane(Key key, QWidget* parent) : QLabel(keyName(key), parent), m_key(key)
{
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(fontMetrics().horizontalAdvance(text()) + 12);
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &KeyStatePane::refresh);
    m_timer.start();
    refresh();
}

bool KeyStatePane::lockState(Key key)
{
    // Qt offers no lock state; the keyboard's indicator LEDs tell it on Linux.
    const QDir leds(u"/sys/class/leds"_s);
    for (const QString& entry : leds.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!entry.endsWith(ledSuffix(key)))
            continue;
        // Several keyboards may each have such an LED; one that is lit is enough. A file that
        // cannot be opened or holds no number counts as off.
        QFile brightness(leds.filePath(entry + u"/brightness"_s));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

void KeyStatePane::refresh()
{
    m_locked = lockState(m_key);
    // Disabling the label is what greys the name; the accessible name says the state in words.
    setEnabled(m_locked);
    setAccessibleName(text() + (m_locked ? u" вкл."_s : u" выкл."_s));
}

} // namespace widgets
