// A UCHET register of BENCH_ROWS rows (50 000 unless set) shown on its register page against the
// same operation of the data layer without any grid, in one run: opening, a title click with
// renumbering, a filter on a text column (the same each round, and a new one each round, whose rows
// the grid has not painted before) and a search that reaches the last row, the page and the data
// layer taking their rounds in turn, each page round from a settled window. Scrolling from top to
// bottom is set against Qt's own QTableView painting the same texts in the same columns, page by
// page. A refresh with 100 pending changes is set against the data layer re-reading the rows. Then
// the longest time the event loop waited while the page renumbered, saved and refreshed, with a
// timer asking every 10 ms.
// Run with QT_QPA_PLATFORM=offscreen; name measurements (open, scroll, sort, filter, search,
// refresh, pauses) to run only those.
#include "bench/common/department.h"
#include "bench/common/pause.h"
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "bench/common/window.h"
#include "platform/dataset/runaside.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/messageservice.h"
#include "platform/widgets/shell/programstyle.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/registers/departmentregisters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(50000);
constexpr int kRounds = 15;      // each of the page and the two floors, in turns
constexpr int kScrollRounds = 1; // painting every page of a register takes seconds
const QString kSortColumn = u"ГдеИзмеряется"_s;
const QString kFilterColumn = u"ИзмерПараметр"_s;
constexpr int kPending = 100; // the pending changes a refresh puts back on top

void fill(const QString& file)
{
    static const QStringList places{u"Котлоагрегат ТП-%1, паропровод острого пара"_s, u"Турбина Т-%1, маслосистема"_s,
                                    u"Деаэратор ДСА-%1"_s, u"Ёмкость запаса конденсата %1"_s};
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, u"UCHET"_s, kRows, [](int i, bench::RowMaker& row) {
        row.set(u"НомерПП"_s, i + 1);
        row.set(u"ИзмерПараметр"_s, i == kRows - 1 ? u"Последний параметр"_s : u"Давление пара %1"_s.arg(i % 97));
        row.set(u"ГдеИзмеряется"_s, places.at(i % places.size()).arg((i * 7919) % 900));
        row.set(u"Тип1"_s, u"Метран-100-ДИ"_s);
        row.set(u"Завод№1"_s, QString::number(100000 + (i * 31) % 899999));
    });
}

void report(const char* what, double page, double floor, const char* floorName = "data layer")
{
    bench::report(34, what, "page ", page, floorName, floor, 1.5);
}

// The texts a grid shows, held as they are, for a plain QTableView to paint.
class ShownTexts : public QAbstractTableModel
{
public:
    explicit ShownTexts(const QAbstractItemModel& shown) : m_rows(shown.rowCount()), m_columns(shown.columnCount())
    {
        m_texts.reserve(std::size_t(m_rows) * std::size_t(m_columns));
        for (int row = 0; row < m_rows; ++row)
            for (int column = 0; column < m_columns; ++column)
                m_texts.push_back(shown.index(row, column).data().toString());
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_texts[std::size_t(index.row()) * std::size_t(m_columns) + std::size_t(index.column())];
    }

private:
    int m_rows;
    int m_columns;
    std::vector<QString> m_texts;
};

// Page after page from the top to the bottom, each painted.
void scrollDown(QTableView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->repaint();
    }
}

// One department: the registers, and (for the page's) the tabs over them.
struct Department
{
    engine::Database database;
    registers::DepartmentRegisters registers;
    explicit Department(const QString& file) : database(engine::Database::open(file))
    {
        registers.openTables(database);
    }
    registers::RegisterChain& uchet() { return *registers.chain(u"UCHET"_s); }
    dataset::WorkingCopy& copy() { return *uchet().workingCopy(); }
};

void clearOrder(dataset::WorkingCopy& copy)
{
    copy.setFilter(nullptr);
    copy.cancelChanges();
    copy.setSortField({});
    copy.first();
}

// Rows whose parameter starts with the prefix ("Давление пара 1" by default).
dataset::WorkingCopy::RowPredicate textFilter(const dataset::WorkingCopy& copy,
                                              const QString& prefix = u"Давление пара 1"_s)
{
    const int field = copy.fieldIndex(kFilterColumn);
    return [field, prefix](const dataset::WorkingCopy& c, int stored) {
        return c.storedValue(stored, field).toString().startsWith(prefix);
    };
}

// What a search for the last row's value does: walk the rows from the first, make the match current.
void searchLast(dataset::WorkingCopy& copy)
{
    const int field = copy.fieldIndex(kFilterColumn);
    for (int row = 0; row < copy.recordCount(); ++row) {
        if (copy.value(row, field).toString() == u"Последний параметр"_s) {
            copy.setCurrentRow(row);
            return;
        }
    }
}

