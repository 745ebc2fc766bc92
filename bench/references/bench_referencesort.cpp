// A title click on a reference list of BENCH_ROWS rows (10 000 unless set), in one run: the list sorted by its value
// column and renumbered in one transaction, by the data layer alone and by the page's list
// (grid and navigator frozen meanwhile), against the data layer's own sort (the engine reading
// the table in that order) and one transaction of updates writing the new numbers. Each round
// starts from the same file. Run with QT_QPA_PLATFORM=offscreen.
#include "bench/common/department.h"
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "data-model/schema.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/references/private/referencelistview.h"
#include "workstation/references/referencelist.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(10000);
constexpr int kRounds = 5;
const QString kTable = u"Parametr"_s;
const QString kNumber = u"НомерПП"_s;
const QString kValue = u"ИзмеряемыйПараметр"_s;

void fill(const QString& file)
{
    static const QStringList words{u"Давление"_s, u"Температура"_s, u"Расход"_s,     u"Уровень"_s,
                                   u"Ёмкость"_s,  u"Перепад"_s,     u"Разрежение"_s, u"Вибрация"_s};
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, kTable, kRows, [](int i, bench::RowMaker& row) {
        row.set(kNumber, i + 1);
        row.set(kValue, u"%1 %2 точка %3"_s.arg(words.at((i * 7) % words.size())).arg((i * 7919) % 997).arg(i % 13));
    });
}

struct Round
{
    QString pristine;
    QString file;
    engine::Database database;

    // The file as it was before the first click, opened anew.
    void reset()
    {
        database = {};
        QFile::remove(file);
        QFile::copy(pristine, file);
        database = engine::Database::open(file);
    }
};

void report(const char* what, double ours, double floor)
{
    bench::report(34, what, "", ours, "data layer", floor, 2);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    widgets::MessageService::install(std::make_unique<widgets::RecordingMessageService>());
    QTemporaryDir dir;
    Round round{dir.filePath(u"pristine.adb"_s), dir.filePath(u"bench.adb"_s), {}};
    fill(round.pristine);
    const datamodel::ReferencePageList& info = *datamodel::findReferencePageList(kTable);

    // The floor: the engine reads the table in the new order, and one transaction writes each
    // row's new number, matched by all its values as every write of the data layer is.
    const double floor = bench::bestOf(
        kRounds, [&] { round.reset(); },
        [&] {
            engine::Table table(round.database, kTable);
            table.setOrderBy(kValue);
            const std::vector<engine::Table::Row> rows = table.rows();
            const std::size_t number = std::size_t(table.requireField(kNumber));
            round.database.transaction([&] {
                qint64 n = 0;
                for (const engine::Table::Row& before : rows) {
                    engine::Table::Row after = before;
                    after[number] = ++n;
                    if (after[number] != before[number])
                        table.updateMatching(before, after);
                }
            });
        });

    references::ReferenceList list(info);
    const double layer = bench::bestOf(
        kRounds,
        [&] {
            list.close();
            round.reset();
            list.open(round.database);
        },
        [&] { list.sortBy(kValue, true); });
    list.close();

    references::ReferenceList shown(info);
    references::ReferenceListView view(shown, 6, 44);
    view.resize(345, 400);
    view.show();
    const double page = bench::bestOf(
        kRounds,
        [&] {
            shown.close();
            round.reset();
            shown.open(round.database);
            QCoreApplication::processEvents();
        },
        [&] { view.sortBy(kValue); });

    std::printf("%d rows of %s, sorted by %s and renumbered\n", kRows, qPrintable(kTable), qPrintable(kValue));
    report("title click, data layer", layer, floor);
    report("title click, page list", page, floor);
    return 0;
}
