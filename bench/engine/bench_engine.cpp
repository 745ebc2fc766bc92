// Reading every row of a register of BENCH_ROWS rows (50 000 unless set) through engine::Reader
// against a bare sqlite3_step loop reading the same columns, as bytes and as the typed values a
// working copy keeps; applying matched edits to every tenth row against bare bound UPDATEs by
// key. Prints both times and their ratio.
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "bench/engine/uchetschema.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QDate>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// Fills one database file through the engine, then reads and edits it both through the engine and
// through a second, bare SQLite connection to the same file. The readings come first and yield
// sums and counts, printed side by side to show that both loops saw the same data. The edits
// follow, first the engine's and then the bare ones on the same rows, with one round counter
// running through both so that the values keep changing.
const int kRows = bench::rows(50000);
// Never zero, because kRows is divided by it to get the distance between edited rows: 50000 rows
// give 5000 edits, 10 apart.
const int kEdits = std::max(1, kRows / 10);
constexpr int kRounds = 7;

// Fixed by i alone, so runs are repeatable. The values stand in the column order of
// bench::uchetSchema and must change together with it; only the key is left null.
engine::Table::Row sampleRow(int i)
{
    // Dates repeat after 12000 rows: row 12000 gets the date of row 0.
    const QDate made = QDate(1985, 1, 1).addDays(i % 12000);
    const auto number = [&](int n) { return QVariant(n); };
    const auto text = [&](const char* form) { return QVariant(QString::fromUtf8(form).arg(i)); };
    return {QVariant(),
            number(i + 1),
            number(i % 40 + 1),
            text("Давление пара перед турбиной %1"),
            text("Котлоагрегат ТП-%1, паропровод острого пара, отметка 12,5 м"),
            text("0-%1 кПа"),
            text("Метран-100-ДИ-%1"),
            QVariant(QStringLiteral("0,5")),
            made,
            text("%1-А"),
            text("Диск-250-%1"),
            QVariant(QStringLiteral("1,0")),
            text("%1-Б"),
            made.addYears(1),
            number(100000 + i),
            text("%1,5"),
            text("%1"),
            text("%1,25")};
}

