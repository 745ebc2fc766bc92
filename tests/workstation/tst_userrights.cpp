/*
 * Checks that UserRightsTable carries a user's rights over to controls. Rows tie a right to a
 * widget, an action or a callback, and apply then updates the rows of the rights it is asked for.
 * A right that was not granted counts as refused. Each test has its own table and controls, so
 * nothing passes from one test to the next.
 */
#include "platform/widgets/grid/datagrid.h"
#include "workstation/gui/userrightstable.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using gui::UserRightsTable;
using session::Right;

// The one table from rights to controls: each effect in both directions, only the rights asked
// for, and controls that are gone.
class UserRightsTest : public QObject
{
    Q_OBJECT

private slots:
    void effectsFollowTheRight_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("not granted") << false;
    }
    void effectsFollowTheRight()
    {
        QFETCH(bool, granted);
        QWidget page;
        QAction command;
        QAction hidden;
        widgets::DataGrid grid;
        QLineEdit edit;
        // Starts as the opposite of the expected value, so the last check fails if the callback
        // does not run.
        bool applied = !granted;
        UserRightsTable table;
        table.add(Right::ReferencesView, &page, UserRightsTable::Effect::Enabled);
        table.add(Right::ReferencesView, &command, UserRightsTable::Effect::Enabled);
        table.add(Right::ReferencesEdit, &hidden, UserRightsTable::Effect::Visible);
        table.add(Right::ReferencesEdit, &grid, UserRightsTable::Effect::Editable);
        table.add(Right::ReferencesEdit, &edit, UserRightsTable::Effect::Editable);
        // This row has a name and a callback in place of a control; the callback receives whether
        // the right is granted.
        table.add(Right::ReferencesEdit, u"link"_s, [&](bool on) { applied = on; });

        session::UserRights rights;
        rights.grant(Right::ReferencesView, granted);
        rights.grant(Right::ReferencesEdit, granted);
        table.apply(rights, {Right::ReferencesView, Right::ReferencesEdit});
        QCOMPARE(page.isEnabled(), granted);
        QCOMPARE(command.isEnabled(), granted);
        QCOMPARE(hidden.isVisible(), granted);
        QCOMPARE(grid.isReadOnly(), !granted);
        QCOMPARE(edit.isReadOnly(), !granted);
        QCOMPARE(applied, granted);
    }

    void onlyTheRightsAskedForAreApplied()
    {
        QPushButton view;
        QPushButton edit;
        UserRightsTable table;
        table.add(Right::RegistersView, &view, UserRightsTable::Effect::Enabled);
        table.add(Right::RegistersEdit, &edit, UserRightsTable::Effect::Enabled);
        table.apply(session::UserRights(), {Right::RegistersView}); // nothing granted
        QVERIFY(!view.isEnabled());
        // RegistersEdit is not granted either, but it was not in the list given to apply, so the
        // button keeps its default enabled state.
        QVERIFY(edit.isEnabled());
    }

    void aControlThatIsGoneIsSkipped()
    {
        UserRightsTable table;
        // Made on the heap so that it can be deleted while the table still has a row for it.
        auto* button = new QPushButton;
        table.add(Right::ReportsEdit, button, UserRightsTable::Effect::Enabled);
        QCOMPARE(table.rows().front().name, button->objectName());
        delete button;
        table.apply(session::UserRights(), {Right::ReportsEdit});
        // The row itself stays in the table; its control reads as null, and apply has to pass over
        // it.
        QVERIFY(table.rows().front().control.isNull());
    }
};

QTEST_MAIN(UserRightsTest)
#include "tst_userrights.moc"
