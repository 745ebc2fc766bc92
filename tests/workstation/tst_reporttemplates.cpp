/*
 * Prints the delivered templates to PDF from real working copies and searches the text extracted
 * from the pages. The registers are opened once and each is wrapped as a named report source;
 * every print is offered all of them, and the template's dataSource tells which one it needs. The
 * working copies are shared by the tests, so pending rows, filters and sort orders are undone
 * before the checks that could fail.
 */
#include "platform/reports/datasource.h"
#include "platform/reports/private/reporttemplate.h"
#include "platform/reports/report.h"
#include "tests/reports/pdftext.h"
#include "tests/workstation/reportdepartment.h"
#include "workstation/registers/departmentregisters.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using reports::Report;
using reports::ReportTemplate;

// The eight delivered templates print their registers from the working copies: the title with
// the department, the grid's group titles and titles, every row with its Cyrillic text, the
// row count and the page numbers; rows not yet saved are printed, filtered-out rows are not.
class ReportTemplatesTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Destroyed in reverse order: the report sources go before the registers whose data they wrap,
    // and those before the database.
    engine::Database m_db;
    std::unique_ptr<registers::DepartmentRegisters> m_registers;
    std::vector<std::unique_ptr<reports::ModelSource>> m_sources;

    // The pointers are borrowed from m_sources and stay valid as long as that list is left alone
    // after initTestCase.
    std::vector<const reports::DataSource*> sources() const
    {
        std::vector<const reports::DataSource*> list;
        for (const auto& s : m_sources)
            list.push_back(s.get());
        return list;
    }

    static ReportTemplate delivered(const QString& file)
    {
        return ReportTemplate::load(QStringLiteral(DELIVERED_REPORTS) + u'/' + file);
    }

    // The printed text without blanks and line breaks: a narrow cell wraps its text over lines.
    static QString squeezed(QString text)
    {
        // A cell that breaks "Бета Personal" over two lines still gives "БетаPersonal". The
        // expected text must be squeezed the same way before comparing.
        text.remove(QRegularExpression(u"\\s"_s));
        return text;
    }

    // Goes through a saved PDF and back, so the checks see what reached the page rather than the
    // report's data. Each call reuses the same file name, so only the returned text should be
    // kept.
    QString print(const ReportTemplate& t)
    {
        const Report report(t, sources(), {{u"department"_s, u"Цех ТАИ"_s}});
        const QString path = m_dir.filePath(u"report.pdf"_s);
        report.savePdf(path);
        return pdfText(path);
    }

