// A register of BENCH_ROWS rows (50 000 unless set) on PostgreSQL: opening it (every row read),
// sorting and renumbering it (every row's number written back in one save) and saving edits to
// every tenth row, each through the engine against the same statements sent through libpq alone;
// then 8 workstations, each on its own connection, saving as many edits at once. Needs a server:
// ORVANTA_BENCH_POSTGRESQL (or ORVANTA_TEST_POSTGRESQL, as scripts/test.sh sets it) names a
// database there from which the benchmark creates one of its own, dropped at the end.
#include "bench/common/size.h"
#include "bench/engine/uchetschema.h"
#include "platform/engine/database.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/table.h"

#include <QDate>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <numeric>
#include <thread>
#include <unistd.h>

namespace {

// Creates a database of its own on the server, fills it through the engine, and times each job on
// the same table first through the engine and then through bare libpq. An update finds its row by
// the old values, so whichever side saves next must first read what the other has written; the
// readings between the measurements are there for that. One round counter runs through the
// single-connection saves and keeps the written numbers changing. The workstations come last,
// after which the administrative connection drops the database.
const int kRows = bench::rows(50000);
// At least one, since kRows is divided by it to space the edited rows.
const int kEdits = std::max(1, kRows / 10);
constexpr int kWorkstations = 8;
constexpr int kRounds = 3;
const QString kTable = QStringLiteral("UCHET");

engine::Table::Row sampleRow(int i)
{
    const QDate made = QDate(1985, 1, 1).addDays(i % 12000);
    const auto number = [&](int n) { return QVariant(n); };
    // Scatters the numbers in the texts so that sorting has work to do: with 50000 rows, row 1
    // gets 7919, row 2 gets 15838 and row 7 gets 5433, as 55433 wraps around.
    const auto text = [&](const char* form) { return QVariant(QString::fromUtf8(form).arg(i * 7919 % kRows)); };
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

// Returns the shortest of the rounds. The whole of run is timed, so any reading or preparing done
// inside it is part of the figure.
double millisecondsOf(const std::function<void()>& run, int rounds = kRounds)
{
    // Larger than any real time, so the first round replaces it.
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        // A steady clock is not moved by corrections of the system time.
        const auto start = std::chrono::steady_clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void report(const char* what, double engineMs, double floorMs)
{
    std::printf("%-44s engine %9.1f ms   libpq %9.1f ms   ratio %.2f (target <= 2.0)\n", what, engineMs, floorMs,
                engineMs / floorMs);
}

// The caller owns the connection and ends it with PQfinish. A failure ends the program here, so
// callers need not test the result.
PGconn* connect(const QString& location)
{
    PGconn* connection = PQconnectdb(location.toUtf8().constData());
    if (PQstatus(connection) != CONNECTION_OK) {
        std::fprintf(stderr, "cannot connect to %s: %s", qPrintable(location), PQerrorMessage(connection));
        std::exit(1);
    }
    // Makes dates arrive in the form 1985-01-01 whatever the server's setting, and bareSave sends
    // them back as the same text.
    PQclear(PQexec(connection, "SET DateStyle = 'ISO, YMD'"));
    return connection;
}

// Failures are printed and the program goes on. Both statuses count as success because commands
// and a SELECT pass through here.
void run(PGconn* connection, const char* statement)
{
    PGresult* result = PQexec(connection, statement);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
        std::fprintf(stderr, "%s: %s", statement, PQerrorMessage(connection));
    PQclear(result);
}

// The statements the engine sends, written out once for the bare floor.
struct Statements
{
    QByteArray select; // every column, in an order
    QByteArray update; // one column set, the row found by all its values
};

// The update's parameters are the old values in schema order, then the new value: 18 fields use $1
// to $18 for finding the row and $19 for the change.
Statements statementsFor(const engine::TableSchema& schema, const QString& orderBy, int setField)
{
    // The key is selected here and again as the first field in the loop, so field c of the schema
    // is column c + 1 of the result.
    QString select = QStringLiteral("SELECT \"N\"");
    QStringList conditions;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const engine::Field& field = schema.fields[i];
        const QString column = engine::sql::quote(field.name);
        select += QStringLiteral(", ") + column;
        // The key is never null and can use a plain =, which an index can serve. Other columns
        // need IS NOT DISTINCT FROM, since = does not match null with null. A Char column also
        // matches when its stored text equals the parameter once trailing blanks are cut, with an
        // all-blank text taken as null.
        if (i == 0)
            conditions.prepend(QStringLiteral("%1 = $1").arg(column));
        else if (field.type == engine::FieldType::Char)
            conditions << QStringLiteral(
                              "(%1 IS NOT DISTINCT FROM $%2 OR nullif(rtrim(%1), '') IS NOT DISTINCT FROM $%2)")
                              .arg(column)
                              .arg(i + 1);
        else
            conditions << QStringLiteral("%1 IS NOT DISTINCT FROM $%2").arg(column).arg(i + 1);
    }
    select += QStringLiteral(" FROM \"UCHET\" ORDER BY ");
    if (!orderBy.isEmpty())
        select += engine::sql::quote(orderBy) + QStringLiteral(" COLLATE \"C\" NULLS FIRST, ");
    // The key comes last in the ordering, so rows with equal texts have a fixed order from one
    // reading to the next.
    select += QStringLiteral("\"N\"");
    const QString update = QStringLiteral("UPDATE \"UCHET\" SET %1 = $%2 WHERE %3")
                               .arg(engine::sql::quote(schema.fields[std::size_t(setField)].name))
                               .arg(schema.fields.size() + 1)
                               .arg(conditions.join(QStringLiteral(" AND ")));
    return {select.toUtf8(), update.toUtf8()};
}

// Every row of a select, as text: what a bare client gets.
long long readAll(PGconn* connection, const QByteArray& select, PGresult** keep = nullptr)
{
    // The final 0 asks for text format. The whole result is in the client's memory when the call
    // returns, before the loop starts.
    PGresult* result = PQexecParams(connection, select.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    long long sum = 0;
    const int rows = PQntuples(result), columns = PQnfields(result);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            sum += PQgetisnull(result, r, c) ? 0 : PQgetlength(result, r, c);
    }
    // With keep set, the result passes to the caller, who must clear it; otherwise it is freed
    // here.
    if (keep)
        *keep = result;
    else
        PQclear(result);
    return sum;
}

// The bare save: the same update, one per row, every old value as text plus the new one.
// The column set is given by its current values, numbers, as the floor keeps them up to date.
void bareSave(PGconn* connection, const char* name, PGresult* rows, const std::vector<int>& which, int setField,
              std::vector<QByteArray>& numbers, const std::function<QByteArray(int)>& newValue)
{
    run(connection, "BEGIN");
    // The lock belongs to the transaction and is released by COMMIT, so there is no unlock.
    run(connection, "SELECT pg_advisory_xact_lock(7955402119251014988)");
    const int columns = PQnfields(rows) - 1; // column 0 repeats the key
    // One slot for each old value and a last one for the new value.
    std::vector<const char*> values(std::size_t(columns) + 1);
    for (int row : which) {
        // A null pointer is how libpq sends an SQL null. The other pointers lead into rows, so
        // that result must not be cleared before the save is over.
        for (int c = 0; c < columns; ++c)
            values[std::size_t(c)] = PQgetisnull(rows, row, c + 1) ? nullptr : PQgetvalue(rows, row, c + 1);
        // Replaces the number from rows, which is out of date once an earlier round has changed
        // it; with the old one the update would find no row.
        values[std::size_t(setField)] = numbers[std::size_t(row)].constData();
        // Kept in a variable because values points into it until the statement has been executed.
        QByteArray fresh = newValue(row);
        values[std::size_t(columns)] = fresh.constData();
        PGresult* result = PQexecPrepared(connection, name, columns + 1, values.data(), nullptr, nullptr, 0);
        // An update that finds no row is still a success for PostgreSQL, so the count of changed
        // rows is checked as well.
        if (PQresultStatus(result) != PGRES_COMMAND_OK || QByteArray(PQcmdTuples(result)) != "1")
            std::fprintf(stderr, "bare update of row %d: %s", row, PQerrorMessage(connection));
        PQclear(result);
        // Becomes the old value in the next round: row 10 saved as 500010 is then looked up by
        // 500010.
        numbers[std::size_t(row)] = std::move(fresh);
    }
    run(connection, "COMMIT");
}

} // namespace

int main()
{
    QString server = qEnvironmentVariable("ORVANTA_BENCH_POSTGRESQL");
    if (server.isEmpty())
        server = qEnvironmentVariable("ORVANTA_TEST_POSTGRESQL");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ORVANTA_BENCH_POSTGRESQL is not set: name a database on a PostgreSQL server "
                             "(postgresql:///postgres?host=...) from which this benchmark may create its own\n");
        return 1;
    }
    // The process number keeps two runs on one server from using the same database name.
    const QByteArray name = "orvanta_bench_" + QByteArray::number(getpid());
    // Stays connected to the database named in the environment, because PostgreSQL does not drop a
    // database from a connection to it.
    PGconn* admin = connect(server);
    // template0 allows UTF-8 whatever encoding the server's default template has.
    run(admin, "CREATE DATABASE \"" + name + "\" TEMPLATE template0 ENCODING 'UTF8'");
    QUrl url(server);
    // Only the database name is replaced; host, user and options stay as given.
    url.setPath(QLatin1Char('/') + QString::fromLatin1(name));
    const QString location = url.toString();

    const engine::TableSchema schema = bench::uchetSchema();
    {
        // This block ends the filling connection before the measured one is opened.
        engine::Database database = engine::Database::create(location);
        database.createTable(schema);
        engine::Table table(database, kTable);
        database.transaction([&] {
            for (int i = 0; i < kRows; ++i)
                table.insert(sampleRow(i));
        });
    }
    engine::Database database = engine::Database::open(location);
    PGconn* bare = connect(location);
    const int number = schema.fieldIndex(QStringLiteral("НомерПП"));
    const int place = schema.fieldIndex(QStringLiteral("ГдеИзмеряется"));
    std::printf("PostgreSQL %d, rows %d, columns %zu\n", PQserverVersion(bare), kRows, schema.fields.size());

    // Opening: every row read, in natural order.
    const Statements natural = statementsFor(schema, {}, number);
    long long engineSum = 0, typed = 0;
    const double openMs = millisecondsOf([&] {
        engine::Table table(database, kTable);
        engine::Reader reader = table.read();
        while (reader.next()) {
            for (int i = 0; i < reader.fieldCount(); ++i)
                engineSum += reader.isNull(i) ? 0 : reader.utf8(i).size();
        }
    });
    // Without keep, the result is cleared inside the timed part, so the floor includes freeing it.
    const double bareOpenMs = millisecondsOf([&] { readAll(bare, natural.select); });
    report("open: read every row", openMs, bareOpenMs);
    const double typedMs = millisecondsOf([&] { typed += qint64(engine::Table(database, kTable).rows().size()); });
    std::printf("%-44s engine %9.1f ms   (typed values, as a working copy holds them)\n",
                "open: every row as typed values", typedMs);

    // Sort and renumber: rows read in the order of a column, each row's number written back.
    const Statements sorted = statementsFor(schema, schema.fields[std::size_t(place)].name, number);
    // A prepared statement belongs to its connection, so preparing once before the timing serves
    // all rounds. No parameter types are given and the server works them out.
    PQclear(PQprepare(bare, "renumber", sorted.update.constData(), 0, nullptr));
    int round = 0;
    const double renumberMs = millisecondsOf(
        [&] {
            ++round;
            engine::Table table(database, kTable);
            table.setOrderBy(schema.fields[std::size_t(place)].name);
            // Read again in each round, as the numbers written by the previous round are part of
            // the values that find the rows.
            const std::vector<engine::Table::Row> rows = table.rows();
            database.transaction([&] {
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    engine::Table::Row after = rows[i];
                    // The last term switches between 0 and 1 from round to round, so a number
                    // changes even if its row keeps its place: the first row gets 3 in round 1 and
                    // 2 in round 2.
                    after[std::size_t(number)] = qlonglong(i + 1) * 2 + round % 2;
                    if (!table.updateMatching(rows[i], after))
                        std::printf("renumber %zu not matched\n", i);
                }
            });
        },
        2);
    const double bareRenumberMs = millisecondsOf(
        [&] {
            ++round;
            PGresult* rows = nullptr;
            readAll(bare, sorted.select, &rows);
            std::vector<int> all(std::size_t(PQntuples(rows)));
            std::iota(all.begin(), all.end(), 0);
            // Copies of the current numbers, which bareSave replaces as it goes. They come from
            // column number + 1 because the key is repeated in front.
            std::vector<QByteArray> numbers;
            for (int row : all)
                numbers.emplace_back(PQgetvalue(rows, row, number + 1));
            bareSave(bare, "renumber", rows, all, number, numbers,
                     [&](int row) { return QByteArray::number((row + 1) * 2 + round % 2); });
            // Only now, since the save passed pointers into this result.
            PQclear(rows);
        },
        2);
    report(("sort and renumber: " + bench::count(kRows) + " rows in one save").constData(), renumberMs, bareRenumberMs);

    // A save of edits to every tenth row.
    PQclear(PQprepare(bare, "edit", natural.update.constData(), 0, nullptr));
    engine::Table table(database, kTable);
    // Read after both renumberings, so the before-values are those now in the table.
    std::vector<engine::Table::Row> rows = table.rows();
    std::vector<int> edited;
    for (int e = 0; e < kEdits; ++e)
        edited.push_back(e * (kRows / kEdits));
    const double saveMs = millisecondsOf([&] {
        ++round;
        database.transaction([&] {
            for (int row : edited) {
                engine::Table::Row& before = rows[std::size_t(row)];
                engine::Table::Row after = before;
                // The round makes the number new for its row: row 10 gets 500010 in round 5 and
                // 600010 in round 6.
                after[std::size_t(number)] = round * 100000 + row;
                if (!table.updateMatching(before, after))
                    std::printf("edit %d not matched\n", row);
                // Keeps the before-values current without reading the table again between rounds.
                before = std::move(after);
            }
        });
    });
    // The floor reads the rows once, as the engine's side did, and keeps the edited values itself.
    PGresult* current = nullptr;
    // Has to come after the engine's rounds, whose last numbers are the old values that the first
    // bare round looks for.
    readAll(bare, natural.select, &current);
    std::vector<QByteArray> numbers;
    for (int row = 0; row < PQntuples(current); ++row)
        numbers.emplace_back(PQgetvalue(current, row, number + 1));
    const double bareSaveMs = millisecondsOf([&] {
        ++round;
        bareSave(bare, "edit", current, edited, number, numbers,
                 [&](int row) { return QByteArray::number(round * 100000 + row); });
    });
    // Cleared after the last bare round, because each of them took its old values from this
    // result.
    PQclear(current);
    report(("save: " + bench::count(kEdits) + " edits in one transaction").constData(), saveMs, bareSaveMs);

    // Eight workstations saving as many edits each at once, each on its own connection and rows.
    std::vector<double> each(kWorkstations);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workstations;
    for (int w = 0; w < kWorkstations; ++w) {
        // The number w is captured by value because the loop goes on changing it; the rest is
        // shared by reference and outlives the threads, which are joined below.
        workstations.emplace_back([&, w] {
            engine::Database own = engine::Database::open(location);
            own.setLockRetries(600, 100);
            engine::Table register_(own, kTable);
            // Read before the clock of this workstation starts, so the reading counts in the
            // overall time but not in the time of the save.
            std::vector<engine::Table::Row> mine = register_.rows();
            const auto begun = std::chrono::steady_clock::now();
            own.transaction([&] {
                for (int e = 0; e < kEdits; ++e) {
                    // Gives the workstations separate rows, 8 apart: number 2 takes rows 2, 10, 18
                    // and so on. The remainder matters only in a register with fewer rows than
                    // workstations.
                    const std::size_t row = std::size_t(w + e * kWorkstations) % mine.size();
                    engine::Table::Row after = mine[row];
                    after[std::size_t(place)] = QStringLiteral("Рабочее место %1, правка %2").arg(w).arg(e);
                    register_.updateMatching(mine[row], after);
                }
            });
            // Taken after the transaction has returned, so it includes the commit and any waiting
            // for the others.
            each[std::size_t(w)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        });
    }
    // All threads must have ended before their times are read and sorted.
    for (std::thread& thread : workstations)
        thread.join();
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Puts the fastest save in front and the slowest at the back; which workstation it was is no
    // longer known afterwards.
    std::sort(each.begin(), each.end());
    std::printf("%d workstations x %s edits at once: all saved in %.1f ms; one save from start to commit "
                "%.1f ms (fastest) to %.1f ms (last, after waiting for the others)\n",
                kWorkstations, bench::count(kEdits).constData(), wallMs, each.front(), each.back());

    PQfinish(bare);
    // The server ends the engine's connections that are still open.
    run(admin, "DROP DATABASE \"" + name + "\" WITH (FORCE)");
    PQfinish(admin);
    // Succeeds when the engine's readings returned some data; the ratios do not affect the exit
    // code.
    return engineSum > 0 && typed > 0 ? 0 : 1;
}
