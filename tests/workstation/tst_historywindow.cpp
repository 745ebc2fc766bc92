// The department's history window: its filters, and putting back through it under the rights.
#include "data-model/schema.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/support/testlocation.h"
#include "workstation/gui/history/departmenthistorywindow.h"
#include "workstation/session/pagestore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace orvanta;

using namespace Qt::StringLiterals;
using session::Right;

// init() gives each test a new department file, so entry counts start over every time. The store
// learns the rights and the user name through callbacks, so a test changes them by setting
// m_granted and m_user.
class HistoryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        auto service = std::make_unique<widgets::RecordingMessageService>();
        m_messages = service.get();
        widgets::MessageService::install(std::move(service));
    }

    // Two users' saves of a Personal register: an edit each, and a deletion by the second.
    void init()
    {
        static int files = 0;
        // Taken down in the reverse order of building: the copy uses the provider, the provider
        // refers to the table, and the table was made on the database replaced below.
        m_copy.reset();
        m_provider.reset();
        m_table.reset();
        // The counter gives dept1.adb, dept2.adb and so on, one name per test in the shared
        // folder.
        m_db = engine::Database::create(testlocation::fresh(m_dir.path(), u"dept%1.adb"_s.arg(++files)));
        for (const engine::TableSchema& schema : datamodel::departmentTables())
            m_db.createTable(schema);
        m_table = std::make_unique<engine::Table>(m_db, u"Personal"_s);
        for (const QString& name : {u"Смирнов"_s, u"Кузнецов"_s, u"Попова"_s}) {
            engine::Table::Row row(m_table->schema().fields.size());
            row[std::size_t(m_table->requireField(u"Фамилия"_s))] = name;
            m_table->insert(row);
        }
        m_provider = std::make_unique<dataset::TableProvider>(*m_table);
        m_copy = std::make_unique<dataset::WorkingCopy>();
        m_copy->setProvider(m_provider.get());
        m_copy->open();
        m_granted = {};
        m_granted.grant(Right::RegistersView);
        m_granted.grant(Right::RegistersEdit);
        // The inserts above went past the store and leave no history; the three entries the tests
        // count come from the two saves below.
        m_store.bind(*m_copy, Right::RegistersEdit, u"НомерПП"_s);
        // The name is set before the save it should stand under: the first save yields one entry,
        // the second, under the other name, two.
        m_user = u"Иванов И.И."_s;
        m_copy->setCurrentRow(0);
        m_copy->setValue(u"Должность"_s, u"слесарь КИПиА"_s);
        m_copy->post();
        QVERIFY(m_copy->applyUpdates().ok);
        m_user = u"Сидорова Н.В."_s;
        m_copy->setCurrentRow(1);
        m_copy->setValue(u"Должность"_s, u"мастер"_s);
        m_copy->post();
        m_copy->setCurrentRow(2);
        m_copy->remove();
        QVERIFY(m_copy->applyUpdates().ok);
        m_messages->messages.clear();
    }

    void filtersNarrowWhatIsShown()
    {
        // The callback returns the field's name as it came, so raw names such as Фамилия can be
        // typed into the field filter below.
        gui::DepartmentHistoryWindow window(m_db, m_store, [](const QString&, const QString& f) { return f; }, {});
        auto* tree = window.findChild<gui::HistoryTree*>();
        QCOMPARE(tree->entries().size(), std::size_t(3));
        auto* user = window.findChild<QComboBox*>(u"userFilter"_s);
        user->setCurrentText(u"Сидорова Н.В."_s);
        QCOMPARE(tree->entries().size(), std::size_t(2));
        // Capitals find the stored "мастер", so the search ignores case; of the second user's edit
        // and deletion only the edit holds the word.
        window.findChild<QLineEdit*>(u"textFilter"_s)->setText(u"МАСТЕР"_s);
        QCOMPARE(tree->entries().size(), std::size_t(1));
        QCOMPARE(tree->entries().front().action, u"Изменение"_s);
        window.findChild<QLineEdit*>(u"textFilter"_s)->clear();
        // The user filter is still set, so both filters apply together.
        window.findChild<QLineEdit*>(u"fieldFilter"_s)->setText(u"Фамилия"_s); // only the deletion holds it
        QCOMPARE(tree->entries().size(), std::size_t(1));
        QCOMPARE(tree->entries().front().action, u"Удаление"_s);
    }

    void restoreNeedsTheEditRight_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("takenWhileOpen");
        QTest::newRow("edit right") << true << false;
        QTest::newRow("view right only") << false << false;
        QTest::newRow("edit right taken while open") << true << true;
    }

    void restoreNeedsTheEditRight()
    {
        QFETCH(bool, edit);
        QFETCH(bool, takenWhileOpen);
        // init() has already granted the right; passing false here takes it away.
        m_granted.grant(Right::RegistersEdit, edit);
        gui::DepartmentHistoryWindow window(m_db, m_store, [](const QString&, const QString& f) { return f; }, {});
        auto* tree = window.findChild<gui::HistoryTree*>();
        tree->setCurrentItem(tree->topLevelItem(0)); // the newest: the deletion
        QCOMPARE(tree->currentEntry()->action, u"Удаление"_s);
        auto* restore = window.findChild<QPushButton*>(u"restore"_s);
        QCOMPARE(restore->isEnabled(), edit);
        QCOMPARE(window.findChild<QPushButton*>(u"putBack"_s)->isEnabled(), edit);
        if (!edit)
            return;
        // The button was enabled when the window opened and stays clickable, so the refusal has to
        // come when the command runs: one critical message and no change in the copy.
        if (takenWhileOpen)
            m_granted.grant(Right::RegistersEdit, false);
        restore->click();
        QCOMPARE(m_copy->hasChanges(), !takenWhileOpen);
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        QCOMPARE(m_messages->messages.front().icon, takenWhileOpen ? QMessageBox::Critical : QMessageBox::NoIcon);
        // The record comes back as a new last row, pending in the copy.
        if (!takenWhileOpen)
            QCOMPARE(m_copy->value(m_copy->recordCount() - 1, m_copy->fieldIndex(u"Фамилия"_s)).toString(),
                     u"Попова"_s);
    }

    void noViewRightShowsNothing()
    {
        // Drops the edit right as well. The file still holds three entries, so an empty tree comes
        // from the missing right.
        m_granted = {};
        gui::DepartmentHistoryWindow window(m_db, m_store, [](const QString&, const QString& f) { return f; }, {});
        QVERIFY(window.findChild<gui::HistoryTree*>()->entries().empty());
    }

private:
    // Declared first and so destroyed last, after the objects that work on files inside it.
    QTemporaryDir m_dir;
    engine::Database m_db;
    std::unique_ptr<engine::Table> m_table;
    std::unique_ptr<dataset::TableProvider> m_provider;
    std::unique_ptr<dataset::WorkingCopy> m_copy;
    session::UserRights m_granted;
    QString m_user;
    session::PageStore m_store{[this] { return m_granted; }, [this] { return m_user; }};
    widgets::RecordingMessageService* m_messages = nullptr;
};

QTEST_MAIN(HistoryWindowTest)
#include "tst_historywindow.moc"
