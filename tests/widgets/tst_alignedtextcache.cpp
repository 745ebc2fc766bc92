/*
 * Draws each text twice, once directly with QPainter and once through the cache, and demands
 * identical images. The painter's picture is the reference, so no stored images are needed and the
 * fonts of the machine do not matter. Two fonts, thirteen flag sets and fifteen texts give 390
 * cases, each drawn through one shared cache two times in a row.
 */
#include "platform/widgets/grid/private/alignedtextcache.h"

#include <QPainter>
#include <QtTest>

using widgets::AlignedTextCache;

class AlignedTextCacheTest : public QObject
{
    Q_OBJECT
private slots:
    // Texts look as the painter aligns them, to the pixel, laid out and from the kept glyphs, and
    // flags the cache leaves to the painter are drawn by it.
    void drawsWhatThePainterDraws()
    {
        // Heights are built from the line height, so a text has the same room in lines whatever
        // the default font is.
        const int line = QFontMetrics(QApplication::font()).height();
        // Some texts fit with room to spare and some do not: four lines in a height of two lines
        // and a pixel have to overflow exactly as the painter lets them. Tabs, ampersands, blank
        // lines, edge spaces and mixed writing directions are cases where layouts easily differ.
        const std::vector<std::pair<QString, QSize>> texts{
            {QStringLiteral("№"), {40, 2 * line}},
            {QStringLiteral("Код\nвида\nизме-\nрений"), {60, 6 * line + 3}},
            {QStringLiteral("Класс\nточнос-\nти"), {47, 3 * line}},
            {QStringLiteral("Датчик (первичный прибор)"), {331, line + 5}},
            {QStringLiteral("Наименование измеряемого параметра"), {90, 2 * line}},
            {QStringLiteral("один\nдва\nтри\nчетыре"), {70, 2 * line + 1}},
            {QStringLiteral("хвост \n пробелы "), {80, 3 * line}},
            {QStringLiteral("\n\nпосле пустых"), {90, 4 * line}},
            {QStringLiteral("49999"), {38, line + 6}},
            {QStringLiteral("с\tтабуляцией & знаком"), {150, line}},
            {QStringLiteral("с\tтабуляцией"), {150, line}},
            {QStringLiteral("&Сохранить"), {90, line + 4}},
            {QStringLiteral("12/48"), {60, line + 4}},
            {QStringLiteral("שלום 12 мир"), {120, line + 4}},
            {QStringLiteral("мир שלום 12"), {120, line + 4}},
        };
        const QList<int> flags{Qt::AlignCenter,
                               Qt::AlignLeft | Qt::AlignVCenter,
                               Qt::AlignRight | Qt::AlignVCenter,
                               Qt::AlignHCenter | Qt::AlignTop,
                               Qt::AlignLeft | Qt::AlignBottom,
                               Qt::AlignRight,
                               0,
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                               Qt::AlignCenter | Qt::TextShowMnemonic,
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs,
                               Qt::AlignRight | Qt::AlignVCenter | Qt::TextHideMnemonic | Qt::TextSingleLine,
                               Qt::AlignRight | Qt::AlignVCenter | Qt::TextForceLeftToRight,
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceRightToLeft};
        AlignedTextCache cache(8); // some texts are laid out again after being dropped
        QFont bold = QApplication::font();
        bold.setBold(true);
        for (const QFont& font : {QApplication::font(), bold}) {
            for (const int flag : flags) {
                for (const auto& [text, size] : texts) {
                    // The image is 10 wider and 8 higher than the rectangle, which leaves a margin
                    // of 5 at the sides and 4 above and below. Text that spills over the edge is
                    // therefore compared too.
                    const QRect rect(QPoint(5, 4), size);
                    QImage expected(size + QSize(10, 8), QImage::Format_ARGB32_Premultiplied);
                    expected.fill(Qt::white);
                    // Copied before the painter starts, so each pass begins on the same white
                    // ground.
                    const QImage blank = expected;
                    QPainter byPainter(&expected);
                    byPainter.setFont(font);
                    byPainter.drawText(rect, flag, text);
                    byPainter.end();
                    // The second pass repeats the call at once, with nothing drawn in between, so
                    // a text kept by the first pass is reused.
                    for (int pass = 0; pass < 2; ++pass) {
                        QImage image = blank;
                        QPainter painter(&image);
                        painter.setFont(font);
                        cache.draw(&painter, rect, flag, text);
                        // Painting has to be finished before the image is compared.
                        painter.end();
                        QVERIFY2(image == expected,
                                 qPrintable(QStringLiteral("%1, flags %2").arg(text).arg(flag, 0, 16)));
                    }
                }
            }
        }
    }
};

// Fonts need a full QApplication, which this macro creates.
QTEST_MAIN(AlignedTextCacheTest)
#include "tst_alignedtextcache.moc"
