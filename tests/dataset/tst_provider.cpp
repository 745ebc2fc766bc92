/*
 * Tests TableProvider against a real database: reading a table, whole or restricted by parameters,
 * with nested details, and writing a ChangeLog back as one unit. init() gives each test a new
 * database whose Items table holds three known rows, on whose numbers the tests rely. A log takes
 * its fields from getRecords(0), its changes hold rows in that field order, and applyUpdates()
 * returns a result that is compared with what the table then stores. Reads are also checked
 * through a WorkingCopy, which must agree with the packet.
 */
#include "data-model/schema.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "tests/support/testlocation.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using dataset::Change;
using dataset::ChangeLog;
using dataset::DataPacket;
using dataset::TableProvider;
using engine::FieldType;
using Row = engine::Table::Row;

namespace {

// The tests build rows and pick cells by position in this order, so moving a column changes what
// fields[2] or row[3] mean there.
const engine::TableSchema itemsSchema{u"Items"_s,
                                      {{u"N"_s, FieldType::AutoInc},
                                       {u"НомерПП"_s, FieldType::Integer},
                                       {u"Имя"_s, FieldType::Char, 10},
                                       {u"Дата"_s, FieldType::Date},
                                       {u"Код"_s, FieldType::SmallInt}},
                                      {}};

// An unknown name ends the whole program through qFatal(), so there is no null result for callers
// to handle.
const datamodel::TableSchema& configurationTable(const QString& name)
{
    for (const auto& t : datamodel::configurationTables()) {
        if (t.name == name)
            return t;
    }
    qFatal("no configuration table");
}

// The row is as long as the schema and starts out all null; only the two named cells are filled.
// Looking the columns up by name lets one helper serve both user tables.
Row userRow(const engine::Table& table, const QString& department, const QString& user)
{
    Row row(table.schema().fields.size());
    row[std::size_t(table.requireField(u"Предприятие"_s))] = department;
    row[std::size_t(table.requireField(u"Пользователь"_s))] = user;
    return row;
}

Change edit(Row before, Row after)
{
    return {Change::Kind::Edit, std::move(before), std::move(after)};
}

} // namespace

class TestProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The order of these members matters: they are destroyed in reverse, so the table goes before
    // the database it was built on, and the database before the temporary directory.
    engine::Database m_db;
    std::unique_ptr<engine::Table> m_items;
    // Counts the files made so far, so that each test gets a name of its own: 1.adb, 2.adb and so
    // on.
    int m_files = 0;

    // n counts from 1 as N does, while rows count from 0: item(3) is rows()[2]. The two agree only
    // until a row is deleted, so tests fetch their items before that. at() throws if the row is
    // not there.
    Row item(int n) const { return m_items->rows().at(std::size_t(n - 1)); }

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    void init()
    {
        // The table of the previous test was built on m_db, so it has to go before m_db is
        // replaced.
        m_items.reset();
        m_db = engine::Database::create(testlocation::fresh(m_dir.path(), u"%1.adb"_s.arg(++m_files)));
        m_db.createTable(itemsSchema);
        for (const char* t : {"Pred", "Clients", "Clients1"})
            m_db.createTable(configurationTable(QString::fromLatin1(t)));
        m_items = std::make_unique<engine::Table>(m_db, u"Items"_s);
        // A null in the AutoInc column lets the table assign N, here 1, 2 and 3. The second row
        // leaves date and code null so that matching on nulls gets tested as well.
        m_items->insert({QVariant(), 1, u"Альфа"_s, QDate(2020, 1, 2), 5});
        m_items->insert({QVariant(), 2, u"Бета"_s, QVariant(), QVariant()});
        m_items->insert({QVariant(), 3, u"Гамма"_s, QDate(2021, 3, 4), -7});
    }

    // 0 asks for the fields alone, -1 for all rows, and a count above the table's size yields just
    // the rows there are.
    void getRecordsCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("structure only") << 0 << 0;
        QTest::newRow("every row") << -1 << 3;
        QTest::newRow("first two") << 2 << 2;
        QTest::newRow("more than there are") << 10 << 3;
    }

    void getRecordsCounts()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        TableProvider provider(*m_items);
        const DataPacket p = provider.getRecords(count);
        QCOMPARE(p.fields.size(), itemsSchema.fields.size());
        for (std::size_t i = 0; i < p.fields.size(); ++i) {
            QCOMPARE(p.fields[i].name, itemsSchema.fields[i].name);
            QCOMPARE(int(p.fields[i].type), int(itemsSchema.fields[i].type));
            QCOMPARE(p.fields[i].size, itemsSchema.fields[i].size);
            // Only the AutoInc column, first in the schema, is marked read-only.
            QCOMPARE(p.fields[i].readOnly, i == 0);
        }
        QCOMPARE(int(p.rows.size()), rows);
        for (int r = 0; r < rows; ++r)
            QCOMPARE(p.rows[std::size_t(r)], item(r + 1));
    }

    // Repeated texts share one string while read; every cell must still be its own value.
    void manyRowsOfRepeatedAndDistinctTexts()
    {
        // Mixes nulls, distinct texts and five repeating ones. The first matching test wins: 3
        // gives "ш3", 4 gives "повтор4", and 33 gives null although it also divides by 3. One
        // transaction saves a commit for each of the 3000 rows.
        m_db.transaction([&] {
            for (int i = 0; i < 3000; ++i) {
                const QVariant name = i % 11 == 0  ? QVariant()
                                      : i % 3 == 0 ? QVariant(u"ш%1"_s.arg(i))
                                                   : QVariant(u"повтор%1"_s.arg(i % 5));
                m_items->insert({QVariant(), i, name, QVariant(), i % 2});
            }
        });
        TableProvider provider(*m_items);
        // The table's own rows() is a second way of reading the same data, so a text shared with
        // the wrong cell shows up as a difference.
        QCOMPARE(provider.getRecords(-1).rows, m_items->rows());
        // A column that hardly repeats stops sharing part way through.
        m_db.transaction([&] {
            for (int i = 0; i < 6000; ++i)
                m_items->insert({QVariant(), i, u"р%1"_s.arg(i), QVariant(), QVariant()});
        });
        QCOMPARE(provider.getRecords(-1).rows, m_items->rows());
    }

    void paramRestrictsTheRange_data()
    {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("users");
        QTest::newRow("department") << QVariantMap{{u"Предприятие"_s, u"Цех ТАИ"_s}}
                                    << QStringList{u"Иванов"_s, u"Петров"_s};
        QTest::newRow("department without users")
            << QVariantMap{{u"Предприятие"_s, u"Котельный цех"_s}} << QStringList{};
        QTest::newRow("no parameter") << QVariantMap{} << QStringList{u"Иванов"_s, u"Петров"_s, u"Сидоров"_s};
        // The table has a column of this name, but no setParamField() call ties the parameter to
        // it, so it restricts nothing and all users are delivered.
        QTest::newRow("unknown parameter only")
            << QVariantMap{{u"Пользователь"_s, u"Иванов"_s}} << QStringList{u"Иванов"_s, u"Петров"_s, u"Сидоров"_s};
    }

    void paramRestrictsTheRange()
    {
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, users);
        engine::Table clients(m_db, u"Clients"_s, u"a"_s);
        clients.insert(userRow(clients, u"Цех ТАИ"_s, u"Иванов"_s));
        clients.insert(userRow(clients, u"Цех ЭТЛ"_s, u"Сидоров"_s));
        clients.insert(userRow(clients, u"Цех ТАИ"_s, u"Петров"_s));
        TableProvider provider(clients);
        provider.setParamField(u"Предприятие"_s, u"Предприятие"_s);
        const int user = clients.requireField(u"Пользователь"_s);

        // The second pass repeats everything with the same provider and table, so a range left
        // over from the first would show.
        for (int pass = 0; pass < 2; ++pass) { // the range is the provider's only while it reads
            QStringList got;
            for (const auto& row : provider.getRecords(-1, params).rows)
                got << row[std::size_t(user)].toString();
            // Sorting leaves the test to check which rows arrive, not their order; the expected
            // lists are already sorted.
            got.sort();
            QCOMPARE(got, users);
            // The table belongs to the caller, who would silently see fewer rows if the provider
            // left its range set.
            QVERIFY(!clients.hasRange());

            dataset::WorkingCopy copy; // which reads the rows in place
            // Provider and parameters have to be set before open(), which does the reading.
            copy.setProvider(&provider);
            copy.setParams(params);
            copy.open();
            QStringList copied;
            for (int row = 0; row < copy.recordCount(); ++row)
                copied << copy.value(row, user).toString();
            copied.sort();
            QCOMPARE(copied, users);
            QVERIFY(!clients.hasRange());
        }
    }

    // A copy reads the table in place; it must hold what the packet delivers: text without its
    // trailing blanks, blank text as null, bytes that are not UTF-8 mended as a QString mends them.
    void copyHoldsWhatThePacketDelivers()
    {
        // Raw SQL is possible only where the database hands out an SQLite handle. Without one the
        // test still compares the three ordinary rows.
        if (sqlite3* handle = m_db.handle()) {
            // Cells only an older program or another tool would leave in a file.
            const char* rows =
                "INSERT INTO Items (\"НомерПП\", \"Имя\", \"Дата\", \"Код\") VALUES"
                " (4, 'Ёж   ', '2020-02-30', '12'), (5, '   ', NULL, 'x'),"
                " (6, CAST(x'C328D0B6' AS TEXT), NULL, NULL), (7, CAST(x'EDA080' AS TEXT), NULL, NULL),"
                " (8, CAST(x'EFBFBFF09F9880C0AF' AS TEXT), NULL, NULL), (9, CAST(x'41E282' AS TEXT), NULL, NULL),"
                " (10, CAST(x'EFBBBFF48F8080' AS TEXT), NULL, NULL), (11, CAST(x'F4908080' AS TEXT), NULL, NULL)";
            // CAST to TEXT keeps the bytes as they are, without checking them, so the malformed
            // sequences reach the file unchanged. The statement also stores a date that does not
            // exist.
            QCOMPARE(sqlite3_exec(handle, rows, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        TableProvider provider(*m_items);
        const DataPacket packet = provider.getRecords(-1);
        dataset::WorkingCopy copy;
        copy.setProvider(&provider);
        copy.open();
        // Equal counts are needed first, since the loop uses the copy's row numbers to index the
        // packet.
        QCOMPARE(copy.recordCount(), int(packet.rows.size()));
        for (int row = 0; row < copy.recordCount(); ++row) {
            for (int field = 0; field < int(packet.fields.size()); ++field) {
                const QVariant& delivered = packet.rows[std::size_t(row)][std::size_t(field)];
                QCOMPARE(copy.value(row, field), delivered);
                // storedUtf8() takes a stored row, so the visible row number goes through
                // storedRow() first. A null text is expected as empty bytes, because toString() on
                // a null gives an empty string.
                if (packet.fields[std::size_t(field)].type == FieldType::Char) // as exports write it
                    QCOMPARE(copy.storedUtf8(copy.storedRow(row), field).toByteArray(), delivered.toString().toUtf8());
            }
        }
    }

    // The server's department list: each department carries its users of both user tables.
    void detailsTravelAsNestedPackets()
    {
        engine::Table pred(m_db, u"Pred"_s);
        engine::Table clients(m_db, u"Clients"_s, u"a"_s);
        engine::Table clients1(m_db, u"Clients1"_s, u"a"_s);
        pred.insert({1, u"Цех ТАИ"_s, u"/data/tai.adb"_s});
        pred.insert({2, u"Котельный цех"_s, u"/data/kc.adb"_s});
        clients.insert(userRow(clients, u"Цех ТАИ"_s, u"Иванов"_s));
        clients.insert(userRow(clients, u"Цех ТАИ"_s, u"Петров"_s));
        clients1.insert(userRow(clients1, u"Цех ТАИ"_s, u"Метролог"_s));
        // No row of Pred has this department, so this user must not appear under any of them.
        clients1.insert(userRow(clients1, u"Цех ЭТЛ"_s, u"Чужой"_s));

        TableProvider provider(pred);
        // Details are appended as fields after the table's own three, in the order they are added:
        // ACRTable2 becomes field 3 and ACRTable3 field 4.
        provider.addDetail(u"ACRTable2"_s, clients, u"Предприятие"_s, u"Предприятие"_s);
        provider.addDetail(u"ACRTable3"_s, clients1, u"Предприятие"_s, u"Предприятие"_s);
        provider.setReadOnly(true);

        // Asking for no rows still describes the details: three columns and two datasets make five
        // fields.
        const DataPacket structure = provider.getRecords(0);
        QCOMPARE(structure.fields.size(), std::size_t(5));
        QCOMPARE(int(structure.fields[3].kind), int(dataset::FieldDef::Kind::Dataset));

        // The packet is encoded and decoded before it is checked, so the nesting has to survive
        // the wire format too.
        const DataPacket p = DataPacket::decode(provider.getRecords(-1).encode());
        QCOMPARE(p.rows.size(), std::size_t(2));
        // This index is taken from Clients but also used on the rows of Clients1, so the user
        // column must stand at the same position in both tables.
        const int user = clients.requireField(u"Пользователь"_s);
        auto users = [&](int row, int field) {
            QStringList names;
            for (const auto& r : p.detail(row, field).rows)
                names << r[std::size_t(user)].toString();
            return names;
        };
        QCOMPARE(users(0, 3), (QStringList{u"Иванов"_s, u"Петров"_s}));
        QCOMPARE(users(0, 4), QStringList{u"Метролог"_s});
        QCOMPARE(users(1, 3), QStringList{});
        QCOMPARE(users(1, 4), QStringList{});
        // A department without users still gets a detail packet with the full field list, not an
        // empty one.
        QCOMPARE(p.detail(1, 3).fields.size(), clients.schema().fields.size());
        QVERIFY(!clients.hasRange() && !clients1.hasRange());
    }

    void applyWritesInsertsEditsAndDeletions()
    {
        TableProvider provider(*m_items);
        ChangeLog log;
        // The copy's own column order and spelling: fields are matched by name.
        log.fields = provider.getRecords(0).fields;
        // Moves N from first place to last, so the log's order becomes НомерПП, Имя, Дата, Код, N.
        // A provider that matched columns by position would write into the wrong ones.
        std::rotate(log.fields.begin(), log.fields.begin() + 1, log.fields.end());
        log.fields[0].name = u"нОМЕРпп"_s;
        // Rows must be rotated just like log.fields, or their cells would no longer line up with
        // the field names.
        auto inCopyOrder = [](Row r) {
            std::rotate(r.begin(), r.begin() + 1, r.end());
            return r;
        };
        const Row second = item(2);
        Row secondAfter = second;
        secondAfter[3] = QDate(2022, 5, 6); // a null date: matched null-safe
        log.changes = {
            {Change::Kind::Insert, {}, inCopyOrder({QVariant(), 4, u"Дельта"_s, QVariant(), 1})},
            edit(inCopyOrder(second), inCopyOrder(secondAfter)),
            {Change::Kind::Delete, inCopyOrder(item(1)), {}},
            {Change::Kind::Insert, {}, inCopyOrder({QVariant(), 5, u"Эпсилон"_s, QVariant(), 2})},
        };

        const dataset::ApplyResult result = provider.applyUpdates(log);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(result.appliedCount, 4);
        QCOMPARE(result.refusedChange, -1);
        // Each pair is the index of an insertion in the log and the N it received: changes 0 and 3
        // got 4 and 5. Edits and deletions produce no pair.
        QCOMPARE(result.assignedIds, (std::vector<std::pair<int, qint64>>{{0, 4}, {3, 5}}));
        const auto rows = m_items->rows();
        QCOMPARE(rows.size(), std::size_t(4));
        // Row 1 is deleted, so N 2 moves up to index 0 and the first inserted row, N 4, is at
        // index 2.
        QCOMPARE(rows[0], secondAfter);
        QCOMPARE(rows[2], (Row{4, 4, u"Дельта"_s, QVariant(), 1}));
        QVERIFY(!m_db.inTransaction());
    }

    // A row inserted and then edited or deleted before any save has no N in the log yet.
    void laterChangesOfARowInsertedByTheSameLog()
    {
        TableProvider provider(*m_items);
        ChangeLog log;
        log.fields = provider.getRecords(0).fields;
        const Row fresh{QVariant(), 4, u"Дельта"_s, QVariant(), 1};
        Row edited = fresh;
        edited[1] = 40;
        Row edited2 = edited;
        edited2[2] = u"Дельта-2"_s;
        const Row other{QVariant(), 5, u"Эпсилон"_s, QVariant(), 1};
        // Each later change carries as its before state the after state of an earlier one, with N
        // still null. The first row goes from fresh to edited to edited2, and the other is
        // inserted and deleted again, leaving no trace.
        log.changes = {{Change::Kind::Insert, {}, fresh},
                       edit(fresh, edited),
                       edit(edited, edited2),
                       {Change::Kind::Insert, {}, other},
                       {Change::Kind::Delete, other, {}}};
        const dataset::ApplyResult result = provider.applyUpdates(log);
        QVERIFY2(result.ok, qPrintable(result.reason));
        const auto rows = m_items->rows();
        // Three rows at the start, two inserted and one of them deleted leave four. The survivor
        // has N 4 and shows both edits.
        QCOMPARE(rows.size(), std::size_t(4));
        QCOMPARE(rows[3], (Row{4, 40, u"Дельта-2"_s, QVariant(), 1}));
    }

    void firstRefusalRollsEverythingBack_data()
    {
        // Selects what goes wrong: in 0 and 2 the other connection deletes the row, in 1 and 4 it
        // changes it, and in 3 and 4 the log holds a value the engine refuses.
        QTest::addColumn<int>("refusal");
        // Only the beginning of the expected message. Where the text ends in a colon and a blank,
        // the engine's own explanation follows.
        QTest::addColumn<QString>("reason");
        QTest::newRow("row deleted elsewhere")
            << 0 << u"Запись (НомерПП = 3, N = 3) не изменена: её удалили или изменили на другом рабочем месте"_s;
        QTest::newRow("row changed elsewhere")
            << 1 << u"Запись (НомерПП = 3, N = 3) не изменена: её удалили или изменили на другом рабочем месте"_s;
        QTest::newRow("deleted row gone")
            << 2 << u"Запись (НомерПП = 3, N = 3) не удалена: её удалили или изменили на другом рабочем месте"_s;
        // The caption leaves out N because a row not yet inserted has none.
        QTest::newRow("value refused by the engine") << 3 << u"Запись (НомерПП = 9) не добавлена: "_s;
        // Both refusals appear in one message, joined by a line break: the conflict over the
        // edited row does not keep the later bad insertion from being reported.
        QTest::newRow("row changed elsewhere, then a value refused")
            << 4
            << u"Запись (НомерПП = 3, N = 3) не изменена: её удалили или изменили на другом рабочем месте. Изменено здесь: Имя; на другом рабочем месте: Имя\nЗапись (НомерПП = 9) не добавлена: "_s;
    }

    void firstRefusalRollsEverythingBack()
    {
        QFETCH(int, refusal);
        QFETCH(QString, reason);
        // Another workstation's connection to the same file.
        engine::Database other = engine::Database::open(m_db.fileName());
        engine::Table otherItems(other, u"Items"_s);
        // Read before the other connection writes, so in the conflict cases it is an outdated
        // state of the row.
        const Row third = item(3);
        Row thirdChanged = third;
        thirdChanged[2] = u"Иное"_s;
        if (refusal == 0 || refusal == 2)
            QVERIFY(otherItems.removeMatching(third));
        if (refusal == 1 || refusal == 4)
            QVERIFY(otherItems.updateMatching(third, thirdChanged));
        // Taken after the other connection's write: the rollback must keep that change and undo
        // only those of this log.
        const auto stored = m_items->rows();

        TableProvider provider(*m_items);
        provider.setRowCaptionFields({u"НомерПП"_s, u"N"_s});
        ChangeLog log;
        log.fields = provider.getRecords(0).fields;
        Row firstAfter = item(1);
        firstAfter[2] = u"Первая"_s;
        // Two valid changes come first, so something has already been written when change 2 is
        // refused.
        log.changes = {{Change::Kind::Insert, {}, {QVariant(), 4, u"Дельта"_s, QVariant(), 1}},
                       edit(item(1), firstAfter)};
        if (refusal == 2)
            log.changes.push_back({Change::Kind::Delete, third, {}});
        else if (refusal == 3)
            log.changes.push_back({Change::Kind::Insert, {}, {QVariant(), 9, u"Дзета"_s, QVariant(), 40000}});
        else
            log.changes.push_back(edit(third, Row{third[0], third[1], u"Моя"_s, third[3], third[4]}));
        // 40000 is above the smallint limit of 32767, so the engine refuses the insertion whatever
        // the other connection did.
        if (refusal == 4)
            log.changes.push_back({Change::Kind::Insert, {}, {QVariant(), 9, u"Дзета"_s, QVariant(), 40000}});
        log.changes.push_back({Change::Kind::Delete, item(2), {}});

        const dataset::ApplyResult result = provider.applyUpdates(log);
        QVERIFY(!result.ok);
        // The index counts from 0 and names the first refused change, also in case 4, where change
        // 3 is refused as well.
        QCOMPARE(result.refusedChange, 2);
        QVERIFY2(result.reason.startsWith(reason), qPrintable(result.reason));
        // The engine's explanation has to name the column with the bad value.
        if (refusal >= 3)
            QVERIFY2(result.reason.contains(u"Код"_s), qPrintable(result.reason));
        // Only a row deleted or changed elsewhere counts as a conflict. A refused value does not,
        // so case 4 has two refusals but one conflict.
        QCOMPARE(result.conflicts.size(), std::size_t(refusal == 3 ? 0 : 1));
        // Neither the count nor the assigned numbers may mention the insertion and edit that were
        // undone.
        QCOMPARE(result.appliedCount, 0);
        QVERIFY(result.assignedIds.empty());
        QCOMPARE(m_items->rows(), stored);
        QVERIFY(!m_db.inTransaction());
        // The rollback released the file: the other workstation can write.
        QVERIFY(otherItems.insert({QVariant(), 7, u"Чужая"_s, QVariant(), QVariant()}) > 0);
    }

    // These are faults of the call itself and are reported by an exception, unlike a refused
    // change, which comes back as a result with ok false.
    void refusedBeforeWriting_data()
    {
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("maxErrors");
        QTest::newRow("read-only provider") << QString() << true << 0;
        QTest::newRow("column unknown to the table") << u"Имя2"_s << false << 0;
        QTest::newRow("tolerance other than zero") << QString() << false << -1;
    }

    void refusedBeforeWriting()
    {
        QFETCH(QString, renamed);
        QFETCH(bool, readOnly);
        QFETCH(int, maxErrors);
        TableProvider provider(*m_items);
        provider.setReadOnly(readOnly);
        ChangeLog log;
        log.fields = provider.getRecords(0).fields;
        if (!renamed.isEmpty())
            log.fields[2].name = renamed;
        // Deleting an unchanged row would succeed on its own, so the exception can come only from
        // the case's setting.
        log.changes = {{Change::Kind::Delete, item(1), {}}};
        const auto stored = m_items->rows();
        QVERIFY_THROWS_EXCEPTION(engine::Error, provider.applyUpdates(log, maxErrors));
        // The refusal must come before the first write and leave no transaction open.
        QCOMPARE(m_items->rows(), stored);
        QVERIFY(!m_db.inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestProvider)
#include "tst_provider.moc"
