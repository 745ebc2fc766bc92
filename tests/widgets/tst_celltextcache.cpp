/*
 * Checks that CellTextCache paints cell text exactly as the widget style would, and that it limits
 * what it keeps. The first test paints each sample cell with the style alone and then twice
 * through the cache, and compares the images pixel by pixel. The second only counts the kept
 * layouts while the text and then the font change.
 */
#include "platform/widgets/grid/private/celltextcache.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

using widgets::CellTextCache;

namespace {

// One sample cell; the name appears only in the failure message. The defaults describe the common
// case, so a row spells out only what differs from it.
struct Cell
{
    const char* name;
    QString text;
    QSize size;
    bool wrap = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool selected = false;
};

// A new QImage has undefined contents, so it is filled before use; otherwise two equal drawings
// could still differ in untouched pixels.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

class CellTextCacheTest : public QObject
{
    Q_OBJECT
private slots:
    // Fixes one style, so the result doesn't depend on the desktop the tests run on.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // The cell looks as the style draws it, to the pixel, the first time and from the kept layout.
    void drawsWhatTheStyleDraws()
    {
        const QString place = QStringLiteral("Котлоагрегат ТП-12, паропровод острого пара");
        // Cell heights are built from the font's line height, so a case such as "two lines and a
        // bit" keeps its meaning with another font size.
        const int line = QFontMetrics(QApplication::font()).height();
        const std::vector<Cell> cells{
            {"fits on one line", QStringLiteral("Давление пара"), {160, line + 8}},
            {"wraps into the cell", place, {110, 3 * line + 8}},
            {"last visible line elided", place, {110, 2 * line + 2}},
            {"one line high, goes on below", place, {110, line + 6}},
            {"lower than a line", place, {110, line - 5}},
            {"one word too wide", QStringLiteral("Метран-100-ДИ-1151"), {50, 2 * line}},
            {"no wrapping", place, {110, 3 * line}, false},
            {"line breaks", QStringLiteral("первая\nвторая\nтретья"), {110, 2 * line}},
            {"right aligned", QStringLiteral("0-16 МПа"), {120, line + 8}, true, Qt::AlignRight | Qt::AlignVCenter},
            {"centred, wrapping", place, {90, 4 * line}, true, Qt::AlignCenter},
            {"top, elided", place, {70, 2 * line + 3}, true, Qt::AlignLeft | Qt::AlignTop},
            {"selected", place, {110, 2 * line + 2}, true, Qt::AlignLeft | Qt::AlignVCenter, true},
            {"blanks only", QStringLiteral("   "), {60, line + 4}},
        };
        QTableView view;
        QStyle* style = view.style();
        // One cache serves all cells and both fonts. Several cells share a text and a width and
        // differ only in height, wrapping or selection, so a layout kept for one must not be drawn
        // wrongly for another.
        CellTextCache cache;
        QFont bold = view.font();
        bold.setBold(true);
        for (const QFont& font : {view.font(), bold})
            for (const Cell& cell : cells) {
                QStyleOptionViewItem option;
                option.initFrom(&view);
                option.widget = &view;
                // The cell starts at (3, 2) and the canvas is 6 wider and 4 higher, which leaves a
                // white border all round. Drawing that ignores the cell's position or spills over
                // its edge shows up in the comparison.
                option.rect = QRect(QPoint(3, 2), cell.size);
                option.text = cell.text;
                option.font = font;
                option.fontMetrics = QFontMetrics(font);
                option.features = QStyleOptionViewItem::HasDisplay;
                if (cell.wrap)
                    option.features |= QStyleOptionViewItem::WrapText;
                option.displayAlignment = cell.alignment;
                option.textElideMode = Qt::ElideRight;
                option.showDecorationSelected = true;
                option.state = QStyle::State_Enabled | QStyle::State_Active;
                if (cell.selected)
                    option.state |= QStyle::State_Selected;
                const QSize canvas = cell.size + QSize(6, 4);

                QImage expected = blank(canvas);
                QPainter byStyle(&expected);
                // Draws the complete item, background and text, as the reference.
                style->drawControl(QStyle::CE_ItemViewItem, &option, &byStyle, &view);
                byStyle.end();
                // The first pass has to lay the text out, the second can use the layout kept by
                // the first; both must match the style.
                for (const char* pass : {"laid out", "kept"}) {
                    QImage drawn = blank(canvas);
                    QPainter painter(&drawn);
                    // The cache draws only the text, so the panel comes from the style first.
                    // Without it the selected cell would lack its background.
                    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, &view);
                    // An unusual pen, so that a draw which left its own text pen behind would be
                    // noticed.
                    const QPen pen(Qt::darkRed, 3);
                    painter.setPen(pen);
                    cache.draw(&painter, option, &view);
                    QCOMPARE(painter.pen(), pen);
                    painter.end();
                    QVERIFY2(drawn == expected,
                             qPrintable(QStringLiteral("%1 (%2)").arg(QLatin1String(cell.name), QLatin1String(pass))));
                }
            }
    }

    // Layouts are dropped when the font changes, and beyond the capacity.
    void keepsWhatItMayForTheFontDrawn()
    {
        QTableView view;
        CellTextCache cache(3);
        QImage image = blank({200, 40});
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.font = view.font();
        option.features = QStyleOptionViewItem::HasDisplay;
        option.rect = QRect(0, 0, 200, 40);
        // Five different texts with room for three leave three layouts. The test doesn't settle
        // which of them stay.
        for (int i = 0; i < 5; ++i) {
            option.text = QString::number(i);
            cache.draw(&painter, option, &view);
        }
        QCOMPARE(cache.size(), 3);
        // A new font makes the kept layouts useless, so only the one just drawn remains: the count
        // falls from 3 to 1.
        option.font.setBold(true);
        cache.draw(&painter, option, &view);
        QCOMPARE(cache.size(), 1);
    }
};

QTEST_MAIN(CellTextCacheTest)
#include "tst_celltextcache.moc"
