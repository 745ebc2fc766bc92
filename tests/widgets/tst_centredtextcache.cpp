/*
 * Holds CentredTextCache to QPainter::drawText with AlignCenter, pixel for pixel. Each title is
 * painted once by the painter and twice through one shared cache, in the plain and the bold
 * application font, and the images must be equal. The titles bring in line breaks, blanks at line
 * ends and empty lines at the start.
 */
#include "widgets/centredtextcache.h"

#include <QPainter>
#include <QtTest>

using widgets::CentredTextCache;

class CentredTextCacheTest : public QObject
{
    Q_OBJECT
private slots:
    // Titles look as the painter centres them, to the pixel, laid out and from the kept glyphs.
    void drawsWhatThePainterDraws()
    {
        const int line = QFontMetrics(QApplication::font()).height();
        // Some titles are taller than their rectangle: four lines in a height of 2 * line + 1
        // overflow it. Odd sizes such as 47 and 331 can bring half pixels into the centring, where
        // rounding has to agree with the painter's.
        const std::vector<std::pair<QString, QSize>> titles{
            {QStringLiteral("№"), {40, 2 * line}},
            {QStringLiteral("Код\nвида\nизме-\nрений"), {60, 6 * line + 3}},
            {QStringLiteral("Класс\nточнос-\nти"), {47, 3 * line}},
            {QStringLiteral("Датчик (первичный прибор)"), {331, line + 5}},
            {QStringLiteral("Наименование измеряемого параметра"), {90, 2 * line}},
            {QStringLiteral("один\nдва\nтри\nчетыре"), {70, 2 * line + 1}},
            {QStringLiteral("хвост \n пробелы "), {80, 3 * line}},
            {QStringLiteral("\n\nпосле пустых"), {90, 4 * line}},
        };
        CentredTextCache cache;
        QFont bold = QApplication::font();
        bold.setBold(true);
        for (const QFont& font : {QApplication::font(), bold}) {
            for (const auto& [text, size] : titles) {
                const QRect rect(QPoint(5, 4), size);
                QImage expected(size + QSize(10, 8), QImage::Format_ARGB32_Premultiplied);
                expected.fill(Qt::white);
                QImage drawn = expected;
                QPainter byPainter(&expected);
                byPainter.setFont(font);
                byPainter.drawText(rect, Qt::AlignCenter, text);
                byPainter.end();
                // Both passes start from a blank copy. Smoothed text painted over itself would
                // come out darker and fail the second comparison.
                for (int pass = 0; pass < 2; ++pass) {
                    QImage image = drawn;
                    QPainter painter(&image);
                    painter.setFont(font);
                    cache.draw(&painter, rect, text);
                    painter.end();
                    QVERIFY2(image == expected, qPrintable(text));
                }
            }
        }
    }
};

QTEST_MAIN(CentredTextCacheTest)
#include "tst_centredtextcache.moc"
