#include "platform/reports/datasource.h"
#include "platform/reports/error.h"
#include "platform/reports/private/reporttemplate.h"
#include "platform/reports/report.h"
#include "tests/reports/pdftext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using reports::Report;
using reports::ReportTemplate;

namespace {

// Rows (Фамилия, Должность, Примечание) with a number in the name, so each row can be found.
std::unique_ptr<QStandardItemModel> people(int rows, const QString& note = {})
{
    auto model = std::make_unique<QStandardItemModel>(rows, 3);
    // The header labels are the field names that the template's columns refer to, so they are set
    // even when there are no rows.
    model->setHorizontalHeaderLabels({u"Фамилия"_s, u"Должность"_s, u"Примечание"_s});
    for (int row = 0; row < rows; ++row) {
        // Names count from 1 while rows count from 0, so the item at row 30 belongs to Ёлкин-31.
        // The model takes ownership of the items.
        model->setItem(row, 0, new QStandardItem(u"Ёлкин-%1"_s.arg(row + 1)));
        model->setItem(row, 1, new QStandardItem(u"Слесарь КИПиА"_s));
        model->setItem(row, 2, new QStandardItem(note));
    }
    return model;
}

ReportTemplate staffTemplate()
{
    ReportTemplate t;
    // Must equal the name given to ModelSource, or preparing the report fails with the source
    // reported as unavailable.
    t.dataSource = u"frDBDataSet7"_s;
    t.title.text = u"Список сотрудников\n{department}"_s;
    t.title.align = reports::Align::Center;
    t.title.font.size = 12;
    t.pageFooter.text = u"Страница {page} из {pages}"_s;
    t.pageFooter.align = reports::Align::Right;
    t.summary.text = u"Всего записей: {rows}"_s;
    // The values are field, title, group title, width, alignment and word wrap. The last two
    // columns share a group title, and ~ marks where a title breaks: the PDF test looks for
    // «Приме-» on its own.
    t.columns = {
        {u"Фамилия"_s, u"Фамилия,~имя"_s, {}, 40, reports::Align::Left, true},
        {u"Должность"_s, u"Должность"_s, u"Служебные~сведения"_s, 40, reports::Align::Center, true},
        {u"Примечание"_s, u"Приме-~чание"_s, u"Служебные~сведения"_s, 60, reports::Align::Left, true},
    };
    return t;
}

// A page drawn at a tenth of its size, enough to tell any cell or line out of place.
QImage pageImage(const Report& report, int page)
{
    const double scale = 0.1;
    QImage image((report.pageSize() * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    report.paintPage(painter, page);
    return image;
}

} // namespace

// Templates as files, and reports laid out and written as PDF, read back as a reader extracts
// their text.
class ReportTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString pdf(const Report& report, const QString& name = u"out.pdf"_s)
    {
        const QString path = m_dir.filePath(name);
        report.savePdf(path);
        return path;
    }

private slots:
    void templateRoundTripsThroughItsFile()
    {
        ReportTemplate t = staffTemplate();
        t.orientation = QPageLayout::Landscape;
        t.pageSize = QPageSize::A3;
        // The fractions here and in the font size below show that such values come back from the
        // file unrounded.
        t.margins = QMarginsF(20, 5.5, 7, 12);
        t.columns[2].wordWrap = false;
        t.dataFont = {u"DejaVu Serif"_s, 9.5, false, true};
        const QString path = m_dir.filePath(u"Список сотрудников.frf"_s);
        t.save(path);
        const ReportTemplate loaded = ReportTemplate::load(path);
        // Equality compares the templates as objects, toJson the form in which they are written.
        QVERIFY(loaded == t);
        QCOMPARE(loaded.toJson(), t.toJson());
    }

    void badTemplatesAreRefusedWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        const QByteArray head = R"("format": "orvanta-report", "version": 1, )";
        QTest::newRow("damaged") << QByteArray(R"({"format": "orvanta-report", "version": 1, "columns": [)")
                                 << u"ошибка разбора"_s;
        QTest::newRow("not a template") << QByteArray(R"({"columns": []})") << u"это не шаблон отчета"_s;
        QTest::newRow("newer version") << QByteArray(R"({"format": "orvanta-report", "version": 2})")
                                       << u"более новой версией"_s;
        QTest::newRow("no version") << QByteArray(R"({"format": "orvanta-report"})") << u"не указана версия"_s;
        QTest::newRow("column without field")
            << QByteArray("{" + head + R"("columns": [{"title": "A"}]})") << u"столбец 1: не указано поле"_s;
        QTest::newRow("width as text") << QByteArray("{" + head + R"("columns": [{"field": "A", "width": "10"}]})")
                                       << u"«width»"_s;
        QTest::newRow("zero width") << QByteArray("{" + head + R"("columns": [{"field": "A", "width": 0}]})")
                                    << u"вне пределов"_s;
        QTest::newRow("alignment") << QByteArray("{" + head + R"("title": {"align": "justify"}})") << u"justify"_s;
        QTest::newRow("page size") << QByteArray("{" + head + R"("page": {"size": "A99"}})") << u"A99"_s;
        QTest::newRow("font size") << QByteArray("{" + head + R"("dataFont": {"size": 500}})") << u"dataFont"_s;
    }
    void badTemplatesAreRefusedWithTheReason()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(u"bad.frf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        try {
            ReportTemplate::load(path);
            QFAIL("loaded");
        } catch (const reports::Error& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }

