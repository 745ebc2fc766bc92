// The verification schedule of 100 000 instruments in one run: the schedule window's rows (due
// dates, the period's filter, the listed columns) from the instrument list against one SQL query
// of the engine computing the same due dates and filter; and the instrument page's opening with
// its row marks against without them. Run with QT_QPA_PLATFORM=offscreen.
#include "bench/common/department.h"
#include "bench/common/timing.h"
#include "bench/common/window.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/private/sql.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/instruments/instrumentlists.h"
#include "workstation/schedule/schedule.h"
#include "workstation/schedule/schedulerows.h"
#include "workstation/session/session.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kInstruments = 100000;
constexpr int kRounds = 7;
const QDate today(2025, 3, 10);

void fill(const QString& file)
{
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, u"Instrument"_s, kInstruments, [](int i, bench::RowMaker& row) {
        row.set(u"Num"_s, i + 1);
        row.set(u"Наименование"_s, u"Метран-%1-ДИ"_s.arg(100 + i % 300));
        row.set(u"Тип"_s, u"ДИ-%1"_s.arg(i % 40));
        row.set(u"Заводской №"_s, QString::number(100000 + i));
        row.set(u"Место уст-ки"_s, u"Котлоагрегат ТП-%1"_s.arg(i % 12));
        // Last verifications over three years, yearly or two-yearly; one in fifty without a
        // periodicity, one in ten with a stored next date.
        const QDate last = QDate(2022, 1, 1).addDays((i * 37) % 1100);
        const int period = i % 2 == 0 ? 12 : 24;
        if (i % 50 != 0)
            row.set(u"Периодичность пов-ки"_s, period);
        row.set(u"Дата последней пов"_s, QDateTime(last, QTime(0, 0)));
        if (i % 10 == 0)
            row.set(u"Дата последующей пов"_s, QDateTime(last.addMonths(period), QTime(0, 0)));
    });
}

// What one schedule row holds, as the query delivers it.
struct SqlRow
{
    QString name, type, serial, place, last;
    qint64 period;
    QString next;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    widgets::MessageService::install(std::make_unique<widgets::RecordingMessageService>());
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bench.adb"_s);
    fill(file);
    session::Session session;
    session.department().open(file);
    const engine::Database& database = session.department().database();

    const schedule::Period period = schedule::quarterOf(today);
    const auto q = engine::sql::quote;
    // The next date: the stored one, else the last plus the periodicity in months; listed when
    // overdue, in the period or unknown.
    const QString next = u"coalesce(substr(%1, 1, 10), date(substr(%2, 1, 10), '+' || %3 || ' months'))"_s.arg(
        q(u"Дата последующей пов"_s), q(u"Дата последней пов"_s), q(u"Периодичность пов-ки"_s));
    const QString sql = u"SELECT %1, %2, %3, %4, %5, %6, n FROM (SELECT *, %7 AS n FROM %8) "
                        "WHERE n IS NULL OR n < ?1 OR n BETWEEN ?2 AND ?3"_s.arg(
                            q(u"Наименование"_s), q(u"Тип"_s), q(u"Заводской №"_s), q(u"Место уст-ки"_s),
                            q(u"Дата последней пов"_s), q(u"Периодичность пов-ки"_s), next, q(u"Instrument"_s));
    std::size_t sqlRows = 0;
    const auto text = [](sqlite3_stmt* s, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    };
    bench::Timed query{[] {},
                       [&] {
                           engine::sql::Statement statement(*database.connection(), sql);
                           engine::sql::bind(statement.get(), 1, today.toString(Qt::ISODate));
                           engine::sql::bind(statement.get(), 2, period.from.toString(Qt::ISODate));
                           engine::sql::bind(statement.get(), 3, period.to.toString(Qt::ISODate));
                           std::vector<SqlRow> rows;
                           while (sqlite3_step(statement.get()) == SQLITE_ROW) {
                               sqlite3_stmt* s = statement.get();
                               rows.push_back({text(s, 0), text(s, 1), text(s, 2), text(s, 3), text(s, 4),
                                               sqlite3_column_int64(s, 5), text(s, 6)});
                           }
                           sqlRows = rows.size();
                       }};

    instruments::InstrumentLists lists;
    lists.reconnect(file);
    std::size_t ourRows = 0;
    bench::Timed ours{[] {},
                      [&] {
                          const auto entries =
                              schedule::scheduleOf(*lists.instruments(), period, today, schedule::PeriodUnit::Months);
                          ourRows = schedule::scheduleRows(*lists.instruments(), entries).rows.size();
                      }};
    bench::bestOfEach(kRounds, {&query, &ours});

    // The page's opening: the list read afresh and the grid painted, with and without the marks.
    gui::UserRightsTable rights;
    QProgressBar progress;
    progress.setRange(0, 100);
    gui::PageContext context{session, session.store(), rights, progress, nullptr, dir.path()};
    instruments::InstrumentPage page(context);
    page.resize(1024, 708);
    page.show();
    page.setToday(today);
    page.activate(context);
    bench::settleWindow();
    widgets::DataGrid& grid = *page.instrumentGrid();
    const auto open = [&] {
        page.activate(context);
        grid.repaint();
        grid.verticalHeader()->repaint();
        bench::settleWindow();
    };
    bench::Timed marked{[&] { grid.setRowMarker([&page](int row) { return page.rowMark(row); }, u"⚠"_s); }, open};
    bench::Timed plain{[&] { grid.setRowMarker(nullptr); }, open};
    bench::bestOfEach(kRounds, {&marked, &plain});

    std::printf("%d instruments; schedule of %s..%s: %zu rows ours, %zu rows by SQL (month ends differ)\n",
                kInstruments, qPrintable(period.from.toString(Qt::ISODate)),
                qPrintable(period.to.toString(Qt::ISODate)), ourRows, sqlRows);
    bench::report(28, "schedule of the quarter", "", ours.best, "one SQL query", query.best, 1.5);
    bench::report(28, "page opening with marks", "", marked.best, "without", plain.best, 1.2);
    return 0;
}
