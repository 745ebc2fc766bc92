// A 50 000-row UCHET register shown on its register page against the same operation of the data
// layer without any grid, in one run: opening, scrolling from top to bottom, a title click with
// renumbering, a filter on a text column (the same each round, and a new one each round, whose rows
// the grid has not painted before) and a search that reaches the last row. Then the
// longest time the event loop waited while the page renumbered and saved, with a timer asking
// every 10 ms. Run with QT_QPA_PLATFORM=offscreen; name measurements (open, scroll, sort, filter,
// search, pauses) to run only those.
#include "bench/common/department.h"
#include "bench/common/timing.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messageservice.h"
#include "platform/widgets/programstyle.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/registers/departmentregisters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 50000;
constexpr int kRounds = 5;
constexpr int kScrollRounds = 1; // painting every page of 50 000 rows takes seconds
const QString kSortColumn = u"ГдеИзмеряется"_s;
const QString kFilterColumn = u"ИзмерПараметр"_s;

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

void report(const char* what, double page, double floor)
{
    bench::report(34, what, "page ", page, "data layer", floor, 1.5);
}

// One department: the registers, and (for the page side) the tabs over them.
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
dataset::WorkingCopy::RowPredicate textFilter(const dataset::WorkingCopy& copy, const QString& prefix = u"Давление пара 1"_s)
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

// The longest wait of a 10 ms timer while run() runs.
double longestPause(const std::function<void()>& run)
{
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    tick.start();
    since.start();
    run();
    longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
    return longest;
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

    Department bare(file);
    Department shown(file);
    QProgressBar progress;
    progress.setRange(0, 100);
    registers::RegisterTabs tabs(shown.registers, {&shown.database, &progress});
    tabs.resize(1400, 800);
    tabs.show();
    QApplication::processEvents();
    registers::RegisterPage& page = *tabs.page(1);
    const QStringList chosen = app.arguments().mid(1);
    const auto wanted = [&chosen](const QString& name) { return chosen.isEmpty() || chosen.contains(name); };
    widgets::DataGrid& grid = *page.grid();

    bare.uchet().openWorkingCopy();
    shown.uchet().openWorkingCopy();
    if (wanted(u"open"_s)) {
    const double openFloor = bench::bestOf(kRounds, [&] { bare.copy().close(); }, [&] { bare.uchet().openWorkingCopy(); });
    const double openPage = bench::bestOf(kRounds, [&] { shown.copy().close(); }, [&] {
        shown.uchet().openWorkingCopy();
        grid.repaint();
    });
    report("open the register", openPage, openFloor);
    }
    if (wanted(u"scroll"_s)) {

    // Scrolling: every row's shown cells painted against every row's shown cells read.
    const QStringList fields = grid.columnLayout().fieldNames();
    std::vector<int> shownFields;
    for (const QString& f : fields)
        shownFields.push_back(bare.copy().fieldIndex(f));
    const double scrollFloor = bench::bestOf(kRounds, [] {}, [&] {
        qsizetype characters = 0;
        for (int row = 0; row < bare.copy().recordCount(); ++row)
            for (int f : shownFields)
                characters += bare.copy().value(row, f).toString().size();
        if (characters == 0)
            std::printf("no text\n");
    });
    const double scrollPage = bench::bestOf(kScrollRounds, [&] { grid.verticalScrollBar()->setValue(0); }, [&] {
        QScrollBar* bar = grid.verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            grid.viewport()->repaint();
        }
    });
    report("scroll from top to bottom", scrollPage, scrollFloor);
    const int steps = std::max(1, grid.verticalScrollBar()->maximum() / std::max(1, grid.verticalScrollBar()->pageStep()));
    std::printf("  %d pages painted, %.2f ms a page\n", steps, scrollPage / steps);
    }
    if (wanted(u"sort"_s)) {

    const double sortFloor = bench::bestOf(kRounds, [&] { clearOrder(bare.copy()); }, [&] {
        bare.copy().setSortField(kSortColumn);
        bare.uchet().renumberRows();
    });
    const double sortPage = bench::bestOf(kRounds, [&] { clearOrder(shown.copy()); }, [&] {
        page.titleClicked(kSortColumn);
        grid.repaint();
    });
    report("title click with renumbering", sortPage, sortFloor);
    }
    if (wanted(u"filter"_s)) {

    const double filterFloor = bench::bestOf(kRounds, [&] { clearOrder(bare.copy()); }, [&] { bare.copy().setFilter(textFilter(bare.copy())); });
    const double filterPage = bench::bestOf(kRounds, [&] { clearOrder(shown.copy()); }, [&] {
        shown.copy().setFilter(textFilter(shown.copy()));
        grid.repaint();
    });
    report("filter on a text column", filterPage, filterFloor);
    // Each round another filter, so that the grid paints rows it has not painted before.
    int floorRound = 0;
    int pageRound = 0;
    const auto prefix = [](int round) { return u"Давление пара %1"_s.arg(round % 9 + 1); };
    const double newFloor = bench::bestOf(kRounds, [&] { clearOrder(bare.copy()); },
                                   [&] { bare.copy().setFilter(textFilter(bare.copy(), prefix(floorRound++))); });
    const double newPage = bench::bestOf(kRounds, [&] { clearOrder(shown.copy()); }, [&] {
        shown.copy().setFilter(textFilter(shown.copy(), prefix(pageRound++)));
        grid.repaint();
    });
    report("a new filter each round", newPage, newFloor);
    }
    if (wanted(u"search"_s)) {

    const double searchFloor = bench::bestOf(kRounds, [&] { clearOrder(bare.copy()); }, [&] { searchLast(bare.copy()); });
    const double searchPage = bench::bestOf(kRounds, [&] { clearOrder(shown.copy()); }, [&] {
        searchLast(shown.copy());
        grid.repaint();
    });
    report("search reaching the last row", searchPage, searchFloor);
    }
    if (wanted(u"pauses"_s)) {

    clearOrder(shown.copy());
    const double renumberPause = longestPause([&] { page.titleClicked(u"Завод№1"_s); });
    std::printf("%-34s longest pause %7.2f ms (target <= 200)%s\n", "renumbering 50 000 rows", renumberPause,
                renumberPause <= 200 ? "" : "  MISSED");
    const double savePause = longestPause([&] { page.save(); });
    std::printf("%-34s longest pause %7.2f ms (target <= 200)%s\n", "saving 50 000 renumbered rows", savePause,
                savePause <= 200 ? "" : "  MISSED");
    }
    return 0;
}
