#include "workstation/gui/about/aboutwindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

class TestAboutWindow : public QObject
{
    Q_OBJECT
    QList<QUrl> opened;

public slots:
    // Must stay a slot with this name and a single URL argument, because setUrlHandler finds it by
    // the string "openUrl".
    void openUrl(const QUrl& url) { opened << url; }

private slots:
    void windowAsTheUserSeesIt()
    {
        gui::AboutWindow window;
        QCOMPARE(window.objectName(), u"TFormAbout"_s);
        QCOMPARE(window.windowTitle(), u"Об авторе"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(420, 223));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        const auto* picture = window.findChild<QLabel*>(u"imgPicture"_s);
        QVERIFY(picture && !picture->pixmap().isNull());

        auto* exit = window.findChild<QPushButton*>(u"btnExit"_s);
        QCOMPARE(exit->text(), u"Выход"_s);
        exit->click();
        QVERIFY(!window.isVisible());
        // Kept for the program's life: it can be shown again.
        window.show();
        QVERIFY(window.isVisible());
    }

    void linksGoToTheDesktopHandlers()
    {
        QDesktopServices::setUrlHandler(u"mailto"_s, this, "openUrl");
        QDesktopServices::setUrlHandler(u"https"_s, this, "openUrl");
        gui::AboutWindow window;
        for (const auto* name : {"lblMail", "lblSite"}) {
            auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
            const QString text = label->text();
            // The 6 skips href=" itself, so the text up to the next quote is the bare target.
            const qsizetype start = text.indexOf(u"href=\""_s) + 6;
            emit label->linkActivated(text.mid(start, text.indexOf(u'"', start) - start));
        }
        // Removed before the comparisons, since a failing one leaves the function at once and
        // would skip this.
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].scheme(), u"mailto"_s);
        QCOMPARE(opened[1].scheme(), u"https"_s);
    }
};

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
