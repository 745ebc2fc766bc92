// What the change history costs: a save of 5 000 edits and an import of 50 000 rows through the
// page store (which records them) against the same through the provider alone, and a row's
// history read from a history of 1 000 000 entries against the engine's indexed read of them.
#include "bench/common/department.h"
#include "bench/common/timing.h"
#include "data-model/changehistory.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "workstation/session/changehistory.h"
#include "workstation/session/pagestore.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <memory>

using namespace orvanta;

using namespace Qt::StringLiterals;

namespace {

// Also the number of rows each register is filled with before the save, so that edit() finds a row
// for every edit.
constexpr int kEdits = 5000;
constexpr int kImported = 50000;
constexpr int kEntries = 1000000;
// 1 000 000 entries over 20 000 keys make 50 entries per key, shared among three table names.
constexpr int kKeys = 20000;
constexpr int kRounds = 5;

// A register open on a working copy, bound to a store or not.
struct Register
{
    Register(const QString& file, session::PageStore* store)
        : database(engine::Database::open(file)), table(database, u"UCHET"_s), provider(table)
    {
        copy.setProvider(&provider);
        copy.open();
        // With no store the copy stays on its provider alone, which is the side measured without
        // history.
        if (store)
            store->bind(copy, session::Right::RegistersEdit, u"НомерПП"_s);
    }
    // The order of the members matters: the table is built on the open database and the provider
    // on the table, and destruction runs the other way, so the copy goes first.
    engine::Database database;
    engine::Table table;
    dataset::TableProvider provider;
    dataset::WorkingCopy copy;
};

void fillRegister(const QString& file, int rows)
{
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, u"UCHET"_s, rows, [](int i, bench::RowMaker& row) {
        row.set(u"НомерПП"_s, i + 1);
        row.set(u"ИзмерПараметр"_s, u"Давление пара %1"_s.arg(i % 40));
        row.set(u"Тип1"_s, u"Сапфир-22ДИ"_s);
        row.set(u"ДатаИзготовления1"_s, QDate(2015, 1, 1).addDays(i % 2000));
    });
}

// Posts one change to each of the first kEdits rows and leaves the saving to the caller. The round
// goes into the value, so row 0 gets Метран-5000 in round 1 and Метран-10000 in round 2: each post
// really changes its row.
void edit(dataset::WorkingCopy& copy, int round)
{
    for (int row = 0; row < kEdits; ++row) {
        copy.setCurrentRow(row);
        copy.setValue(u"Тип1"_s, u"Метран-%1"_s.arg(round * kEdits + row));
        copy.post();
    }
}

