/*
 * Plays the start-up animation synchronously: play() places the window, captures the screen
 * beneath it, and has showFrame() blend that capture with the picture at rising percentages. The
 * result is kept in m_frame, which paintEvent() only copies to the window, so an expose between
 * steps costs no new rendering. Capture must follow the move, whose position it reads, and precede
 * show(), or the splash would photograph itself.
 */
#include "workstation/app/splash.h"

#include "workstation/app/transitions.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::app {

namespace {
constexpr QSize splashSize(419, 260);
}

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(QImage(u":/workstation/pictures/splash.png"_s)
                    .scaled(splashSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32))
{
    setObjectName(u"TSplashForm"_s);
    setAccessibleName(u"Заставка"_s);
    setFixedSize(splashSize);
    // Qt then skips erasing the window before a paint, which avoids flicker but obliges
    // paintEvent() to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_picture.isNull()) {
        // Without its picture the splash still plays, over a plain one.
        m_picture = QImage(splashSize, QImage::Format_RGB32);
        m_picture.fill(QColor(14, 42, 78));
    }
}

void SplashScreen::play()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), splashSize);
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    captureBackground();

    QPalette colours = palette();
    colours.setColor(QPalette::Window, m_background.pixelColor(0, 0));
    setPalette(colours);
    if (m_style == 0)
        m_style = randomTransitionStyle();

    // Rendered while still hidden, so the first paint already has a frame to draw.
    showFrame(0);
    show();
    repaint();
    // Ten steps of 50 ms and the 500 ms pause take about a second plus rendering. The step must
    // divide 100, or the last frame would stop short of the full picture.
    for (int percent = stepPercent; percent <= 100; percent += stepPercent) {
        waitHandlingEvents(stepDelayMs);
        showFrame(percent);
    }
    waitHandlingEvents(finalPauseMs);
}

void SplashScreen::captureBackground()
{
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QImage captured;
    if (screen) {
        // The grab counts from the screen's own corner: a window at x 2670 on a screen starting at
        // 1920 is grabbed from 750.
        const QPoint at = pos() - screen->geometry().topLeft();
        captured = screen->grabWindow(0, at.x(), at.y(), width(), height()).toImage();
    }
    if (!captured.isNull()) {
        // A high-density screen gives more pixels than the window has: bring them to its size.
        m_background = captured.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
        return;
    }
    // Where the screen cannot be read (no windowing system, a refused grab): a plain ground.
    m_background = QImage(size(), QImage::Format_RGB32);
    m_background.fill(palette().color(QPalette::Window));
}

void SplashScreen::showFrame(int percent)
{
    m_progress = percent;
    m_frame = renderTransition(m_background, m_picture, m_style, percent);
    repaint();
    // Sent after the synchronous repaint, so receivers find progress() already updated.
    emit frameShown(percent);
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frame.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(0, 0, m_frame);
}

void SplashScreen::waitHandlingEvents(int milliseconds)
{
    // An event loop of its own, so the wait sleeps between events instead of spinning.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace orvanta::app
