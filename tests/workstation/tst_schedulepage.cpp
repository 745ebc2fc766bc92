// The verification schedule on the instrument page: the marks, the window, marking done and the
// printed schedule.
#include "platform/reports/reportpreview.h"
#include "platform/widgets/grid/datagrid.h"
#include "tests/reports/pdftext.h"
#include "tests/workstation/departmentpage.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/schedule/schedulewindow.h"
#include "workstation/gui/schedule/verificationdialog.h"
#include "workstation/instruments/instrumentlists.h"
#include "workstation/schedule/departmentduecounts.h"
#include "workstation/session/changehistory.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using instruments::InstrumentPage;
using pagetest::column;
using pagetest::insert;
using pagetest::texts;

namespace {

// Read once and defined before instrumentRows, which is built from it; within one file such
// constants are initialised in the order they are written.
const QDate today = QDate::currentDate();

// A missing date becomes a null value, so the database cell is left empty.
QVariant stamp(QDate day)
{
    return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
}

// Name, periodicity (0: none), last and next verification.
struct Instrument
{
    QString name;
    int period;
    QDate last;
    QDate next;
};
// The position here is the row number used throughout the tests: 0 is a month overdue, 1 falls due
// in ten days, 2 in 23 months, and 3 has no data. No next date is given, so due dates come from
// the last date and the periodicity.
const std::vector<Instrument> instrumentRows = {
    {u"Просроченный"_s, 12, today.addMonths(-13), {}},
    {u"Скоро"_s, 12, today.addDays(10).addMonths(-12), {}},
    {u"Нескоро"_s, 24, today.addMonths(-1), {}},
    {u"Без периодичности"_s, 0, {}, {}},
};

// Answers the next modal dialog of the type once it shows.
template <typename Dialog> void whenShown(const std::function<void(Dialog&)>& act)
{
    // Must be called before the command that opens the dialog, because that command blocks in the
    // dialog's own event loop, and it is this loop that runs the timer. The function is captured
    // by copy, since the caller's temporary is gone by then. If no dialog of the type is active,
    // the check fails and returns before act is called.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(*dialog);
    });
}

} // namespace

class TestSchedulePage : public QObject
{
    Q_OBJECT

    pagetest::DepartmentPage m_department;
    // Declared after the department, so it is destroyed before the department whose context it was
    // given.
    std::unique_ptr<InstrumentPage> m_page;

    // Looked up through the current page at each call, because init() builds a new page for every
    // test and a reference kept from before would dangle.
    dataset::WorkingCopy& instruments() { return *m_page->lists().instruments(); }

    // The messages are cleared last, so that tests comparing the whole message list see what their
    // own actions reported and nothing from the activation.
    void runCommand(bool editRight)
    {
        m_page->activate(m_department.context());
        m_department.grant(session::Right::InstrumentsEdit, editRight);
        m_department.messages().clear();
    }

    // Fills the template database in the order of instrumentRows, numbering from 1, so row 0 of
    // the grid has number 1. A periodicity of 0 is written as null, which is what makes the last
    // instrument undated.
    static void fill(engine::Database& db)
    {
        engine::Table instrument(db, u"Instrument"_s);
        int number = 0;
        for (const Instrument& i : instrumentRows)
            insert(instrument, {{u"Num"_s, ++number},
                                {u"Наименование"_s, i.name},
                                {u"Периодичность пов-ки"_s, i.period > 0 ? QVariant(i.period) : QVariant()},
                                {u"Дата последней пов"_s, stamp(i.last)},
                                {u"Дата последующей пов"_s, stamp(i.next)},
                                // installed on 29 February, replaced after ten years at the month's end
                                {u"Дата уст-ки"_s, stamp(QDate(2020, 2, 29))},
                                {u"Средний срок службы"_s, 10}});
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        // Points the configuration directory into the test's own folder, so that settings of the
        // account running the test cannot change the unit or the number of days ahead. It has to
        // be set before the first page is made.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_department.filePath(u"config"_s)));
        // The template is filled once, and init() opens a fresh copy of it, so what one test saves
        // is not seen by the next.
        m_department.makeTemplate(fill);
    }

    void cleanupTestCase()
    {
        // The page goes first, while the message service is still installed.
        m_page.reset();
        widgets::MessageService::install(nullptr);
    }