private slots:
    void initTestCase()
    {
        m_registers = reportdepartment::open(m_dir.filePath(u"department.adb"_s), m_db);
        // Each source is registered under the register's reportSource, the same name that the
        // templates carry in dataSource.
        for (registers::RegisterChain* chain : m_registers->chains())
            m_sources.push_back(
                std::make_unique<reports::ModelSource>(chain->info().reportSource, chain->dataSource()));
    }

    void everyTemplatePrintsItsRegister_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        for (const auto& r : reportdepartment::reports) {
            // The caption is trimmed because it is sought in simplified text, which has no blanks
            // at either end.
            QTest::newRow(qUtf8Printable(QString::fromUtf16(r.table)))
                << QString::fromUtf16(r.file) << QString::fromUtf16(r.table) << QString::fromUtf16(r.caption).trimmed();
        }
    }
    void everyTemplatePrintsItsRegister()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, caption);
        const ReportTemplate t = delivered(file);
        QCOMPARE(t.dataSource, datamodel::findRegister(table)->reportSource);
        // Writing a template to JSON and reading it back must lose nothing.
        QVERIFY(ReportTemplate::fromJson(t.toJson()) == t);

        const QString text = print(t);
        // simplified() turns line breaks and runs of blanks into one space, so a title broken over
        // lines still matches.
        QVERIFY2(text.simplified().contains(caption), qPrintable(text));
        QVERIFY(text.contains(u"Цех ТАИ"_s));
        for (int row = 0; row < 3; ++row)
            QVERIFY2(squeezed(text).contains(squeezed(reportdepartment::rowText(table, row))), qPrintable(text));
        QVERIFY(text.contains(u"Всего записей: 3"_s));
        QVERIFY(text.contains(u"Страница 1 из 1"_s));
        // Every group title and the first line of every column title is printed.
        for (const reports::Column& column : t.columns) {
            for (const QString& title : {column.group, column.title}) {
                // "~" separates the lines of a title. Only the first word of the first line is
                // sought, since a narrow cell may wrap the rest: "Номер цеха~дата" gives "Номер".
                // A column without a group gives an empty string, which always matches.
                const QString firstWord = title.section(u'~', 0, 0).section(u' ', 0, 0);
                QVERIFY2(text.contains(firstWord), qPrintable(firstWord + u" of "_s + column.field));
            }
        }
    }

    void pendingRowsAndTheFilterArePrinted()
    {
        registers::RegisterChain* staff = m_registers->chain(u"Personal"_s);
        dataset::WorkingCopy& copy = *staff->workingCopy();
        const ReportTemplate t = delivered(u"Список сотрудников.frf"_s);

        copy.append();
        copy.setValue(u"Фамилия"_s, u"Щукин"_s);
        copy.post();
        // Confirms that the posted row is still unsaved, so finding it in print shows that pending
        // rows are included.
        QVERIFY(copy.hasChanges());
        QString text = print(t);
        QVERIFY(text.contains(u"Щукин"_s));
        QVERIFY(text.contains(u"Всего записей: 4"_s));

        // A row being typed into is printed as the grid shows it.
        copy.first();
        // Set without post(), so the value exists only in the row being edited. cancel() drops it
        // after printing, leaving the row as it was for the filter below.
        copy.setValue(u"Фамилия"_s, u"Юрьев"_s);
        QVERIFY(print(t).contains(u"Юрьев"_s));
        copy.cancel();

        const int surname = copy.fieldIndex(u"Фамилия"_s);
        // The filter is given the stored row's index and reads the surname from there. Of the rows
        // checked, "Бета" passes, while "Вега" and the pending "Щукин" do not, which leaves a
        // count of 1.
        copy.setFilter([surname](const dataset::WorkingCopy& c, int stored) {
            return c.storedValue(stored, surname).toString().startsWith(u"Б"_s);
        });
        text = print(t);
        // The filter and the pending row are removed before the checks, so a failure cannot pass
        // them on to the next test.
        copy.setFilter(nullptr);
        copy.cancelChanges();
        QVERIFY(squeezed(text).contains(u"БетаPersonal"_s));
        QVERIFY(!text.contains(u"Вега"_s));
        QVERIFY(!text.contains(u"Щукин"_s));
        QVERIFY(text.contains(u"Всего записей: 1"_s));
    }

    // The printed order is the register page's: sorted by a column there, sorted here.
    void theCurrentOrderIsPrinted()
    {
        dataset::WorkingCopy& copy = *m_registers->chain(u"ASUTP"_s)->workingCopy();
        copy.setSortField(u"НаименованиеАСУ"_s);
        const QString text = print(delivered(u"АСУ ТП.frf"_s));
        // An empty field name clears the sorting again before anything is checked.
        copy.setSortField({});
        const qsizetype alpha = text.indexOf(u"Альфа"_s);
        const qsizetype beta = text.indexOf(u"Бета"_s);
        const qsizetype vega = text.indexOf(u"Вега"_s);
        // indexOf gives -1 for text that is not found. Requiring alpha to be at least 0 and the
        // others to rise from it also proves that all three were printed.
        QVERIFY(alpha >= 0 && alpha < beta && beta < vega);
    }
};

QTEST_MAIN(ReportTemplatesTest)
#include "tst_reporttemplates.moc"
