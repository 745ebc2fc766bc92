#include "tests/dataset/workingcopyfake.h"

#include "platform/dataset/workingcopymodel.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using dataset::FieldDef;
using dataset::WorkingCopy;
using dataset::WorkingCopyModel;
using engine::FieldType;

namespace {

dataset::Fields fields()
{
    return {{u"N"_s, FieldType::AutoInc, 0, FieldDef::Kind::Value, true},
            {u"Имя"_s, FieldType::Char, 10},
            {u"Дата"_s, FieldType::Date},
            {u"Флаг"_s, FieldType::Boolean}};
}

} // namespace

class TestWorkingCopyModel : public QObject
{
    Q_OBJECT

    FakeProvider m_provider;
    std::unique_ptr<WorkingCopy> m_copy;

    void open()
    {
        m_provider = FakeProvider();
        m_provider.fields = fields();
        m_provider.rows = {{1, u"в  "_s, QDate(2020, 1, 5), true},
                           {2, u"а"_s, QVariant(), QVariant()},
                           {3, u"б"_s, QDate(1999, 12, 31), false}};
        m_copy = std::make_unique<WorkingCopy>();
        m_copy->setFields(fields());
        m_copy->setProvider(&m_provider);
        m_copy->open();
    }

private slots:
    void init() { open(); }

