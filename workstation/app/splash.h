#pragma once

#include <QImage>
#include <QWidget>

namespace orvanta::app {

// The start-up splash: borderless and on top, centred on the screen, it captures the desktop
// under it and brings the program's picture in over it with one transition style, in steps of
// ten percent. Made before the program's windows; the start-up destroys it before the event loop.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int stepPercent = 10;
    static constexpr int stepDelayMs = 50;
    static constexpr int finalPauseMs = 500;

    explicit SplashScreen(QWidget* parent = nullptr);

    // The style play() runs; 0 (the default) draws one at random when it plays.
    void setTransitionStyle(int style) { m_style = style; }
    int transitionStyle() const { return m_style; }
    int progress() const { return m_progress; }
    const QImage& background() const { return m_background; }
    const QImage& picture() const { return m_picture; }

    // Centres the window, captures the screen under it, shows it and runs the transition to
    // its end with events handled between the steps, then pauses. Returns when done.
    void play();

signals:
    void frameShown(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void captureBackground();
    void showFrame(int percent);
    static void waitHandlingEvents(int milliseconds);

    QImage m_picture;
    QImage m_background;
    QImage m_frame;
    int m_style = 0;
    int m_progress = 0;
};

} // namespace orvanta::app
