#include "workstation/app/splash.h"
#include "workstation/app/transitions.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

// A diagonal fill gives pixels that differ by position, so a misplaced part of a picture shows up
// in a comparison. Both test images share one format, which QImage equality also takes into
// account.
QImage gradient(QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.fillRect(image.rect(), fill);
    return image;
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    // Every style starts on the desktop, ends on the whole picture and shows something between.
    void everyStyleGoesFromBackgroundToPicture()
    {
        QCOMPARE(app::transitionStyleCount(), 150);
        const QImage background = gradient({419, 260}, Qt::darkRed, Qt::yellow);
        const QImage picture = gradient({419, 260}, Qt::darkBlue, Qt::cyan);
        QSet<QString> names;
        for (int style = 1; style <= 150; ++style) {
            const QString name = app::transitionStyleName(style);
            names.insert(name);
            // Both ends must match pixel for pixel; a nearly finished picture is not enough.
            QVERIFY2(app::renderTransition(background, picture, style, 0) == background, qPrintable(name));
            QVERIFY2(app::renderTransition(background, picture, style, 100) == picture, qPrintable(name));
            for (const int percent : {10, 50, 90}) {
                const QImage between = app::renderTransition(background, picture, style, percent);
                QVERIFY2(between != background && between != picture, qPrintable(u"%1 at %2"_s.arg(name).arg(percent)));
            }
        }
        // The set drops duplicates, so 150 entries mean that no two styles share a name.
        QCOMPARE(names.size(), 150);
        QVERIFY(!names.contains(QString()));
    }

    void randomStyleIsOneTo150()
    {
        QSet<int> drawn;
        // With even chances each style comes up about 133 times in 20000 draws, so one missing by
        // pure chance is practically impossible.
        for (int i = 0; i < 20000; ++i) {
            const int style = app::randomTransitionStyle();
            QVERIFY(style >= 1 && style <= 150);
            drawn.insert(style);
        }
        QCOMPARE(drawn.size(), 150);
    }

    void playsTenStepsThenPauses()
    {
        app::SplashScreen splash;
        QCOMPARE(splash.objectName(), u"TSplashForm"_s);
        QVERIFY(splash.windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        QCOMPARE(splash.size(), QSize(419, 260));
        QVERIFY(!splash.picture().isNull());
        splash.setTransitionStyle(37);

        QElapsedTimer clock;
        QList<int> steps;
        QList<qint64> times;
        connect(&splash, &app::SplashScreen::frameShown, this, [&](int percent) {
            steps << percent;
            times << clock.elapsed();
        });
        bool eventHandled = false;
        QTimer::singleShot(120, this, [&] { eventHandled = true; });
        clock.start();
        splash.play();
        const qint64 total = clock.elapsed();

        QCOMPARE(steps, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] >= app::SplashScreen::stepDelayMs - 1,
                     qPrintable(QString::number(times[i] - times[i - 1])));
        QVERIFY(total - times.last() >= app::SplashScreen::finalPauseMs - 1);
        QVERIFY(eventHandled);
        QVERIFY(splash.isVisible());
        QCOMPARE(splash.transitionStyle(), 37);
        QCOMPARE(splash.progress(), 100);

        // Centred on the screen over what it captured (a plain ground where nothing can be read).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(splash.pos(), QPoint((screen.width() - 419) / 2, (screen.height() - 260) / 2));
        QCOMPARE(splash.background().size(), QSize(419, 260));
        QCOMPARE(splash.palette().color(QPalette::Window), splash.background().pixelColor(0, 0));
        QCOMPARE(splash.grab().toImage().convertToFormat(QImage::Format_RGB32), splash.picture());
    }

    void styleDrawnWhenNoneIsPicked()
    {
        // No style is set here, so play() has to pick one within the valid range by itself.
        app::SplashScreen splash;
        splash.play();
        QVERIFY(splash.transitionStyle() >= 1 && splash.transitionStyle() <= 150);
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