    void rolesAndFlags()
    {
        WorkingCopyModel model(m_copy.get(), {u"имя"_s, u"Дата"_s, u"Флаг"_s, u"N"_s});
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant(u"Имя"_s));
        QCOMPARE(model.columnOfField(u"флаг"_s), 2);
        QCOMPARE(model.fieldOfColumn(3), 0);
        QCOMPARE(model.data(model.index(0, 0)), QVariant(u"в"_s));
        QCOMPARE(model.data(model.index(0, 1)), QVariant(u"05.01.2020"_s));
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(QDate(2020, 1, 5)));
        QCOMPARE(model.data(model.index(1, 1)), QVariant());
        QCOMPARE(model.data(model.index(0, 2), Qt::CheckStateRole), QVariant(Qt::Checked));
        QCOMPARE(model.data(model.index(1, 2), Qt::CheckStateRole), QVariant(Qt::Unchecked));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
    }

    // A view asking for a cell's roles at once gets what it gets asking role by role: every kind
    // of field, empty values, the row in edit, a cell beyond the rows.
    void rolesAtOnceAsOneByOne()
    {
        WorkingCopyModel model(m_copy.get());
        QVERIFY(model.setData(model.index(1, 1), u"правка"_s));
        const QList<int> roles{Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole,
                               Qt::CheckStateRole, Qt::DecorationRole,    Qt::DisplayRole,
                               Qt::BackgroundRole, Qt::EditRole,          Qt::ToolTipRole};
        for (int row = 0; row <= model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex index = row < model.rowCount() ? model.index(row, column) : QModelIndex();
                std::vector<QModelRoleData> asked(roles.cbegin(), roles.cend());
                for (QModelRoleData& each : asked)
                    each.setData(u"stale"_s); // a span handed in again
                model.multiData(index, asked);
                for (const QModelRoleData& each : asked)
                    QCOMPARE(each.data(), model.data(index, each.role()));
            }
        }
    }

    void setDataWritesThroughTheCopy()
    {
        WorkingCopyModel model(m_copy.get());
        QSignalSpy changed(&model, &WorkingCopyModel::dataChanged);
        QSignalSpy errors(&model, &WorkingCopyModel::errorOccurred);
        QVERIFY(model.setData(model.index(2, 1), u"Новое имя, длинное"_s));
        QCOMPARE(m_copy->currentRow(), 2);
        QCOMPARE(m_copy->state(), WorkingCopy::State::Edit);
        QCOMPARE(changed.count(), 1);
        // The row in edit shows what was typed until it is posted.
        QCOMPARE(model.data(model.index(2, 1), Qt::EditRole), QVariant(u"Новое имя, длинное"_s));
        QVERIFY(model.setData(model.index(2, 3), Qt::Checked, Qt::CheckStateRole));
        m_copy->post();
        QCOMPARE(model.data(model.index(2, 1)), QVariant(u"Новое имя,"_s));
        QCOMPARE(model.data(model.index(2, 3), Qt::CheckStateRole), QVariant(Qt::Checked));

        QVERIFY(!model.setData(model.index(0, 0), 5));
        QCOMPARE(errors.count(), 1);
        // A refused post of the row being left keeps the cursor there and says why.
        QVERIFY(model.setData(model.index(1, 2), u"32.13.2020"_s));
        QVERIFY(!model.setData(model.index(0, 1), u"х"_s));
        QCOMPARE(errors.count(), 2);
        QVERIFY(errors.last().at(0).toString().contains(u"Дата"_s));
        QCOMPARE(m_copy->currentRow(), 1);
        QCOMPARE(m_copy->state(), WorkingCopy::State::Edit);
    }

    // Typing into another row of a sorted grid: the row being left moves when it is posted,
    // and the value goes to the row that was typed into, not to the one now at its place.
    void setDataAfterTheLeftRowMoved()
    {
        WorkingCopyModel model(m_copy.get());
        m_copy->setSortField(u"Имя"_s); // а, б, в
        QVERIFY(model.setData(model.index(0, 1), u"я"_s));
        QVERIFY(model.setData(model.index(1, 1), u"бб"_s));
        m_copy->post();
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.data(model.index(row, 1)).toString();
        QCOMPARE(names, (QStringList{u"бб"_s, u"в"_s, u"я"_s}));
    }

    void cleanUnderTheModelTester()
    {
        WorkingCopyModel model(m_copy.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        WorkingCopy& copy = *m_copy;

        copy.setCurrentRow(1);
        copy.insert();
        copy.setValue(1, u"г"_s);
        copy.post();
        copy.append();
        copy.cancel();
        copy.append();
        copy.setValue(1, u"д"_s);
        copy.post();
        copy.remove();
        copy.undoLastChange();
        copy.setSortField(u"Имя"_s);
        QCOMPARE(model.data(model.index(0, 1)), QVariant(u"а"_s));
        // Posts that move rows up and down in the sorted order.
        copy.first();
        const QPersistentModelIndex moved = model.index(0, 1);
        const QPersistentModelIndex second = model.index(1, 1);
        copy.setValue(1, u"я"_s);
        copy.post();
        QCOMPARE(moved.row(), copy.currentRow());
        QCOMPARE(moved.data(), QVariant(u"я"_s));
        QCOMPARE(second.row(), 0);
        copy.last();
        copy.setValue(1, u"аа"_s);
        copy.post();
        QCOMPARE(model.data(model.index(0, 1)), QVariant(u"аа"_s));
        // The last row was the one moved down: back up to the top it goes.
        QCOMPARE(moved.row(), 0);
        QCOMPARE(second.row(), 1);
        // A new row posted into its sorted place, undone; a deletion undone back into place.
        copy.setCurrentRow(1);
        copy.insert();
        copy.setValue(1, u"яя"_s);
        copy.post();
        QCOMPARE(model.data(model.index(model.rowCount() - 1, 1)), QVariant(u"яя"_s));
        copy.undoLastChange();
        copy.setCurrentRow(0);
        copy.remove();
        copy.last();
        copy.undoLastChange();
        QCOMPARE(copy.currentRow(), 0);
        copy.setFilter([](const WorkingCopy& c, int row) { return c.storedValue(row, 1) != QVariant(u"б"_s); });
        copy.setCurrentRow(1);
        copy.setValue(1, u"б"_s);
        copy.post();
        copy.setFilter(nullptr);
        copy.cancelChanges();
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(copy.applyUpdates().ok);
        copy.reload();
        copy.close();
        QCOMPARE(model.rowCount(), 0);
        copy.open();
        QCOMPARE(model.rowCount(), 3);
    }

    // A walk posting every row of a sorted copy: the rows still move as they are posted, and
    // the views hear of the changed values once, over every row, when the hold ends.
    void heldRowChangesToldOnceWhenReleased()
    {
        WorkingCopyModel model(m_copy.get(), {u"Имя"_s});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_copy->setSortField(u"Имя"_s); // а, б, в
        QSignalSpy changed(&model, &WorkingCopyModel::dataChanged);
        QSignalSpy moved(&model, &WorkingCopyModel::rowsMoved);
        model.holdRowChanges(true);
        m_copy->first();
        m_copy->setValue(1, u"я"_s);
        m_copy->post();
        QCOMPARE(moved.count(), 1);
        QCOMPARE(changed.count(), 0);
        model.holdRowChanges(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>(), model.index(0, 0));
        QCOMPARE(changed.first().at(1).value<QModelIndex>(), model.index(2, 0));
        QCOMPARE(model.data(model.index(2, 0)), QVariant(u"я"_s));
        // Released with nothing changed meanwhile: nothing to tell.
        model.holdRowChanges(true);
        model.holdRowChanges(false);
        QCOMPARE(changed.count(), 1);
        m_copy->first();
        m_copy->setValue(1, u"аа"_s);
        m_copy->post();
        QVERIFY(changed.count() > 1); // told again row by row
    }

    void columnsFollowACopyWithoutDeclaredFields()
    {
        WorkingCopy copy;
        copy.setProvider(&m_provider);
        WorkingCopyModel model(&copy);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 0);
        copy.open();
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestWorkingCopyModel)
#include "tst_workingcopymodel.moc"
