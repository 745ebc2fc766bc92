#pragma once

#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace widgets {

// A text scrolling through its pane, one step per delay.
class MarqueePane : public QLabel
{
    Q_OBJECT
public:
    MarqueePane(const QString& text, int delayMs, QWidget* parent = nullptr);
    QString marqueeText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_offset = 0;
    QTimer m_timer;
};

// The date and time in a format of QLocale, in the given locale's language whatever the
// system's; "dddddd" (the system's long date) is understood as the locale's long date format.
class ClockPane : public QLabel
{
    Q_OBJECT
public:
    ClockPane(const QString& format, const QLocale& locale, QWidget* parent = nullptr);
    static QString displayText(const QDateTime& moment, const QString& format, const QLocale& locale);

private:
    void refresh();
    QString m_format;
    QLocale m_locale;
    QTimer m_timer;
};

// Caps Lock, Num Lock or Scroll Lock: the key's name, greyed while the lock is off.
class KeyStatePane : public QLabel
{
    Q_OBJECT
public:
    enum class Key
    {
        CapsLock,
        NumLock,
        ScrollLock
    };
    KeyStatePane(Key key, QWidget* parent = nullptr);
    bool isLocked() const { return m_locked; }
    // The lock's state as the keyboard's indicator shows it; false where it cannot be read.
    static bool lockState(Key key);

private:
    void refresh();
    Key m_key;
    bool m_locked = false;
    QTimer m_timer;
};

} // namespace widgets