// The typed value of a column as the bare loop builds it: the same kinds the engine hands out.
QVariant bareValue(sqlite3_stmt* statement, int column, engine::FieldType type)
{
    // A null becomes an invalid QVariant, which the callers then leave out of their count.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    if (type != engine::FieldType::Char && type != engine::FieldType::Date)
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    // Trailing blanks are dropped, and a text of blanks alone ends up as null, the same as an
    // empty one.
    while (size > 0 && text[size - 1] == ' ')
        --size;
    if (size == 0)
        return {};
    if (type == engine::FieldType::Char)
        return QVariant(QString::fromUtf8(text, size));
    // Reads digits at fixed places without checking them, so the text must have the form
    // 1985-03-07: number(0, 4) is 1985, number(5, 2) is 3 and number(8, 2) is 7.
    const auto number = [&](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return QVariant(QDate(number(0, 4), number(5, 2), number(8, 2)));
}

void report(const char* what, double engineMs, double floorMs, double target)
{
    std::printf("%-46s engine %8.2f ms   sqlite3 %8.2f ms   ratio %.2f", what, engineMs, floorMs, engineMs / floorMs);
    // A target of zero or less prints the ratio alone.
    if (target > 0)
        std::printf(" (target <= %.1f)", target);
    std::printf("\n");
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Отдел.adb"));
    // Opened as the workstation opens a department file, which one thread owns.
    engine::Database database = engine::Database::create(file, engine::Threads::OneThread);
    const engine::TableSchema schema = bench::uchetSchema();
    database.createTable(schema);
    {
        engine::Table table(database, schema.name);
        database.transaction([&] {
            for (int i = 0; i < kRows; ++i)
                table.insert(sampleRow(i));
        });
    }
    // Worked out once before the loops. Dates count as text, since both sides read them as bytes
    // here.
    std::vector<bool> isText;
    for (const engine::Field& field : schema.fields)
        isText.push_back(field.type == engine::FieldType::Char || field.type == engine::FieldType::Date);
    const int columns = int(schema.fields.size());

    // Text lengths and integer values added together: this gives the loops a result that is used,
    // and two figures that can be compared.
    long long engineSum = 0, floorSum = 0;
    const double engineMs = bench::bestOf(kRounds, [&] {
        // Table and reader are made inside the timed part, just as the bare loop prepares its
        // statement in every round.
        engine::Table table(database, schema.name);
        engine::Reader reader = table.read();
        while (reader.next()) {
            for (int i = 0; i < columns; ++i)
                engineSum += isText[std::size_t(i)] ? reader.utf8(i).size() : reader.integer(i);
        }
    });

    sqlite3* raw = nullptr;
    // NOMUTEX drops SQLite's lock on the connection, to match the engine's one-thread mode. The
    // engine still has the file open, which works because the two sides take turns.
    sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    QString select = QStringLiteral("SELECT ");
    // Names the columns in schema order, so index i means the same column here, in isText and in
    // types. Names are quoted and the comma is left out before the first.
    for (int i = 0; i < columns; ++i)
        select +=
            (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + schema.fields[std::size_t(i)].name + QLatin1Char('"');
    select += QStringLiteral(" FROM UCHET");
    const QByteArray selectSql = select.toUtf8();
    const double floorMs = bench::bestOf(kRounds, [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, selectSql.constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (isText[std::size_t(i)]) {
                    // Called for its effect: it makes the value available as UTF-8 text, whose
                    // length the next call returns.
                    sqlite3_column_text(statement, i);
                    floorSum += sqlite3_column_bytes(statement, i);
                } else {
                    floorSum += sqlite3_column_int64(statement, i);
                }
            }
        }
        sqlite3_finalize(statement);
    });
    // The sums have grown over all rounds, so dividing by the rounds gives the figure for one
    // reading.
    std::printf("rows %d, columns %d, checksums %lld / %lld\n", kRows, columns, engineSum / kRounds,
                floorSum / kRounds);
    report("read every row (utf8 / integer)", engineMs, floorMs, 1.5);

    // Typed values, as a working copy loads them, against the bare loop building the same values.
    std::vector<engine::FieldType> types;
    for (const engine::Field& field : schema.fields)
        types.push_back(field.type);
    // Counts the values that are not null, so the two totals agree when both sides treat nulls and
    // blank texts alike.
    long long typedCount = 0, typedFloorCount = 0;
    const double typedMs = bench::bestOf(kRounds, [&] {
        engine::Table table(database, schema.name);
        engine::Reader reader = table.read();
        while (reader.next()) {
            for (int i = 0; i < columns; ++i)
                typedCount += reader.value(i).isValid();
        }
    });
    const double typedFloorMs = bench::bestOf(kRounds, [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, selectSql.constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i)
                typedFloorCount += bareValue(statement, i, types[std::size_t(i)]).isValid();
        }
        sqlite3_finalize(statement);
    });
    std::printf("typed values %lld / %lld\n", typedCount / kRounds, typedFloorCount / kRounds);
    report("read every row as typed values", typedMs, typedFloorMs, 1.2);

    // Edits found by all their before-values, against bare UPDATEs by key.
    engine::Table table(database, schema.name);
    // Holds the current values of the rows, because updateMatching finds a row by what it held
    // before the edit.
    std::vector<engine::Table::Row> rows = table.rows();
    int round = 0;
    const double editMs = bench::bestOf(kRounds, [&] {
        ++round;
        database.transaction([&] {
            for (int e = 0; e < kEdits; ++e) {
                engine::Table::Row& row = rows[std::size_t(e * (kRows / kEdits))];
                engine::Table::Row after = row;
                // Cells 1 and 4 are the columns that the bare UPDATE below sets too. The round
                // makes the number new for its row: round 2, edit 3 gives 200003.
                after[1] = round * 100000 + e;
                after[4] = QStringLiteral("Изменено %1").arg(round);
                if (!table.updateMatching(row, after))
                    std::printf("edit %d not matched\n", e);
                // The next round needs these as its before-values; with the old ones the row would
                // no longer match.
                row = std::move(after);
            }
        });
    });
    const QByteArray updateSql =
        QStringLiteral("UPDATE UCHET SET \"НомерПП\" = ?1, \"ГдеИзмеряется\" = ?2 WHERE \"N\" = ?3").toUtf8();
    const double bareEditMs = bench::bestOf(kRounds, [&] {
        // Goes on from the engine's last round, so the bare updates also write numbers and texts
        // that the rows do not hold yet.
        ++round;
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, updateSql.constData(), -1, &statement, nullptr);
        for (int e = 0; e < kEdits; ++e) {
            const QByteArray text = QStringLiteral("Изменено %1").arg(round).toUtf8();
            sqlite3_bind_int64(statement, 1, round * 100000 + e);
            // SQLite takes its own copy of the text, which lives only for this pass of the loop.
            sqlite3_bind_text(statement, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            // Rows were inserted in order into a new table, so row index 30 has key 31.
            sqlite3_bind_int64(statement, 3, e * (kRows / kEdits) + 1);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    });
    report((bench::count(kEdits) + " updateMatching in one transaction").constData(), editMs, bareEditMs, 2.0);
    // Comes after the statements made on this connection have been finalized, as sqlite3_close
    // requires.
    sqlite3_close(raw);
    return typedCount > 0 ? 0 : 1;
}
