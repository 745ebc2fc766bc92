// The department's change history: what a store through the page store records, what it never
// records, putting back from it, and the upgrade of a department file made before it.
#include "data-model/changehistory.h"
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/dataset/renumber.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "tests/support/testlocation.h"
#include "workstation/session/changehistory.h"
#include "workstation/session/departmentdatabase.h"
#include "workstation/session/error.h"
#include "workstation/session/pagestore.h"
#include "workstation/session/rowhistory.h"

#include <QDate>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace orvanta;

using namespace Qt::StringLiterals;
using session::HistoryEntry;
using session::Right;

namespace {

const QString User = u"Иванов И.И."_s;

// A stored row's text of a field, null as empty.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

const session::HistoryField* fieldOf(const HistoryEntry& entry, const QString& name)
{
    for (const session::HistoryField& f : entry.fields) {
        if (f.field == name)
            return &f;
    }
    return nullptr;
}

} // namespace

class ChangeHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }

    // A department with three UCHET rows, open on a bound copy as a register page has it.
    void init()
    {
        static int files = 0;
        m_copy.reset();
        m_provider.reset();
        m_table.reset();
        m_file = testlocation::fresh(m_dir.path(), u"dept%1.adb"_s.arg(++files));
        m_db = engine::Database::create(m_file);
        for (const engine::TableSchema& schema : datamodel::departmentTables())
            m_db.createTable(schema);
        m_table = std::make_unique<engine::Table>(m_db, u"UCHET"_s);
        const auto& fields = m_table->schema().fields;
        for (int i = 1; i <= 3; ++i) {
            engine::Table::Row row(fields.size());
            row[std::size_t(m_table->requireField(u"НомерПП"_s))] = 4 - i;
            row[std::size_t(m_table->requireField(u"Тип1"_s))] = u"Тип %1"_s.arg(i);
            row[std::size_t(m_table->requireField(u"ДатаИзготовления1"_s))] = QDate(2020, 1, i);
            m_table->insert(row);
        }
        m_provider = std::make_unique<dataset::TableProvider>(*m_table);
        m_copy = std::make_unique<dataset::WorkingCopy>();
        m_copy->setFields([] {
            dataset::Fields declared;
            for (const engine::Field& f : datamodel::workingCopyFields(u"UCHET"_s)) {
                dataset::FieldDef def;
                def.name = f.name;
                def.type = f.type;
                def.size = f.size;
                def.readOnly = f.type == engine::FieldType::AutoInc;
                declared.push_back(def);
            }
            return declared;
        }());
        m_copy->setProvider(m_provider.get());
        m_copy->open();
        m_granted = {};
        m_granted.grant(Right::RegistersView);
        m_granted.grant(Right::RegistersEdit);
        m_store.bind(*m_copy, Right::RegistersEdit, datamodel::rowNumberColumn());
    }

    void storedChangesOfEachKind()
    {
        m_copy->setCurrentRow(1);
        const QVariant editedKey = m_copy->value(u"N"_s);
        m_copy->setValue(u"Тип1"_s, u"Метран"_s);
        m_copy->setValue(u"ДатаИзготовления1"_s, QDate(2024, 5, 6));
        m_copy->post();
        m_copy->setCurrentRow(2);
        const QVariant deletedKey = m_copy->value(u"N"_s);
        m_copy->remove();
        m_copy->append();
        m_copy->setValue(u"Тип1"_s, u"Сапфир"_s);
        m_copy->post();
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QVERIFY(m_copy->applyUpdates().ok);
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

        const std::vector<HistoryEntry> entries = session::wholeHistory(m_db);
        QCOMPARE(entries.size(), std::size_t(3));
        for (const HistoryEntry& e : entries) {
            QCOMPARE(e.user, User);
            QCOMPARE(e.machine, QSysInfo::machineHostName());
            QCOMPARE(e.table, u"UCHET"_s);
            QVERIFY2(e.time >= before && e.time <= after, qPrintable(e.time.toString(Qt::ISODate)));
        }
        // Newest first: the insert, the deletion, the edit, as the log applied them.
        const HistoryEntry& insert = entries[0];
        QCOMPARE(insert.action, u"Добавление"_s);
        QCOMPARE(insert.key, text(m_copy->value(m_copy->recordCount() - 1, m_copy->fieldIndex(u"N"_s))));
        QCOMPARE(text(fieldOf(insert, u"Тип1"_s)->after), u"Сапфир"_s);
        QVERIFY(fieldOf(insert, u"Тип1"_s)->before.isNull());

        const HistoryEntry& deletion = entries[1];
        QCOMPARE(deletion.action, u"Удаление"_s);
        QCOMPARE(deletion.key, text(deletedKey));
        QCOMPARE(deletion.fields.size(), datamodel::workingCopyFields(u"UCHET"_s).size()); // the whole row
        QCOMPARE(text(fieldOf(deletion, u"Тип1"_s)->before), u"Тип 3"_s);
        QCOMPARE(text(fieldOf(deletion, u"ДатаИзготовления1"_s)->before), u"2020-01-03"_s);

        const HistoryEntry& edit = entries[2];
        QCOMPARE(edit.action, u"Изменение"_s);
        QCOMPARE(edit.key, text(editedKey));
        QCOMPARE(edit.fields.size(), std::size_t(2)); // only what changed
        QCOMPARE(text(fieldOf(edit, u"Тип1"_s)->before), u"Тип 2"_s);
        QCOMPARE(text(fieldOf(edit, u"Тип1"_s)->after), u"Метран"_s);
        QCOMPARE(text(fieldOf(edit, u"ДатаИзготовления1"_s)->after), u"2024-05-06"_s);

        // The row's own history, as its page shows it.
        m_copy->setCurrentRow(1);
        const std::vector<HistoryEntry> row = session::RowHistory(m_store, *m_copy).currentRow();
        QCOMPARE(row.size(), std::size_t(1));
        QCOMPARE(row.front().entry, edit.entry);
        // Another client reads the same with plain SQL-level access: the time is UTC text.
        engine::Table raw(engine::Database::open(m_file), datamodel::historyTableName());
        const auto rows = raw.rows();
        QCOMPARE(rows.size(), std::size_t(3));
        QCOMPARE(rows.front()[std::size_t(datamodel::HistoryColumn::Fields)].toString().left(2), u"[{"_s);
    }

    // The fields are JSON written by hand: quotes, backslashes and line breaks come back as typed.
    void valuesComeBackAsTyped()
    {
        const QString typed = u"Ду \"50\" \\ 2\nстрока\t"_s;
        m_copy->setCurrentRow(0);
        m_copy->setValue(u"ГдеИзмеряется"_s, typed);
        m_copy->post();
        QVERIFY(m_copy->applyUpdates().ok);
        const std::vector<HistoryEntry> entries = session::wholeHistory(m_db);
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(text(fieldOf(entries[0], u"ГдеИзмеряется"_s)->after), typed);
        QVERIFY(fieldOf(entries[0], u"ГдеИзмеряется"_s)->before.isNull());
    }

    void refusedSaveRecordsNothing_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("no edit right") << false;
        QTest::newRow("row changed elsewhere") << true;
    }

    void refusedSaveRecordsNothing()
    {
        QFETCH(bool, right);
        m_granted.grant(Right::RegistersEdit, right);
        m_copy->setCurrentRow(0);
        m_copy->setValue(u"Тип1"_s, u"Метран"_s);
        m_copy->post();
        m_copy->append();
        m_copy->setValue(u"Тип1"_s, u"Новый"_s);
        m_copy->post();
        if (right) {
            // Another workstation changes the row first: the whole save is refused.
            engine::Database other = engine::Database::open(m_file);
            engine::Table t(other, u"UCHET"_s);
            engine::Table::Row row = t.rows().front();
            engine::Table::Row changed = row;
            changed[std::size_t(t.requireField(u"Тип1"_s))] = u"Чужой"_s;
            QVERIFY(t.updateMatching(row, changed));
        }
        QVERIFY(!m_copy->applyUpdates().ok);
        QVERIFY(m_copy->hasChanges());
        QVERIFY(session::wholeHistory(m_db).empty());
        QCOMPARE(engine::Table(engine::Database::open(m_file), u"UCHET"_s).recordCount(), qint64(3));
    }

    // A failure after the rows are written, before the commit, takes the rows back too.
    void rolledBackTransactionLeavesNoEntry()
    {
        m_copy->setCurrentRow(0);
        m_copy->setValue(u"Тип1"_s, u"Метран"_s);
        m_copy->post();
        engine::Table history(m_db, datamodel::historyTableName());
        const session::RecordedTable recorded{u"UCHET"_s, u"N"_s, {}};
        QVERIFY_THROWS_EXCEPTION(
            engine::Error, m_provider->applyUpdates(m_copy->changeLog(), 0, [&](const dataset::ApplyResult& applied) {
                session::recordChanges(history, recorded, m_copy->changeLog(), applied, {User, {}});
                throw engine::Error(u"диск переполнен"_s);
            }));
        QVERIFY(!m_db.inTransaction());
        QVERIFY(session::wholeHistory(m_db).empty());
        QCOMPARE(text(engine::Table(engine::Database::open(m_file), u"UCHET"_s).rows().front()[6]), u"Тип 1"_s);
    }

    void renumberingIsOneEntry()
    {
        m_copy->setSortField(u"Тип1"_s);
        dataset::renumber(*m_copy, m_copy->requireField(datamodel::rowNumberColumn()));
        QCOMPARE(m_copy->changeLog().changes.size(), std::size_t(2)); // the middle row keeps its 2
        QVERIFY(m_copy->applyUpdates().ok);
        const std::vector<HistoryEntry> entries = session::wholeHistory(m_db);
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].action, u"Перенумерация"_s);
        QCOMPARE(entries[0].fields.size(), std::size_t(1));
        QCOMPARE(entries[0].fields[0].field, u"НомерПП"_s);
        QCOMPARE(entries[0].fields[0].count, 2);
    }

    void putBackValueAndDeletedRow()
    {
        m_copy->setCurrentRow(0);
        m_copy->setValue(u"Тип1"_s, u"Ошибка"_s);
        m_copy->post();
        m_copy->setCurrentRow(2);
        m_copy->remove();
        QVERIFY(m_copy->applyUpdates().ok);
        std::vector<HistoryEntry> entries = session::wholeHistory(m_db);
        QCOMPARE(entries.size(), std::size_t(2));
        const HistoryEntry deletion = entries[0];
        const HistoryEntry edit = entries[1];

        session::RowHistory history(m_store, *m_copy);
        history.putBack(edit, *fieldOf(edit, u"Тип1"_s));
        history.restore(deletion);
        QCOMPARE(m_copy->changeLog().changes.size(), std::size_t(2)); // pending until saved
        QVERIFY(m_copy->applyUpdates().ok);

        entries = session::wholeHistory(m_db);
        QCOMPARE(entries.size(), std::size_t(4));
        QCOMPARE(entries[0].action, u"Добавление"_s);
        QCOMPARE(text(fieldOf(entries[0], u"Тип1"_s)->after), u"Тип 3"_s);
        QCOMPARE(text(fieldOf(entries[0], u"ДатаИзготовления1"_s)->after), u"2020-01-03"_s);
        QVERIFY(entries[0].key != deletion.key); // numbered anew
        QCOMPARE(entries[1].action, u"Изменение"_s);
        QCOMPARE(entries[1].key, edit.key);
        QCOMPARE(text(fieldOf(entries[1], u"Тип1"_s)->before), u"Ошибка"_s);
        QCOMPARE(text(fieldOf(entries[1], u"Тип1"_s)->after), u"Тип 1"_s);
        QStringList types;
        for (const engine::Table::Row& row : engine::Table(engine::Database::open(m_file), u"UCHET"_s).rows())
            types << text(row[6]);
        QCOMPARE(types, QStringList({u"Тип 1"_s, u"Тип 2"_s, u"Тип 3"_s}));
    }

    void readOnlyUserSeesAndCannotPutBack()
    {
        m_copy->setCurrentRow(0);
        m_copy->setValue(u"Тип1"_s, u"Ошибка"_s);
        m_copy->post();
        m_copy->setCurrentRow(2);
        m_copy->remove();
        QVERIFY(m_copy->applyUpdates().ok);
        const std::vector<HistoryEntry> entries = session::wholeHistory(m_db);

        session::RowHistory history(m_store, *m_copy);
        QVERIFY(history.mayPutBack());
        m_granted.grant(Right::RegistersEdit, false);
        QVERIFY(!history.mayPutBack()); // the dialog greys "Вернуть значение" by it
        m_copy->setCurrentRow(0);
        QCOMPARE(history.currentRow().size(), std::size_t(1));
        QVERIFY_THROWS_EXCEPTION(session::Error, history.putBack(entries[1], entries[1].fields.front()));
        QVERIFY_THROWS_EXCEPTION(session::Error, history.restore(entries[0]));
        QVERIFY(!m_copy->hasChanges());

        m_granted.grant(Right::RegistersView, false);
        QVERIFY_THROWS_EXCEPTION(session::Error, history.currentRow());
    }

    void oldDepartmentFileIsUpgradedOnce()
    {
        m_copy.reset();
        m_provider.reset();
        m_table.reset();
        const QString old = testlocation::fresh(m_dir.path(), u"old.adb"_s);
        {
            engine::Database db = engine::Database::create(old);
            for (const engine::TableSchema& schema : datamodel::departmentTables()) {
                if (schema.name != datamodel::historyTableName())
                    db.createTable(schema);
            }
        }
        session::DepartmentDatabase department;
        department.open(old);
        QVERIFY(department.database().hasTable(datamodel::historyTableName()));
        engine::Table(department.database(), datamodel::historyTableName())
            .insert({QVariant(), QDateTime::currentDateTimeUtc(), User});
        department.close();
        department.open(old); // a second opening leaves it, and what it holds, as it is
        QCOMPARE(engine::Table(department.database(), datamodel::historyTableName()).recordCount(), qint64(1));
        QCOMPARE(department.database().schema(datamodel::historyTableName()).fields.size(),
                 datamodel::historyTable().fields.size());
    }

    void fileThatCannotBeChangedIsRefused()
    {
        FILE_ENGINE_ONLY();
        m_copy.reset();
        m_provider.reset();
        m_table.reset();
        m_db.close();
        {
            engine::Database db = engine::Database::open(m_file);
            db.dropTable(datamodel::historyTableName());
        }
        const engine::Database readOnly = engine::Database::openReadOnly(m_file, u"папка только для чтения"_s);
        try {
            session::ensureChangeHistory(readOnly);
            QFAIL("an unchangeable file was upgraded");
        } catch (const session::Error& e) {
            QVERIFY2(e.message().contains(u"нет истории изменений"_s) &&
                         e.message().contains(u"папка только для чтения"_s),
                     qPrintable(e.message()));
        }
        QVERIFY(!engine::Database::open(m_file).hasTable(datamodel::historyTableName()));
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    engine::Database m_db;
    std::unique_ptr<engine::Table> m_table;
    std::unique_ptr<dataset::TableProvider> m_provider;
    std::unique_ptr<dataset::WorkingCopy> m_copy;
    session::UserRights m_granted;
    session::PageStore m_store{[this] { return m_granted; }, [] { return User; }};
};

QTEST_GUILESS_MAIN(ChangeHistoryTest)
#include "tst_changehistory.moc"
