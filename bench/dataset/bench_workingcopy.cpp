// A UCHET register of BENCH_ROWS rows (50 000 unless set) through its chain (engine table,
// provider, working copy) against the bare floor on the same data in the same run: loading
// (SELECT * into vectors), ordering by a text column with renumbering (collation keys,
// std::stable_sort, one pass), applying an edit to every tenth row (one transaction of bound
// UPDATEs by key) and the copy's memory (the raw bytes of the values). Prints each pair and the
// ratio. Then rows put in the middle against the same rows put at the end: one at a time, and an
// import of a quarter of the register's rows from a workbook. Name measurements (load, memory,
// sort, apply, insert, import) to run only those.
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "data-model/schema.h"
#include "platform/office/exportsource.h"
#include "platform/office/sheetimport.h"
#include "platform/office/tableexport.h"
#include "platform/office/workbook.h"
#include "workstation/registers/registerchain.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <numeric>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <variant>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one file of generated register rows, copies it, and then times the working copy on the
// first file against plain SQLite and standard library code on the second, so edits on one side do
// not reach the other. One chain and one working copy serve all the measurements, which run in a
// fixed order whatever the order of the arguments. Because that copy is shared, a measurement
// starts by putting it into a known state: closed, unsorted, or with its changes cancelled.
// Setting up is kept in a step of its own, apart from the timed one.
const int kRows = bench::rows(50000);
// At least one edit even below ten rows, which also keeps the divisor in kRows / kEdits above
// zero. That quotient is the distance between edited rows: 50000 rows give 5000 edits, 10 apart,
// and 25 rows give 2 edits, 12 apart, so the last one still falls inside the register.
const int kEdits = std::max(1, kRows / 10);
constexpr int kRounds = 7;
// Serves twice: as the sort key, and as the text column that the apply and insert measurements
// write to.
const QString kSortColumn = u"ГдеИзмеряется"_s;

const datamodel::RegisterChain& uchetChain()
{
    // Precondition: the data model knows a register under this name, since the result of the
    // lookup is dereferenced at once.
    return *datamodel::findRegister(u"UCHET"_s);
}

// Register rows as a department keeps them: repeated equipment and instrument names with
// numbers, some cells empty.
engine::Table::Row sampleRow(QRandomGenerator& random, const engine::TableSchema& schema)
{
    static const QStringList parameters{u"Давление пара"_s,      u"Температура питательной воды"_s,
                                        u"Расход газа"_s,        u"Уровень в барабане"_s,
                                        u"Разрежение в топке"_s, u"Давление масла"_s};
    static const QStringList places{u"Котлоагрегат ТП-%1, паропровод острого пара"_s,
                                    u"Турбина Т-%1, маслосистема"_s,
                                    u"Деаэратор ДСА-%1"_s,
                                    u"ПВД-%1, отметка 12,5 м"_s,
                                    u"Ёмкость запаса конденсата %1"_s,
                                    u"Сетевой подогреватель ПСВ-%1"_s};
    static const QStringList types{u"Метран-100-ДИ"_s, u"Сапфир-22М"_s, u"АИР-20"_s,
                                   u"ТСП-1088"_s,      u"Диск-250"_s,   u"КСП-4"_s};
    // The upper bound is exclusive, so the index runs from 0 to size - 1; the list must not be
    // empty.
    auto pick = [&](const QStringList& list) { return list.at(qsizetype(random.bounded(int(list.size())))); };
    // Leaves about one cell in ten null. The value is already built when this draw is made, so a
    // blanked cell has still used up its own random numbers.
    auto maybe = [&](QVariant v) { return random.bounded(10) == 0 ? QVariant() : v; };
    // The bound is exclusive, so the latest date is 14999 days after the start, in January 2016.
    const QDate made = QDate(1975, 1, 1).addDays(random.bounded(15000));
    // Cells that are not set by name below stay null, the key among them; the caller fills index 1
    // itself.
    engine::Table::Row row(schema.fields.size());
    auto set = [&](const char16_t* name, QVariant v) {
        // Found by name, so the calls below need not follow the column order, but the name must
        // exist in the schema because the index is used directly.
        row[std::size_t(schema.fieldIndex(QString::fromUtf16(name)))] = std::move(v);
    };
    set(u"КодВида", random.bounded(1, 40));
    set(u"ИзмерПараметр", pick(parameters));
    set(u"ГдеИзмеряется", pick(places).arg(random.bounded(1, 900)));
    set(u"ПределИзмерения", maybe(u"0-%1 кПа"_s.arg(random.bounded(1, 100) * 10)));
    set(u"Тип1", maybe(pick(types)));
    set(u"Погрешность1", maybe(u"0,5"_s));
    set(u"ДатаИзготовления1", maybe(made));
    set(u"Завод№1", maybe(QString::number(random.bounded(100000, 999999))));
    set(u"Тип2", maybe(pick(types)));
    set(u"Погрешность2", maybe(u"1,0"_s));
    set(u"Завод№2", maybe(QString::number(random.bounded(100000, 999999))));
    set(u"ДатаИзготовления2", maybe(made.addYears(1)));
    set(u"УчетНомер", maybe(random.bounded(100000, 200000)));
    set(u"Pp", maybe(u"%1,5"_s.arg(random.bounded(1, 99))));
    set(u"Tp", maybe(QString::number(random.bounded(20, 560))));
    set(u"P", maybe(u"%1,25"_s.arg(random.bounded(1, 99))));
    return row;
}