    void init()
    {
        // The previous page is released before its department is replaced by a new copy.
        m_page.reset();
        m_department.openCopy();
        m_page = std::make_unique<InstrumentPage>(m_department.context());
        m_page->resize(1024, 708);
        m_page->show();
        // The mouse clicks of markThreeThenSave need a window that is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Overdue and soon-due rows carry a sign and say why; the others none; the legend names both.
    void rowsAreMarkedWithASignAndAHint()
    {
        runCommand(true);
        QAbstractItemModel* model = m_page->instrumentGrid()->model();
        // The sign follows the row number in the vertical header, and the reason is in that
        // header's tooltip.
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), u"1 ⚠"_s);
        QVERIFY(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString().startsWith(u"Поверка просрочена"_s));
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), u"2 ◷"_s);
        QCOMPARE(model->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(),
                 u"Поверка через 10 дн.: %1"_s.arg(today.addDays(10).toString(u"dd.MM.yyyy"_s)));
        QCOMPARE(model->headerData(2, Qt::Vertical).toString(), u"3"_s);
        QCOMPARE(model->headerData(3, Qt::Vertical).toString(), u"4"_s);
        const QString legend = m_page->findChild<QLabel*>(u"lblScheduleLegend"_s)->text();
        QVERIFY(legend.contains(u"⚠"_s) && legend.contains(u"◷"_s) && legend.contains(u"30"_s));
    }

    // This month: the overdue, the one due within it when it falls in it, and the undated one.
    void scheduleWindowListsTheInstrumentList()
    {
        runCommand(false); // a user without the edit right sees the schedule
        schedule::ScheduleWindow window(instruments(), m_page->scheduleSettings(), u"Цех ТАИ"_s, today);
        // An explicit range of twenty days keeps the instrument due in ten inside it on whatever
        // day of the month the test runs. A calendar month would lose it near the month's end.
        window.setRange(today, today.addDays(20));
        QCOMPARE(column(*window.rows(), u"Наименование"_s),
                 (QStringList{u"Просроченный"_s, u"Скоро"_s, u"Без периодичности"_s}));
        QCOMPARE(column(*window.rows(), u"Состояние"_s),
                 (QStringList{u"Просрочена"_s, u"Предстоит"_s, u"Нет данных для расчета"_s}));
        QCOMPARE(column(*window.rows(), u"Осталось дней"_s).at(1), u"10"_s);
        // Installed on 29 February 2020 with a service life of 10 years; 2030 has no such day, so
        // the replacement falls on the 28th.
        QCOMPARE(column(*window.rows(), u"Замена прибора"_s).at(0), QDate(2030, 2, 28).toString(Qt::ISODate));
        // Sorted by a title click, as the other grids.
        emit window.grid()->titleClicked(u"Осталось дней"_s);
        // The undated instrument has no number of days left and sorts ahead of the overdue one,
        // whose number is negative.
        QCOMPARE(column(*window.rows(), u"Наименование"_s).first(), u"Без периодичности"_s);
    }

    // The status bar's figures, read from the file as stored.
    void dueCountsOfTheFile()
    {
        const schedule::DueCounts counts = schedule::departmentDueCounts(m_department.session().department().database(),
                                                                         today, schedule::PeriodUnit::Months);
        QCOMPARE(counts.overdue, 1);
        // Depends on the day of the run: on 5 March the instrument is due on the 15th and counts,
        // on 25 March it is due on 4 April and does not.
        QCOMPARE(counts.dueThisMonth, today.addDays(10) <= schedule::monthOf(today).to ? 1 : 0);
    }

    // Three instruments marked, one lacking a periodicity, then saved by the page's Save.
    void markThreeThenSave()
    {
        runCommand(true);
        widgets::DataGrid* grid = m_page->instrumentGrid();
        grid->setMultiSelect(true);
        grid->selectAll();
        // Starts from an empty selection. Ctrl-click toggles a row, so one already selected would
        // be dropped by the click below.
        grid->clearSelection();
        // Row 2 is left out on purpose and serves as the control: its date must be unchanged after
        // the save.
        for (int row : {0, 1, 3})
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              grid->visualRect(grid->model()->index(row, 1)).center());
        QCOMPARE(grid->selectedRows().size(), std::size_t(3));
        const QDate done = today.addDays(-2);
        // Set up before markVerified(), which does not return until the dialog is closed.
        whenShown<schedule::VerificationDialog>([done](schedule::VerificationDialog& dialog) {
            QCOMPARE(dialog.dateEdit()->date(), today);
            QVERIFY(dialog.periodicityEdit()); // one of them has none
            dialog.dateEdit()->setDate(done);
            // Applies to row 3, which has no periodicity; rows 0 and 1 keep their 12 months.
            dialog.periodicityEdit()->setValue(6);
            dialog.accept();
        });
        m_page->markVerified();
        QVERIFY(instruments().hasChanges());
        const auto iso = [](QDate d) { return QDateTime(d, QTime(0, 0)).toString(Qt::ISODateWithMs); };
        // The file still has the old date while the working copy has changes, so marking alone
        // stores nothing.
        QCOMPARE(m_department.stored(u"Instrument"_s, u"Дата последней пов"_s).at(0), iso(instrumentRows[0].last));
        m_page->save();
        QCOMPARE(texts(m_department.messages()), QStringList{u"Данные сохранены на сервере"_s});
        const QStringList last = m_department.stored(u"Instrument"_s, u"Дата последней пов"_s);
        const QStringList next = m_department.stored(u"Instrument"_s, u"Дата последующей пов"_s);
        QCOMPARE(last, (QStringList{iso(done), iso(done), iso(instrumentRows[2].last), iso(done)}));
        QCOMPARE(next.at(0), iso(done.addMonths(12)));
        QCOMPARE(next.at(3), iso(done.addMonths(6)));
        QCOMPARE(m_department.stored(u"Instrument"_s, u"Периодичность пов-ки"_s).at(3), u"6"_s);
        QCOMPARE(m_page->instrumentGrid()->model()->headerData(0, Qt::Vertical).toString(),
                 u"1"_s); // no longer overdue

        // Each marked instrument is an edit of its own in the history, with the date it had.
        std::vector<session::HistoryEntry> marked;
        for (const session::HistoryEntry& e : session::wholeHistory(engine::Database::open(m_department.file()))) {
            // Renumbering entries for the table are passed over, so that what remains is the edits
            // themselves.
            if (e.table == u"Instrument"_s && e.action != u"Перенумерация"_s)
                marked.push_back(e);
        }
        QCOMPARE(marked.size(), std::size_t(3));
        for (const session::HistoryEntry& e : marked) {
            const auto last = std::find_if(e.fields.begin(), e.fields.end(), [](const session::HistoryField& f) {
                return f.field == u"Дата последней пов"_s;
            });
            QVERIFY(last != e.fields.end());
            QCOMPARE(last->after.toDate(), done);
            // Holds for row 3 as well, where there was no earlier date and the value before is
            // null.
            QVERIFY(last->before != last->after);
        }
    }

    // Without the edit right the button is disabled and the command refuses, changing nothing.
    void cannotMarkWithoutTheEditRight()
    {
        runCommand(false);
        QVERIFY(!m_page->control(u"markVerified"_s)->isEnabled());
        QVERIFY(m_page->control(u"schedule"_s)->isEnabled());
        // A current row is chosen so that there is something to mark, and the refusal can come
        // from the missing right alone. The command is called directly, past the disabled button,
        // because it has to check the right itself.
        instruments().setCurrentRow(0);
        m_page->markVerified();
        QCOMPARE(texts(m_department.messages()), QStringList{u"Нет права на изменение раздела «Параметры приборов»"_s});
        QVERIFY(!instruments().hasChanges());
    }

    // The delivered template prints the schedule: title, department, period and the rows.
    void templatePrints()
    {
        runCommand(true);
        schedule::ScheduleWindow window(instruments(), m_page->scheduleSettings(), u"Цех ТАИ"_s, today);
        window.choose(schedule::ScheduleWindow::Choice::Quarter);
        window.print();
        QVERIFY(texts(m_department.messages()).isEmpty());
        // Printing opens a preview as a child of the window, and the report is taken from it and
        // saved as a PDF to read its text.
        auto* preview = window.findChild<reports::ReportPreview*>();
        QVERIFY(preview);
        const QString pdf = m_department.filePath(u"schedule.pdf"_s);
        preview->report().savePdf(pdf);
        // Runs of spaces and line breaks are reduced to single spaces, so that the layout of the
        // page does not break up the phrases searched for.
        const QString text = pdfText(pdf).simplified();
        QVERIFY2(text.contains(u"График поверок средств измерений"_s), qPrintable(text));
        QVERIFY(text.contains(u"Цех ТАИ"_s));
        QVERIFY(text.contains(schedule::quarterOf(today).from.toString(u"dd.MM.yyyy"_s)));
        // The instrument due in ten days is not checked here, since near the end of a quarter it
        // falls into the next one.
        QVERIFY(text.contains(u"Просроченный"_s));
        QVERIFY(text.contains(u"Без периодичности"_s));
        QVERIFY(!text.contains(u"Нескоро"_s)); // due in 23 months
        QVERIFY(text.contains(u"Всего приборов:"_s));
    }
};

// Runs with a full QApplication, which the widgets and the modal dialog require.
QTEST_MAIN(TestSchedulePage)
#include "tst_schedulepage.moc"