std::vector<std::vector<QVariant>> importedRows(const dataset::WorkingCopy& copy)
{
    // Each row is as wide as the copy's field list, and cells not set below stay null QVariants, N
    // among them.
    std::vector<std::vector<QVariant>> rows(kImported, std::vector<QVariant>(copy.fields().size()));
    for (int i = 0; i < kImported; ++i) {
        rows[std::size_t(i)][std::size_t(copy.fieldIndex(u"НомерПП"_s))] = i + 1;
        rows[std::size_t(i)][std::size_t(copy.fieldIndex(u"ИзмерПараметр"_s))] = u"Уровень %1"_s.arg(i % 50);
        rows[std::size_t(i)][std::size_t(copy.fieldIndex(u"Тип1"_s))] = u"Сапфир-22ДД"_s;
        rows[std::size_t(i)][std::size_t(copy.fieldIndex(u"Завод№1"_s))] = QString::number(100000 + i);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The store's callback holds this by reference, so it is declared before the store and
    // outlives it.
    session::UserRights granted;
    granted.grant(session::Right::RegistersEdit);
    session::PageStore store([&granted] { return granted; }, [] { return u"Иванов И.И."_s; });

    {
        const QString with = dir.filePath(u"with.adb"_s);
        const QString without = dir.filePath(u"without.adb"_s);
        fillRegister(with, kEdits);
        fillRegister(without, kEdits);
        Register recorded(with, &store);
        Register bare(without, nullptr);
        // Each side counts its own rounds, so both write the same values in the same round.
        int roundWith = 0;
        int roundWithout = 0;
        // The edits are made in the first step and the second is the save alone, so posting them
        // stays out of the comparison.
        bench::Timed saveWith{[&] { edit(recorded.copy, ++roundWith); }, [&] { recorded.copy.applyUpdates(); }};
        bench::Timed saveWithout{[&] { edit(bare.copy, ++roundWithout); }, [&] { bare.copy.applyUpdates(); }};
        bench::bestOfEach(kRounds, {&saveWith, &saveWithout});
        // One entry is expected per edit, and the rounds add up in the same file: 5 × 5 000 = 25
        // 000. Any other count ends the run before a ratio is printed.
        if (engine::Table(recorded.database, datamodel::historyTableName()).recordCount() != qint64(kRounds) * kEdits) {
            std::printf("the save with history recorded a wrong count of entries\n");
            return 1;
        }
        bench::report(36, "save of 5 000 edits", "history ", saveWith.best, "without", saveWithout.best, 1.3);
    }

    {
        const QString empty = dir.filePath(u"empty.adb"_s);
        bench::createDepartment(empty).close();
        std::unique_ptr<Register> recorded;
        std::unique_ptr<Register> bare;
        std::vector<std::vector<QVariant>> rows;
        int files = 0;
        // Gives a side a new register for each round: the old one is closed first, then the empty
        // department is copied under the next number, import1.adb, import2.adb and so on. Without
        // this a later round would import into a table that already holds rows.
        const auto fresh = [&](std::unique_ptr<Register>& reg, session::PageStore* bound) {
            reg.reset();
            const QString file = dir.filePath(u"import%1.adb"_s.arg(++files));
            engine::Database::copyDatabase(empty, file);
            reg = std::make_unique<Register>(file, bound);
            // The rows are made once, from the first copy opened, and serve both sides, as every
            // file here has the same columns.
            if (rows.empty())
                rows = importedRows(reg->copy);
        };
        // Unlike the save above, appending the rows is measured together with applying them.
        bench::Timed importWith{[&] { fresh(recorded, &store); },
                                [&] {
                                    recorded->copy.appendRows(rows);
                                    recorded->copy.applyUpdates();
                                }};
        bench::Timed importWithout{[&] { fresh(bare, nullptr); },
                                   [&] {
                                       bare->copy.appendRows(rows);
                                       bare->copy.applyUpdates();
                                   }};
        bench::bestOfEach(3, {&importWith, &importWithout});
        // Every round starts from an empty file, so the last one holds the entries of a single
        // import, not of all the rounds.
        if (engine::Table(recorded->database, datamodel::historyTableName()).recordCount() != kImported) {
            std::printf("the import with history recorded a wrong count of entries\n");
            return 1;
        }
        bench::report(36, "import of 50 000 rows", "history ", importWith.best, "without", importWithout.best, 1.3);
    }

    {
        const QString file = dir.filePath(u"history.adb"_s);
        engine::Database database = bench::createDepartment(file);
        const QString fields = uR"([{"Поле":"Тип1","Было":"Сапфир-22ДИ","Стало":"Метран-100"}])"_s;
        bench::writeRows(database, datamodel::historyTableName(), kEntries, [&](int i, bench::RowMaker& row) {
            // One entry per second, so the times rise with the row number, from 1 January 08:00 to
            // 12 January 21:46:39.
            row.set(u"Время"_s, QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(i));
            row.set(u"Пользователь"_s, u"Иванов И.И."_s);
            row.set(u"Компьютер"_s, u"asu-12"_s);
            // Keys shared by the registers, as their N are.
            row.set(u"Таблица"_s, i % 3 == 0 ? u"UCHET"_s : i % 3 == 1 ? u"UCHET1"_s : u"Personal"_s);
            // Key 7 falls on entries 7, 20007, 40007 and so on; 17 of its 50 belong to UCHET, the
            // first being 20007.
            row.set(u"Ключ"_s, QString::number(i % kKeys));
            row.set(u"Действие"_s, u"Изменение"_s);
            row.set(u"Поля"_s, fields);
        });
        std::printf("history: %d entries, %d keys\n", kEntries, kKeys);
        std::size_t shown = 0;
        qint64 read = 0;
        int key = 0;
        // Both sides advance the same counter, so each call reads a key not read before: 7, then
        // 14, then 21.
        bench::Timed history{
            [] {},
            [&] { shown = session::rowHistory(database, u"UCHET"_s, QString::number(++key * 7 % kKeys)).size(); }};
        bench::Timed indexed{[] {},
                             [&] {
                                 engine::Table table(database, datamodel::historyTableName(), u"a"_s);
                                 // The range is on the key alone and yields the entries of all
                                 // three tables, so the loop has to compare the table name of
                                 // each.
                                 table.setRange(u"Ключ"_s, QString::number(++key * 7 % kKeys));
                                 engine::Reader reader = table.read();
                                 while (reader.next())
                                     read += reader.utf8(int(datamodel::HistoryColumn::Table)) == "UCHET" ? 1 : 0;
                             }};
        bench::bestOfEach(20, {&history, &indexed});
        std::printf("a row's history: %zu entries\n", shown);
        bench::report(36, "a row's history of 1 000 000", "history ", history.best, "engine", indexed.best, 2.0);
    }
    return 0;
}
