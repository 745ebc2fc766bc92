#include "platform/widgets/grid/gridheader.h"
#include "platform/widgets/grid/private/rowheader.h"
#include "tests/widgets/eventcounter.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using widgets::ColumnLayout;
using widgets::GridHeader;
using widgets::RowHeader;

class GridHeaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // Columns 1..3 share a group; its title is one cell, so no section divider crosses the
    // upper band inside the run while the lower band keeps them.
    void groupDrawnOnceOverItsRun()
    {
        ColumnLayout layout = ColumnLayout::fromJson(R"({"titleLines": 4, "columns": [
            {"field": "a", "width": 4, "title": "№~п.п."},
            {"field": "b", "width": 6, "title": "допуск", "group": "Ф"},
            {"field": "c", "width": 6, "title": "чтение~запись", "group": "Ф"},
            {"field": "d", "width": 6, "title": "допуск", "group": "Ф"},
            {"field": "e", "width": 6, "title": "допуск", "group": "Параметры~приборов"}
        ]})");
        QStandardItemModel model(0, 5);
        QTableView view;
        auto* header = new GridHeader(&view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        header->setColumnLayout(layout);
        for (int i = 0; i < 5; ++i)
            header->resizeSection(i, 60);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QCOMPARE(header->sizeHint().height() >= 4 * header->lineHeight(), true);
        const QRect run = header->groupRect({1, 3, QStringLiteral("Ф")});
        QCOMPARE(run.left(), header->sectionViewportPosition(1));
        QCOMPARE(run.width(), 180);
        QCOMPARE(run.height() >= 2 * header->lineHeight(), true);

        const QImage image = header->grab().toImage();
        QVERIFY(!image.isNull());
        const int inner = header->sectionViewportPosition(2); // divider between columns 1 and 2
        const int upper = 3;
        const int lower = header->height() - 3;
        const auto differs = [&image](int x, int y) { return image.pixel(x, y) != image.pixel(x + 8, y); };
        QVERIFY2(!differs(inner - 1, upper) && !differs(inner, upper), "a divider crosses the group title");
        QVERIFY(differs(inner - 1, lower) || differs(inner, lower));
    }

    // A reset of the rows keeps the sections as the user left them and does not repaint the
    // titles; a reset with other columns takes them.
    void resetOfTheRowsKeepsTheTitles()
    {
        EventCounter paints(QEvent::Paint);
        struct Table : QAbstractTableModel
        {
            int rows = 20;
            int columns = 3;
            int rowCount(const QModelIndex&) const override { return rows; }
            int columnCount(const QModelIndex&) const override { return columns; }
            QVariant data(const QModelIndex&, int) const override { return {}; }
            void resetTo(int newRows, int newColumns)
            {
                beginResetModel();
                rows = newRows;
                columns = newColumns;
                endResetModel();
            }
        } model;
        QTableView view;
        auto* header = new GridHeader(&view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        header->resizeSection(1, 97);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(10);
        header->viewport()->installEventFilter(&paints);
        model.resetTo(15, 3); // as many digits: the row numbers keep their width
        QTest::qWait(10);
        QCOMPARE(paints.count, 0);
        QCOMPARE(header->sectionSize(1), 97);
        QCOMPARE(header->count(), 3);

        model.resetTo(15, 4);
        QCOMPARE(header->count(), 4);
        QTest::qWait(10);
        QVERIFY(paints.count > 0);
    }

    // A title wider than its cell keeps its start and ends in "…"; one that fits stays whole.
    void titleTooWideIsCutAtItsEnd()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString group = QStringLiteral("Датчик (первичный прибор)");
        const int narrow = metrics.horizontalAdvance(group) / 2;
        const QStringList cut = widgets::fittedTitleLines(group, metrics, narrow, 1);
        QCOMPARE(cut.size(), 1);
        QVERIFY2(cut[0].startsWith(QStringLiteral("Датчик")) && cut[0].endsWith(QChar(0x2026)), qPrintable(cut[0]));
        QVERIFY(metrics.horizontalAdvance(cut[0]) <= narrow);
        const QStringList whole = widgets::fittedTitleLines(QStringLiteral("Класс~точности"), metrics, 1000, 2);
        QCOMPARE(whole, (QStringList{QStringLiteral("Класс"), QStringLiteral("точности")}));
    }

    // A group title too wide for its run breaks on its blanks into the lines the titles beneath
    // leave to spare, and the titles beneath start below it; with none to spare it is cut.
    void groupTitleWrapsIntoSpareLines_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("bandLines");
        QTest::newRow("lines to spare") << QStringLiteral("Тип") << 3;
        QTest::newRow("none to spare") << QStringLiteral("Класс~точности~прибора") << 1;
    }

    void groupTitleWrapsIntoSpareLines()
    {
        QFETCH(QString, title);
        QFETCH(int, bandLines);
        ColumnLayout layout = ColumnLayout::fromJson(QString::fromUtf8(R"json({"titleLines": 4, "columns": [
            {"field": "a", "width": 4, "title": "№~п.п."},
            {"field": "b", "width": 6, "title": "%1", "group": "Датчик (первичный прибор)"}
        ]})json")
                                                         .arg(title)
                                                         .toUtf8());
        QStandardItemModel model(0, 2);
        QTableView view;
        auto* header = new GridHeader(&view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        header->setColumnLayout(layout);
        const QFontMetrics metrics(header->font());
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("(первичный")) + 8);
        const QRect band = header->groupRect({1, 1, QStringLiteral("Датчик (первичный прибор)")});
        QCOMPARE(band.height(), bandLines * header->lineHeight() + 4);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("Датчик (первичный прибор)")) + 8);
        QCOMPARE(header->groupRect({1, 1, QStringLiteral("Датчик (первичный прибор)")}).height(),
                 header->lineHeight() + 4);
        QCOMPARE(widgets::fittedTitleLines(QStringLiteral("Датчик (первичный прибор)"), metrics,
                                           metrics.horizontalAdvance(QStringLiteral("(первичный")), 3),
                 (QStringList{QStringLiteral("Датчик"), QStringLiteral("(первичный"), QStringLiteral("прибор)")}));
    }

    // The row indicator is as wide as the view's own would be, for short and long registers and
    // after rows come and go; the title row's height follows its layout and its font.
    void sizeHintsAsTheViewsOwn()
    {
        QStandardItemModel model(0, 1);
        QHeaderView plain(Qt::Vertical);
        RowHeader rows;
        plain.setModel(&model);
        rows.setModel(&model);
        for (const int count : {0, 1, 9, 10, 99, 100, 150, 999, 10001, 50000}) {
            model.setRowCount(count);
            QCOMPARE(rows.sizeHint(), plain.sizeHint());
        }
        // Fewer rows leave the indicator as wide as it was; another model or font fits it anew.
        const QSize widest = rows.sizeHint();
        for (const int count : {1200, 7, 0}) {
            model.setRowCount(count);
            QCOMPARE(rows.sizeHint(), widest);
            QVERIFY(plain.sizeHint().width() < widest.width());
        }
        model.setRowCount(7);
        QStandardItemModel other(7, 1);
        rows.setModel(&other);
        plain.setModel(&other);
        QCOMPARE(rows.sizeHint(), plain.sizeHint());
        model.setRowCount(50000);
        rows.setModel(&model);
        plain.setModel(&model);
        model.setRowCount(7);
        QFont big = rows.font();
        big.setPointSize(big.pointSize() + 6);
        rows.setFont(big);
        plain.setFont(big);
        QCOMPARE(rows.sizeHint(), plain.sizeHint());

        GridHeader titles;
        QStandardItemModel columns(0, 2);
        titles.setModel(&columns);
        titles.setColumnLayout(
            ColumnLayout::fromJson(R"({"titleLines": 2, "columns": [{"field": "a"}, {"field": "b"}]})"));
        const int twoLines = titles.sizeHint().height();
        titles.setColumnLayout(
            ColumnLayout::fromJson(R"({"titleLines": 4, "columns": [{"field": "a"}, {"field": "b"}]})"));
        QCOMPARE(titles.sizeHint().height() - twoLines, 2 * titles.lineHeight());
        const int normal = titles.sizeHint().height();
        titles.setFont(big);
        QVERIFY(titles.sizeHint().height() > normal);
    }
};

QTEST_MAIN(GridHeaderTest)
#include "tst_gridheader.moc"
