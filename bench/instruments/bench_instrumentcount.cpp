// The count of instruments per model over 1 000 models and BENCH_ROWS instruments (100 000 unless
// set), in one run:
// the data layer's count over the two working copies, the page's count button (grids, progress
// bar, message) and an SQL GROUP BY over the same Instrument table. Run with
// QT_QPA_PLATFORM=offscreen.
#include "bench/common/department.h"
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/table.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/instruments/instrumentcount.h"
#include "workstation/instruments/instrumentlists.h"
#include "workstation/session/session.h"

#include <QApplication>
#include <QHash>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kModels = 1000;
const int kInstruments = bench::rows(100000);
constexpr int kRounds = 7;

QString modelName(int i)
{
    return u"Метран-%1-ДИ"_s.arg(100 + i);
}

void fill(const QString& file)
{
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, u"Marki"_s, kModels, [](int i, bench::RowMaker& row) {
        row.set(u"NRec"_s, i + 1);
        row.set(u"NameMarki"_s, modelName(i));
    });
    bench::writeRows(database, u"Instrument"_s, kInstruments, [](int i, bench::RowMaker& row) {
        row.set(u"Num"_s, i + 1);
        // A few names match no model; every tenth instrument is an indicator.
        row.set(u"Наименование"_s, modelName((i * 7919) % (kModels + 20)));
        row.set(u"Индикатор"_s, i % 10 == 0 ? u"Да"_s : u"Нет"_s);
        row.set(u"Место уст-ки"_s, u"Котлоагрегат ТП-%1"_s.arg(i % 12));
    });
}

void report(const char* what, double ours, double sql)
{
    bench::report(28, what, "", ours, "SQL GROUP BY", sql, 2);
}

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

    // The GROUP BY the count stands against: every instrument that is not an indicator, by name,
    // the result read in full into a hash as the count's own is.
    const engine::Database& database = session.department().database();
    const QString sql = u"SELECT %1, count(*) FROM %2 WHERE %3 IS NOT ?1 GROUP BY %1"_s.arg(
        engine::sql::quote(u"Наименование"_s), engine::sql::quote(u"Instrument"_s), engine::sql::quote(u"Индикатор"_s));
    QHash<QByteArray, int> groupedCounts;
    const double grouped = bench::bestOf(
        kRounds, [] {},
        [&] {
            engine::sql::Statement statement(*database.connection(), sql);
            engine::sql::bind(statement.get(), 1, u"Да"_s);
            QHash<QByteArray, int> counts;
            while (sqlite3_step(statement.get()) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
                counts.insert(QByteArray(text, sqlite3_column_bytes(statement.get(), 0)),
                              sqlite3_column_int(statement.get(), 1));
            }
            groupedCounts = std::move(counts);
        });

    instruments::InstrumentLists lists;
    lists.reconnect(file);
    lists.openModels(database);
    const double layer = bench::bestOf(
        kRounds, [&] { lists.models()->cancelChanges(); },
        [&] { instruments::countInstrumentsPerModel(*lists.models(), *lists.instruments()); });

    // Both give the same numbers.
    int disagree = 0;
    const dataset::WorkingCopy& models = *lists.models();
    for (int row = 0; row < models.recordCount(); ++row) {
        const QByteArray name = models.value(row, models.fieldIndex(u"NameMarki"_s)).toString().toUtf8();
        disagree += models.value(row, models.fieldIndex(u"Всего"_s)).toInt() != groupedCounts.value(name, 0);
    }

    gui::UserRightsTable rights;
    QProgressBar progress;
    progress.setRange(0, 100);
    gui::PageContext context{session, session.store(), rights, progress, nullptr, dir.path()};
    instruments::InstrumentPage page(context);
    page.resize(1024, 708);
    page.show();
    page.activate(context);
    QCoreApplication::processEvents();
    auto* count = qobject_cast<QToolButton*>(page.control(u"modelCount"_s));
    const double onPage = bench::bestOf(
        kRounds,
        [&] {
            page.lists().models()->cancelChanges();
            QCoreApplication::processEvents();
        },
        [&] { count->click(); });

    std::printf("%d models, %d instruments; %lld names grouped; counts %s\n", kModels, kInstruments,
                qint64(groupedCounts.size()), disagree == 0 ? "agree" : "DISAGREE");
    report("count, data layer", layer, grouped);
    report("count, page button", onPage, grouped);
    return 0;
}