// kPending edits spread over the register, as a day's typing leaves them before a refresh.
void pendChanges(dataset::WorkingCopy& copy)
{
    const int field = copy.fieldIndex(u"Тип1"_s);
    const int step = std::max(1, copy.recordCount() / kPending);
    for (int i = 0; i < kPending && i * step < copy.recordCount(); ++i)
        copy.postValue(i * step, field, u"Метран-150-ДД %1"_s.arg(i));
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    app.setStyle(new widgets::ProgramStyle(500)); // the page drawn as the program draws it
    widgets::MessageService::install(std::make_unique<widgets::RecordingMessageService>());
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Отдел.adb"_s);
    fill(file);
    std::printf("UCHET: %d rows\n", kRows);

    // Where a register's rows land in memory changes a walk over them by a fifth, the copy opened
    // first being the faster: the data layer runs on one copy opened before the page's and one
    // after, in turns with the page, and the faster counts.
    Department before(file);
    Department shown(file);
    Department after(file);
    QProgressBar progress;
    progress.setRange(0, 100);
    registers::RegisterTabs tabs(shown.registers, {&shown.database, &progress, dir.path()});
    tabs.resize(1400, 800);
    tabs.show();
    QApplication::processEvents();
    registers::RegisterPage& page = *tabs.page(1);
    const QStringList chosen = app.arguments().mid(1);
    const auto wanted = [&chosen](const QString& name) { return chosen.isEmpty() || chosen.contains(name); };
    widgets::DataGrid& grid = *page.grid();
    // As the session has the department's registers read and stored, the window answering.
    shown.copy().setRunner(dataset::runAside);
    for (Department* each : {&before, &shown, &after})
        each->uchet().openWorkingCopy();

    using Step = std::function<void(Department&)>;
    const auto compare = [&](const char* what, const Step& prepare, const Step& floor,
                             const std::function<void()>& onPage) {
        bench::Timed floorBefore{[&] { prepare(before); }, [&] { floor(before); }};
        bench::Timed pageTimed{[&] {
                                   prepare(shown);
                                   bench::settleWindow();
                               },
                               [&] {
                                   onPage();
                                   grid.repaint();
                               }};
        bench::Timed floorAfter{[&] { prepare(after); }, [&] { floor(after); }};
        bench::bestOfEach(kRounds, {&floorBefore, &pageTimed, &floorAfter});
        report(what, pageTimed.best, std::min(floorBefore.best, floorAfter.best));
    };
    const Step clear = [](Department& d) { clearOrder(d.copy()); };

    if (wanted(u"open"_s)) {
        const Step close = [](Department& d) { d.copy().close(); };
        compare(
            "open the register", close, [](Department& d) { d.uchet().openWorkingCopy(); },
            [&] { shown.uchet().openWorkingCopy(); });
    }
    if (wanted(u"scroll"_s)) {
        // The grid's pages painted against a plain table view of the same size, columns and row
        // height painting the same texts.
        ShownTexts texts(*grid.model());
        QTableView plain;
        plain.setModel(&texts);
        plain.resize(grid.size());
        plain.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
        plain.verticalHeader()->setVisible(grid.verticalHeader()->isVisible());
        for (int column = 0; column < texts.columnCount(); ++column) {
            plain.setColumnWidth(column, grid.columnWidth(column));
            plain.setColumnHidden(column, grid.isColumnHidden(column));
        }
        plain.show();
        bench::settleWindow();
        bench::Timed floor{[&] { plain.verticalScrollBar()->setValue(0); }, [&] { scrollDown(plain); }};
        bench::Timed paged{[&] { grid.verticalScrollBar()->setValue(0); }, [&] { scrollDown(grid); }};
        bench::bestOfEach(kScrollRounds, {&floor, &paged});
        report("scroll from top to bottom", paged.best, floor.best, "QTableView");
        const int steps =
            std::max(1, grid.verticalScrollBar()->maximum() / std::max(1, grid.verticalScrollBar()->pageStep()));
        std::printf("  %d pages painted, %.2f ms a page\n", steps, paged.best / steps);
    }
    if (wanted(u"sort"_s)) {
        compare(
            "title click with renumbering", clear,
            [](Department& d) {
                d.copy().setSortField(kSortColumn);
                d.uchet().renumberRows();
            },
            [&] { page.titleClicked(kSortColumn); });
    }
    if (wanted(u"filter"_s)) {
        compare(
            "filter on a text column", clear, [](Department& d) { d.copy().setFilter(textFilter(d.copy())); },
            [&] { shown.copy().setFilter(textFilter(shown.copy())); });
        // Each round another filter, so that the page paints rows it has not painted before.
        int round = 0;
        const auto prefix = [&round] { return u"Давление пара %1"_s.arg(round++ % 9 + 1); };
        compare(
            "a new filter each round", clear,
            [&](Department& d) { d.copy().setFilter(textFilter(d.copy(), prefix())); },
            [&] { shown.copy().setFilter(textFilter(shown.copy(), prefix())); });
    }
    if (wanted(u"search"_s))
        compare(
            "search reaching the last row", clear, [](Department& d) { searchLast(d.copy()); },
            [&] { searchLast(shown.copy()); });
    if (wanted(u"refresh"_s)) {
        // Against the data layer re-reading the rows alone; the page puts the changes back on top.
        const Step pending = [](Department& d) {
            clearOrder(d.copy());
            pendChanges(d.copy());
        };
        compare(
            "refresh with 100 pending changes", pending, [](Department& d) { d.copy().reload(); },
            [&] { page.refresh(); });
    }
    if (wanted(u"pauses"_s)) {
        clearOrder(shown.copy());
        bench::settleWindow();
        bench::reportPause(34, ("renumbering " + bench::count(kRows) + " rows").constData(),
                           bench::longestPause([&] { page.titleClicked(u"Завод№1"_s); }));
        bench::reportPause(34, ("saving " + bench::count(kRows) + " renumbered rows").constData(),
                           bench::longestPause([&] { page.save(); }));
        pendChanges(shown.copy());
        bench::settleWindow();
        bench::reportPause(34, ("refresh with " + bench::count(kPending) + " pending changes").constData(),
                           bench::longestPause([&] { page.refresh(); }));
    }
    return 0;
}