// The ratio is the copy's figure over the floor's, so lower is better and a ratio equal to the
// target passes: 30 against 20 gives 1.50, which meets 1.5. A miss is only printed and does not
// change the exit code.
void report(const char* what, double ours, double floor, double target, const char* unit = "ms")
{
    std::printf("%-44s copy %10.2f %s   floor %10.2f %s   ratio %5.2f (target <= %.1f)%s\n", what, ours, unit, floor,
                unit, ours / floor, target, ours / floor <= target ? "" : "  MISSED");
}

using RawCell = std::variant<std::monostate, qint64, std::string>;

// Owns a connection that goes around the engine altogether. Statements made on it must be
// finalized before it is destroyed, because sqlite3_close refuses to close a connection that still
// has some.
struct Raw
{
    sqlite3* db = nullptr;
    explicit Raw(const QString& file)
    {
        // Without SQLITE_OPEN_CREATE a wrong path gives an error and not a new empty database.
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Closing a null handle does nothing in SQLite.
    ~Raw() { sqlite3_close(db); }
};

// The floor for loading: each row becomes a vector of cells that own their values, in the column
// order of the table, with nulls left as std::monostate.
std::vector<std::vector<RawCell>> selectAll(sqlite3* db)
{
    std::vector<std::vector<RawCell>> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM UCHET", -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    // Stops at the end of the rows and equally at an error, in which case the rows read so far are
    // returned.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<RawCell> row(std::size_t(columns), RawCell{});
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                row[std::size_t(i)] = qint64(sqlite3_column_int64(statement, i));
                break;
            // Takes text, and also any real or blob value, which SQLite hands over as text here.
            default:
                // The bytes are copied because SQLite's pointer holds only until the next step or
                // finalize.
                row[std::size_t(i)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                                  std::size_t(sqlite3_column_bytes(statement, i)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

std::size_t heapInUse()
{
    // Bytes that glibc's allocator counts as handed out in the whole process, so only the
    // difference between two readings says something about the copy.
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the objects that open files in it, so it is destroyed after them and removes
    // the directory last.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Отдел.adb"_s);
    const QString floorFile = dir.filePath(u"Отдел-floor.adb"_s);
    const engine::TableSchema& schema = *datamodel::findTable(u"UCHET"_s);
    {
        // The block ends the writing table and database before the file is copied below.
        engine::Database database = engine::Database::create(file);
        database.createTable(schema);
        engine::Table table(database, schema.name);
        // A fixed seed gives the same rows in every run, so results of different runs can be
        // compared.
        QRandomGenerator random(1985);
        database.transaction([&] {
            for (int i = 0; i < kRows; ++i) {
                engine::Table::Row row = sampleRow(random, schema);
                // Running number from 1, in insertion order. The key in cell 0 is left null for
                // the database to assign.
                row[1] = i + 1;
                table.insert(std::move(row));
            }
        });
    }
    // Taken after the fill and before any measurement, so both sides start from the same rows and
    // the same keys.
    QFile::copy(file, floorFile);

    engine::Database database = engine::Database::open(file);
    registers::RegisterChain chain(uchetChain());
    chain.openTable(database);
    // This reference is used to the end of main while the copy behind it is closed and opened many
    // times, so the chain has to outlive all the measurements.
    dataset::WorkingCopy& copy = *chain.workingCopy();
    Raw raw(floorFile);
    std::printf("UCHET: %d rows, %zu columns\n", kRows, schema.fields.size());
    const QStringList chosen = app.arguments().mid(1);
    // No names on the command line means all measurements run.
    const auto wanted = [&chosen](const QString& name) { return chosen.isEmpty() || chosen.contains(name); };
    // Opened here whatever was chosen, since sort, apply, insert and import need an open copy even
    // when load and memory are skipped.
    chain.openWorkingCopy();

    // Loading.
    std::size_t floorCells = 0;
    if (wanted(u"load"_s)) {
        // Closing is the untimed step, so each round loads from nothing; the last round leaves the
        // copy open for what follows.
        const double loadMs = bench::bestOf(
            kRounds, [&](int) { copy.close(); }, [&](int) { chain.openWorkingCopy(); });
        // Nothing to prepare, as selectAll builds new vectors on every call. Adding up the row
        // counts uses the result, and the exit code reads the total.
        const double floorLoadMs = bench::bestOf(
            kRounds, [](int) {}, [&](int) { floorCells += selectAll(raw.db).size(); });
        report("load the working copy", loadMs, floorLoadMs, 2.0);
        // The provider's share alone; what remains of the load time is spent in the working copy.
        const double providerMs = bench::bestOf(
            kRounds, [](int) {}, [&](int) { floorCells += chain.provider()->getRecords(-1).rows.size(); });
        std::printf("  of which the provider's packet             %10.2f ms\n", providerMs);
    }

    // Memory: what the copy holds against the bytes of the values themselves.
    if (wanted(u"memory"_s)) {
        // Closed before the first heap reading, otherwise the memory of the copy already open
        // would be counted in it and hide the growth.
        copy.close();
        const std::size_t heapBefore = heapInUse();
        chain.openWorkingCopy();
        const std::size_t heapAfter = heapInUse();
        std::size_t rawBytes = 0;
        // Runs after the second heap reading, so these vectors do not count towards it. An integer
        // adds 8 bytes, a text its UTF-8 length and a null nothing: a row of one number, the text
        // "КСП-4" (8 bytes) and a null adds 16.
        for (const auto& row : selectAll(raw.db)) {
            for (const RawCell& cell : row) {
                if (std::holds_alternative<qint64>(cell))
                    rawBytes += sizeof(qint64);
                else if (const auto* text = std::get_if<std::string>(&cell))
                    rawBytes += text->size();
            }
        }
        report("working copy memory (memoryUsage)", double(copy.memoryUsage()) / 1048576.0,
               double(rawBytes) / 1048576.0, 3.0, "MB");
        std::printf("  heap growth while opening (malloc)        %10.2f MB\n",
                    double(heapAfter - heapBefore) / 1048576.0);
    }

    // Ordering by a text column and renumbering, in turns with the floor.
    if (wanted(u"sort"_s)) {
        // Clearing the sort and cancelling the numbers written by the last round make each round
        // sort from the unsorted order; otherwise later rounds would meet rows already in order.
        bench::Timed sorted{[&] {
                                copy.setSortField({});
                                copy.cancelChanges();
                            },
                            [&] {
                                copy.setSortField(kSortColumn);
                                // Must follow the sort, since the measurement is of numbering rows
                                // in their sorted order.
                                const registers::Outcome outcome = chain.renumberRows();
                                if (!outcome.ok)
                                    std::printf("renumbering failed: %s\n", qPrintable(outcome.reason));
                            }};
        // Decoded once, outside the timing, so the floor starts from ready QStrings. Nulls become
        // empty strings, which get no key below.
        std::vector<QString> texts;
        {
            // A schema index applied to the result of SELECT *, so the table's columns must stand
            // in schema order.
            const int field = schema.fieldIndex(kSortColumn);
            for (const auto& row : selectAll(raw.db)) {
                const auto* text = std::get_if<std::string>(&row[std::size_t(field)]);
                texts.push_back(text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString());
            }
        }
        // Indexed by the row's place in the file; holds its place in the sorted order, counted
        // from 1.
        std::vector<int> numbers(texts.size());
        bench::Timed floorSorted{[] {},
                                 [&] {
                                     QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
                                     std::vector<std::optional<QCollatorSortKey>> keys;
                                     // One key per row, built once, so the sort compares ready
                                     // keys and does not run the collation rules again at each of
                                     // its comparisons.
                                     keys.reserve(texts.size());
                                     for (const QString& t : texts)
                                         keys.push_back(t.isEmpty() ? std::nullopt
                                                                    : std::optional(collator.sortKey(t)));
                                     std::vector<int> order(texts.size());
                                     std::iota(order.begin(), order.end(), 0);
                                     // Rows with equal keys keep their file order, which std::sort
                                     // would not promise.
                                     std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                                         const auto& x = keys[std::size_t(a)];
                                         const auto& y = keys[std::size_t(b)];
                                         // Rows without a key come first and are equal among
                                         // themselves. For the texts Б, empty, А the order becomes
                                         // 1, 2, 0.
                                         return x && y ? x->compare(*y) < 0 : !x && y;
                                     });
                                     // Inverts the order into numbers per row: the order 1, 2, 0
                                     // gives row 0 number 3, row 1 number 1 and row 2 number 2.
                                     for (std::size_t i = 0; i < order.size(); ++i)
                                         numbers[std::size_t(order[i])] = int(i + 1);
                                 }};
        bench::bestOfEach(kRounds, {&floorSorted, &sorted});
        report("order by a text column and renumber", sorted.best, floorSorted.best, 1.5);
        const double sortOnly = bench::bestOf(
            kRounds,
            [&] {
                copy.setSortField({});
                copy.cancelChanges();
            },
            [&] { copy.setSortField(kSortColumn); });
        std::printf("  of which the sort                          %10.2f ms\n", sortOnly);
    }

    // Applying edits: the copy's log against bound UPDATEs by key, the same rows and values.
    copy.setSortField({});
    copy.cancelChanges();
    const int placeField = copy.requireField(kSortColumn);
    if (wanted(u"apply"_s)) {
        const int typeField = copy.requireField(u"Тип2"_s);
        // The round is part of the text, so a later round writes something the row does not yet
        // hold and there is a real change to save.
        auto editText = [](int round, int e) { return u"Изменено %1-%2"_s.arg(round).arg(e); };
        const double applyMs = bench::bestOf(
            kRounds,
            [&](int round) {
                // The edits are entered in the untimed step, so only sending them to the database
                // is measured.
                for (int e = 0; e < kEdits; ++e) {
                    copy.setCurrentRow(e * (kRows / kEdits));
                    copy.setValue(placeField, editText(round, e));
                    copy.setValue(typeField, u"Сапфир-22М"_s);
                    copy.post();
                }
            },
            [&](int) {
                const dataset::ApplyResult result = copy.applyUpdates();
                if (!result.ok)
                    std::printf("apply refused: %s\n", qPrintable(result.reason));
            });
        const QByteArray updateSql =
            u"UPDATE UCHET SET \"ГдеИзмеряется\" = ?1, \"Тип2\" = ?2 WHERE \"N\" = ?3"_s.toUtf8();
        std::vector<QByteArray> bound;
        const double floorApplyMs = bench::bestOf(
            kRounds,
            [&](int round) {
                // The texts are made before the timing starts and must stay unchanged until the
                // statements have run, because they are bound without a copy.
                bound.clear();
                for (int e = 0; e < kEdits; ++e)
                    bound.push_back(editText(round, e).toUtf8());
            },
            [&](int) {
                // One transaction around all the updates, so the floor too pays for a single
                // commit. IMMEDIATE takes the write lock at the start and not at the first update.
                sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(raw.db, updateSql.constData(), -1, &statement, nullptr);
                const QByteArray type = u"Сапфир-22М"_s.toUtf8();
                for (int e = 0; e < kEdits; ++e) {
                    // SQLITE_STATIC promises that the bytes outlive their use, which holds as
                    // bound and type both last beyond the loop.
                    sqlite3_bind_text(statement, 1, bound[std::size_t(e)].constData(),
                                      int(bound[std::size_t(e)].size()), SQLITE_STATIC);
                    sqlite3_bind_text(statement, 2, type.constData(), int(type.size()), SQLITE_STATIC);
                    // Keys count from 1 and row indexes from 0: with a distance of 10, edit 3 is
                    // row index 30 and key 31.
                    sqlite3_bind_int64(statement, 3, e * (kRows / kEdits) + 1);
                    sqlite3_step(statement);
                    // A statement that has been stepped must be reset before new values can be
                    // bound to it.
                    sqlite3_reset(statement);
                }
                sqlite3_finalize(statement);
                sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
            });
        report(("apply " + bench::count(kEdits) + " edits").constData(), applyMs, floorApplyMs, 2.0);
    }

    // Rows put in the middle and deletions undone one by one: each costs about what its row
    // costs, not what the register does.
    if (wanted(u"insert"_s)) {
        const auto addRow = [&](bool middle) {
            // The returned function outlives this call, so the parameter middle is captured by
            // value.
            return [&copy, placeField, middle] {
                for (int e = 0; e < kEdits; ++e) {
                    if (middle)
                        copy.insert();
                    else
                        copy.append();
                    copy.setValue(placeField, u"Новый"_s);
                    copy.post();
                }
            };
        };
        // Drops the rows added by the previous round, then sets the current row. Both sides begin
        // here, so they differ only in where the new rows go.
        const auto fromMiddle = [&] {
            copy.cancelChanges();
            copy.setCurrentRow(kRows / 2);
        };
        bench::Timed appended{fromMiddle, addRow(false)};
        bench::Timed inserted{fromMiddle, addRow(true)};
        bench::bestOfEach(kRounds, {&appended, &inserted});
        report(("insert " + bench::count(kEdits) + " rows mid-register").constData(), inserted.best, appended.best,
               1.5);
        std::printf("  (floor: the same rows appended)\n");

        // The deletions are made in the untimed step, starting at the first row, and the timed
        // step undoes as many as were made, one call for each.
        const double undoMs = bench::bestOf(
            kRounds,
            [&](int) {
                copy.cancelChanges();
                copy.setCurrentRow(0);
                for (int e = 0; e < kEdits; ++e)
                    copy.remove();
            },
            [&](int) {
                for (int e = 0; e < kEdits; ++e)
                    copy.undoLastChange();
            });
        std::printf("  %s deletions undone one by one    %10.2f ms\n", bench::count(kEdits).constData(), undoMs);
    }

    // An import of a quarter as many rows as the register has, from a workbook of our own, into
    // its middle and before its last row.
    if (wanted(u"import"_s)) {
        const int imported = std::max(1, kRows / 4);
        const QString book = dir.filePath(u"import.xlsx"_s);
        office::ImportMapping mapping;
        mapping.firstRow = 2;
        {
            copy.cancelChanges();
            // Limits the export to the first rows as stored: 12500 of 50000. The filter is removed
            // straight after, so the import meets the full register.
            copy.setFilter([imported](const dataset::WorkingCopy&, int stored) { return stored < imported; });
            const office::WorkingCopySource source(copy, {});
            office::exportTable(office::ExportFormat::Xlsx, source, book, {});
            copy.setFilter(nullptr);
            for (std::size_t c = 0; c < copy.fields().size(); ++c) {
                // A column's number in the sheet is its position among the fields. The automatic
                // key is not mapped, as the exported keys already belong to rows of the register.
                if (copy.fields()[c].type != engine::FieldType::AutoInc)
                    mapping.columns[copy.fields()[c].name] = int(c);
            }
        }
        // Opened once and shared by both imports, so opening the file is not part of their time.
        const auto workbook = office::openWorkbook(book);
        const auto importAt = [&](bool middle) {
            // The returned pair is used after this call ends, so the parameter middle is copied,
            // while the timed function refers only to variables of main.
            return bench::Timed{[&copy, middle] {
                                    copy.cancelChanges();
                                    copy.setCurrentRow(middle ? kRows / 2 : kRows - 1);
                                },
                                [&] {
                                    const office::ImportReport result = office::importSheet(
                                        *workbook, mapping, copy, dir.filePath(u"error.log"_s), book);
                                    // A different count would mean the two imports did not do the
                                    // intended amount of work, so it is printed beside the times.
                                    if (result.taken != imported)
                                        std::printf("import took %d rows of %d\n", result.taken, imported);
                                }};
        };
        bench::Timed importEnd = importAt(false);
        bench::Timed importMiddle = importAt(true);
        bench::bestOfEach(kRounds, {&importEnd, &importMiddle});
        report(("import " + bench::count(imported) + " rows mid-register").constData(), importMiddle.best,
               importEnd.best, 1.5);
        std::printf("  (floor: the same import before the last row)\n");
    }
    // Fails only when the load measurement was chosen and read no rows at all; missed targets do
    // not count.
    return floorCells > 0 || !wanted(u"load"_s) ? 0 : 1;
}