    void reportsThatCannotBePreparedSayWhy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("noColumns");
        QTest::addColumn<QString>("reason");
        QTest::newRow("source") << u"frDBDataSet9"_s << u"Фамилия"_s << false
                                << u"Источник данных «frDBDataSet9» недоступен"_s;
        QTest::newRow("field") << u"frDBDataSet7"_s << u"Отчество"_s << false << u"нет поля «Отчество»"_s;
        QTest::newRow("no columns") << u"frDBDataSet7"_s << u"Фамилия"_s << true << u"нет ни одного столбца"_s;
    }
    void reportsThatCannotBePreparedSayWhy()
    {
        QFETCH(QString, source);
        QFETCH(QString, field);
        QFETCH(bool, noColumns);
        QFETCH(QString, reason);
        const auto model = people(2);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        ReportTemplate t = staffTemplate();
        t.dataSource = source;
        t.columns[0].field = field;
        if (noColumns)
            t.columns.clear();
        try {
            Report report(t, {&data});
            QFAIL("prepared");
        } catch (const reports::Error& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // Title with the variable, headers with group titles, Cyrillic cells, the row count and
    // "page n of m" on every page; the field is found case aside.
    void pdfCarriesTitlesRowsCountAndPageNumbers()
    {
        const auto model = people(120);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        ReportTemplate t = staffTemplate();
        t.columns[1].field = u"должность"_s;
        const Report report(t, {&data}, {{u"department"_s, u"Цех ТАИ"_s}});
        // With three pages or more, page 2 is neither first nor last, which the checks on title
        // and summary below rely on.
        QVERIFY(report.pageCount() >= 3);
        const QString path = pdf(report);
        // pdftotext ends each page with a form feed, so counting them gives the pages in the file
        // itself.
        QCOMPARE(pdfPageCount(path), report.pageCount());

        const QString first = pdfText(path, 1, 1);
        // The space after Ёлкин-1 matters: without it Ёлкин-10 would satisfy the check as well.
        for (const QString& expected : {u"Список сотрудников"_s, u"Цех ТАИ"_s, u"Служебные"_s, u"сведения"_s,
                                        u"Должность"_s, u"Приме-"_s, u"Ёлкин-1 "_s, u"Слесарь КИПиА"_s})
            QVERIFY2(first.contains(expected), qPrintable(expected + u"\n"_s + first));
        QVERIFY(!first.contains(u"Всего записей"_s));
        const int pages = report.pageCount();
        for (int page = 1; page <= pages; ++page)
            QVERIFY(pdfText(path, page, page).contains(u"Страница %1 из %2"_s.arg(page).arg(pages)));
        const QString second = pdfText(path, 2, 2);
        QVERIFY2(second.contains(u"Фамилия,"_s) && second.contains(u"Служебные"_s), "headers repeat on every page");
        QVERIFY(!second.contains(u"Список сотрудников"_s));
        const QString last = pdfText(path, pages, pages);
        QVERIFY(last.contains(u"Ёлкин-120"_s));
        QVERIFY(last.contains(u"Всего записей: 120"_s));
        const QString all = pdfText(path);
        // Exactly one find per row means that none was lost or repeated where a page ends. The
        // trailing space keeps row 1 from also counting rows 10 to 19 and 100 to 120.
        for (int row = 1; row <= 120; ++row)
            QCOMPARE(all.count(u"Ёлкин-%1 "_s.arg(row)), 1);
    }

    // A long note grows its row; rows move whole to the next page, and one taller than a page
    // goes on over the next pages instead of being cut off.
    void rowsGrowAndSplitOnlyWhenTallerThanAPage()
    {
        QString note;
        for (int i = 1; i <= 40; ++i)
            note += u"Замечание %1 по поверке датчика давления; "_s.arg(i);
        auto model = people(60);
        model->item(30, 2)->setText(note);
        QString huge;
        for (int i = 1; i <= 400; ++i)
            huge += u"строка%1 "_s.arg(i);
        model->item(59, 2)->setText(huge);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        const Report report(staffTemplate(), {&data});
        const QString path = pdf(report);
        // Row 31 carries the long note and must stay on a single page; the last row holds the text
        // that is taller than one.
        int pagesWithRow31 = 0;
        int pagesWithHuge = 0;
        for (int page = 1; page <= report.pageCount(); ++page) {
            const QString text = pdfText(path, page, page);
            pagesWithRow31 += text.contains(u"Ёлкин-31 "_s) ? 1 : 0;
            pagesWithHuge += text.contains(u"строка"_s) ? 1 : 0;
        }
        QCOMPARE(pagesWithRow31, 1);
        // The note's last sentence is there, so the row grew to hold it and was not cut off.
        QVERIFY(pdfText(path).contains(u"Замечание 40 по"_s));
        QVERIFY(pagesWithHuge >= 2);
        const QString all = pdfText(path);
        // The space after строка1 rules out строка10, while строка400 is the last word and may end
        // its line without one.
        QVERIFY(all.contains(u"строка1 "_s) && all.contains(u"строка400"_s));
    }

    // The report keeps the rows it was prepared from while the data goes on changing.
    void preparedRowsStayAsTaken()
    {
        auto model = people(3);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        const Report report(staffTemplate(), {&data});
        // Removed after preparing but before the PDF is written, so both the count and the drawn
        // text have to come from the report's own copy.
        model->removeRows(0, 3);
        QCOMPARE(report.rowCount(), 3);
        QVERIFY(pdfText(pdf(report)).contains(u"Ёлкин-3"_s));
    }

    // The print dialog's page range reaches the printer; an empty register still prints its
    // headers and its count.
    void printerGetsTheRangeAndEmptyReportsPrintHeaders()
    {
        const auto model = people(120);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        const Report report(staffTemplate(), {&data});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(u"printed.pdf"_s));
        report.render(printer, 2, 3);
        QCOMPARE(pdfPageCount(printer.outputFileName()), 2);
        const QString printed = pdfText(printer.outputFileName());
        QVERIFY(printed.contains(u"Страница 2 из %1"_s.arg(report.pageCount())));
        QVERIFY(!printed.contains(u"Страница 1 из"_s));

        const auto none = people(0);
        const reports::ModelSource empty(u"frDBDataSet7"_s, none.get());
        const Report blank(staffTemplate(), {&empty});
        QCOMPARE(blank.pageCount(), 1);
        const QString text = pdfText(pdf(blank));
        QVERIFY(text.contains(u"Должность"_s) && text.contains(u"Всего записей: 0"_s) &&
                text.contains(u"Страница 1 из 1"_s));
    }

    // Laid out a few rows at a time, with its first page drawn before the rest, a report has the
    // pages of one laid out at once: rows wrapped, moved whole and split over pages alike.
    void pagesLaidOutInSlicesAreThePagesLaidOutAtOnce()
    {
        auto model = people(400, u"Поверка датчика давления Метран-100"_s);
        QString huge;
        for (int i = 1; i <= 300; ++i)
            huge += u"строка%1 "_s.arg(i);
        model->item(150, 2)->setText(huge);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        const Report whole(staffTemplate(), {&data});
        const int pages = whole.pageCount();

        const Report sliced(staffTemplate(), {&data});
        sliced.layOutPages(1);
        QCOMPARE(sliced.laidOutPages(), 1);
        QVERIFY(!sliced.isLaidOut());
        const QImage early = pageImage(sliced, 0);
        int slices = 0;
        while (!sliced.layOutFor(std::chrono::milliseconds(0)))
            ++slices;
        QVERIFY2(slices > 2, "laid out in more than one go");
        QCOMPARE(sliced.laidOutPages(), pages);
        for (int page = 0; page < pages; ++page)
            QVERIFY2(pageImage(sliced, page) == pageImage(whole, page), qPrintable(QString::number(page + 1)));
        // Only the footer's page count was not known yet.
        QVERIFY(early != pageImage(whole, 0));
        ReportTemplate countless = staffTemplate();
        countless.pageFooter.text = u"Страница {page}"_s;
        const Report first(countless, {&data});
        const QImage shownFirst = pageImage(first, 0);
        QVERIFY(!first.isLaidOut());
        QVERIFY(shownFirst == pageImage(first, 0) && first.pageCount() == pages && shownFirst == pageImage(first, 0));
    }

    // Finding lays out only as far as the page found, unless the text might be the page count.
    void findLaysOutOnlyAsFarAsTheText()
    {
        const auto model = people(600);
        model->item(300, 2)->setText(u"Замена манометра"_s);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        const Report whole(staffTemplate(), {&data});
        const int pages = whole.pageCount();
        const Report report(staffTemplate(), {&data});
        const int page = report.findPage(u"замена МАНОМЕТРА"_s, -1);
        QCOMPARE(page, whole.findPage(u"Замена манометра"_s, -1));
        QVERIFY(page > 1);
        QVERIFY(!report.isLaidOut());
        QCOMPARE(report.findPage(u"из …"_s, -1), -1);
        QCOMPARE(report.findPage(u"Страница 2 из %1"_s.arg(pages), -1), 1);
        QVERIFY(report.isLaidOut());
    }

    void findGoesToTheNextPageShowingTheText()
    {
        const auto model = people(120);
        const reports::ModelSource data(u"frDBDataSet7"_s, model.get());
        const Report report(staffTemplate(), {&data});
        const int last = report.pageCount() - 1;
        // findPage counts pages from 0 and ignores case: the row is written with a capital Ё.
        QCOMPARE(report.findPage(u"ёлкин-120"_s, 0), last);
        // The last page holds Ёлкин-120, which contains this text too. Getting 0 shows that the
        // search begins after the given page and looks at that page only once it has come round.
        QCOMPARE(report.findPage(u"Ёлкин-1"_s, last), 0); // wraps around
        // Text of the summary is found as well, not only text from the rows.
        QCOMPARE(report.findPage(u"Всего записей"_s, 0), last);
        QCOMPARE(report.findPage(u"Сидоров"_s, 0), -1);
    }
};

// Laying out text needs fonts, hence a main with a GUI application and not the guiless one.
QTEST_MAIN(ReportTest)
#include "tst_report.moc"
