/*
 * Drives a real search dialog over the fixture's working copy and checks it from outside: through
 * its child widgets, found by object name, through the copy's current row and through the messages
 * the fixture records. Each test builds its own DialogFixture and SearchChoices, so neither the
 * current row nor the remembered choices pass from one test to the next. Both are declared before
 * the dialog and so outlive it.
 */
#include "platform/widgets/dialogs/searchdialog.h"
#include "platform/widgets/grid/datagrid.h"
#include "tests/widgets/dialogfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using widgets::SearchDialog;
using widgets::SearchOptions;

namespace {

// Finds a widget by type and object name at any depth below parent. A renamed widget therefore
// shows up at run time, not at compile time. The result is never null: a missing widget ends the
// whole run through qFatal, because the callers dereference it at once.
template <typename W> W* child(QWidget* parent, const QString& name)
{
    W* found = parent->findChild<W*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// Sets only the caption and the field. Match type, case and default button keep the defaults of
// SearchOptions, and the search tests lean on them: "НАСОС" and "насос" both have to find rows 0
// and 2.
SearchOptions locateOptions()
{
    SearchOptions options;
    options.caption = u"Locate Field Value"_s;
    options.field = u"Имя"_s;
    return options;
}

void typeValue(SearchDialog& dialog, const QString& text)
{
    auto* edit = child<QLineEdit>(&dialog, u"value"_s);
    // A second search in the same dialog must not start from the word left by the first.
    edit->clear();
    typeText(edit, text);
}

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void opensWithThePresetsAndTexts()
    {
        DialogFixture fixture;
        widgets::SearchChoices memory;
        SearchOptions options = locateOptions();
        options.match = dataset::MatchType::Exact;
        options.caseSensitive = true;
        options.defaultButton = SearchOptions::Button::FindFirst;
        SearchDialog dialog(fixture.copy, options, memory);
        QCOMPARE(dialog.windowTitle(), u"Locate Field Value"_s);
        auto* field = child<QComboBox>(&dialog, u"field"_s);
        QStringList offered;
        for (int i = 0; i < field->count(); ++i)
            offered << field->itemText(i);
        // Comparing whole lists checks the order and the number of fields too, so an added field
        // fails here as well.
        QCOMPARE(offered, (QStringList{u"N"_s, u"P"_s, u"Дата"_s, u"Имя"_s, u"Кол"_s}));
        QCOMPARE(field->currentText(), u"Имя"_s);
        QVERIFY(child<QRadioButton>(&dialog, u"exactMatch"_s)->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, u"caseSensitive"_s)->isChecked());
        QVERIFY(child<QPushButton>(&dialog, u"findFirst"_s)->isDefault());
        QVERIFY(!child<QPushButton>(&dialog, u"findNext"_s)->isDefault());
        // Object name, caption and hint. The names are ASCII, the other two are UTF-8 bytes in
        // narrow literals, hence the two conversions in the loop. An empty hint means that the
        // button must have no tooltip.
        const std::tuple<const char*, const char*, const char*> controls[] = {
            {"findFirst", "Назад", "Искать соответствия от начала"},
            {"findNext", "Дальше", "Искать следующее соответствие от текущей записи"},
            {"caseSensitive", "С учетом регистра", "Поиск поля с учетом регистра"},
            {"startMatch", "Частичное соотв. от начала", "Поиск поля на точное или частичное соответствие"},
            {"close", "Отмена", ""},
        };
        for (const auto& [name, text, hint] : controls) {
            // The common base class lets one loop cover push buttons, the check box and the radio
            // button.
            auto* button = child<QAbstractButton>(&dialog, QString::fromLatin1(name));
            QCOMPARE(button->text(), QString::fromUtf8(text));
            QCOMPARE(button->toolTip(), QString::fromUtf8(hint));
            QVERIFY(!button->accessibleName().isEmpty());
        }
        QCOMPARE(field->toolTip(), u"Выберите поле для поиска"_s);
        QCOMPARE(child<QLineEdit>(&dialog, u"value"_s)->toolTip(), u"Введите значение поля"_s);
        QCOMPARE(child<QGroupBox>(&dialog, u"matchType"_s)->title(), u"Тип поиска"_s);
    }

    void findsTheFirstAndTheNextMatch()
    {
        DialogFixture fixture;
        widgets::SearchChoices memory;
        SearchDialog dialog(fixture.copy, locateOptions(), memory);
        typeValue(dialog, u"НАСОС"_s);
        child<QPushButton>(&dialog, u"findNext"_s)->click();
        // From the first row on "next" looks past it.
        QCOMPARE(fixture.copy.currentRow(), 2);
        // On opening this button read "Отмена"; a search that moved the current row has changed
        // its caption.
        QCOMPARE(child<QPushButton>(&dialog, u"close"_s)->text(), u"Закрыть"_s);
        child<QPushButton>(&dialog, u"findFirst"_s)->click();
        QCOMPARE(fixture.copy.currentRow(), 0);
        QCOMPARE(dialog.findNext(), 2);
        // Row 2 is the last match: the search returns -1, leaves the current row at 2 and adds one
        // message. The three successful searches before it added none.
        QCOMPARE(dialog.findNext(), -1);
        QCOMPARE(fixture.copy.currentRow(), 2);
        QCOMPARE(fixture.texts(), QStringList{u"Нет больше совпадений"_s});
        QCOMPARE(fixture.messages->messages.back().caption, u"Locate Field Value"_s);

        typeValue(dialog, u"труба"_s);
        QCOMPARE(dialog.findFirst(), -1);
        QCOMPARE(dialog.findNext(), -1);
        // mid(1) skips the message of the first word. "насос" had been found before it ran out,
        // "труба" never was, so here findNext too reports that nothing was found instead of no
        // more matches.
        QCOMPARE(fixture.texts().mid(1), (QStringList{u"Совпадений не найдено"_s, u"Совпадений не найдено"_s}));
        QCOMPARE(fixture.copy.currentRow(), 2);
    }

    // A found row the dialog stands over: the dialog moves off it, staying on the screen.
    void movesOffTheRowItFound()
    {
        DialogFixture fixture;
        widgets::DataGrid grid;
        grid.setSource(&fixture.copy,
                       widgets::ColumnLayout::fromJson(
                           R"({"columns": [{"field": "Имя", "width": 30}, {"field": "Кол", "width": 5}]})"));
        const QRect screen = grid.screen()->availableGeometry();
        grid.setGeometry(screen.left(), screen.top(), 600, 400);
        grid.show();
        // Window positions and the grid's layout can be relied on only once the window is really
        // on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        widgets::SearchChoices memory;
        SearchDialog dialog(fixture.copy, locateOptions(), memory, &grid);
        dialog.keepClearOf(&grid);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect cell = grid.visualRect(grid.model()->index(2, 0));
        // visualRect answers in viewport coordinates, while the dialog's frame is in global ones.
        // The strip spans the whole viewport, not just the cell, since the dialog has to leave the
        // entire row visible.
        const QPoint rowTop = grid.viewport()->mapToGlobal(QPoint(0, cell.top()));
        const QRect row(rowTop, QSize(grid.viewport()->width(), cell.height()));
        // Puts the dialog's top 20 pixels above the middle of the row: with the middle at 300 it
        // starts at 280. The check after it proves the overlap, without which the test would pass
        // with a dialog that never moves.
        dialog.move(screen.left() + 20, row.center().y() - 20);
        QVERIFY(dialog.frameGeometry().intersects(row));

        // The longer text skips row 0, which "насос" alone would match, so findFirst lands on the
        // covered row 2.
        typeValue(dialog, u"насос с"_s);
        QCOMPARE(dialog.findFirst(), 2);
        QCOMPARE(grid.currentIndex().row(), 2);
        QVERIFY(!dialog.frameGeometry().intersects(row));
        QVERIFY(screen.contains(dialog.frameGeometry()));
        // The dialog may move only up or down; its left edge stays.
        QCOMPARE(dialog.frameGeometry().left(), screen.left() + 20);
    }

    void enterPressesThePresetButton_data()
    {
        QTest::addColumn<SearchOptions::Button>("button");
        QTest::addColumn<int>("row");
        QTest::newRow("find first") << SearchOptions::Button::FindFirst << 0;
        QTest::newRow("find next") << SearchOptions::Button::FindNext << 2;
    }
    void enterPressesThePresetButton()
    {
        QFETCH(SearchOptions::Button, button);
        QFETCH(int, row);
        DialogFixture fixture;
        // From the middle row the two buttons lead to different rows, 0 and 2. Starting at 0,
        // "find first" would leave the row unchanged and prove nothing.
        fixture.copy.setCurrentRow(1);
        widgets::SearchChoices memory;
        SearchOptions options = locateOptions();
        options.defaultButton = button;
        SearchDialog dialog(fixture.copy, options, memory);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* value = child<QLineEdit>(&dialog, u"value"_s);
        value->setFocus();
        typeText(value, u"насос"_s);
        // Return passes from the line edit to the dialog, which clicks its default button. The
        // search must not close the dialog.
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(fixture.copy.currentRow(), row);
        QVERIFY(dialog.isVisible());
    }

    void aNumberMatchesWithinTheTolerance()
    {
        DialogFixture fixture;
        widgets::SearchChoices memory;
        SearchOptions options;
        options.field = u"P"_s;
        options.match = dataset::MatchType::Exact;
        SearchDialog dialog(fixture.copy, options, memory);
        // Typed with a decimal comma. Row 1 has to answer to it even though the match type is
        // Exact.
        typeValue(dialog, u"1,50004"_s);
        QCOMPARE(dialog.findFirst(), 1);
    }

    void theNextOpeningKeepsTheLastChoices()
    {
        DialogFixture fixture;
        widgets::SearchChoices memory;
        {
            // The inner scope destroys this dialog before the second one is built, so the choices
            // can travel only through memory. They have to be kept even though the dialog is left
            // by its close button.
            SearchDialog dialog(fixture.copy, locateOptions(), memory);
            child<QComboBox>(&dialog, u"field"_s)->setCurrentText(u"Кол"_s);
            typeValue(dialog, u"12"_s);
            child<QRadioButton>(&dialog, u"anywhereMatch"_s)->click();
            child<QCheckBox>(&dialog, u"caseSensitive"_s)->click();
            child<QPushButton>(&dialog, u"close"_s)->click();
        }
        SearchDialog dialog(fixture.copy, locateOptions(), memory);
        // The options ask for "Имя" again, yet "Кол" is shown: remembered choices win over
        // presets.
        QCOMPARE(child<QComboBox>(&dialog, u"field"_s)->currentText(), u"Кол"_s);
        QCOMPARE(child<QLineEdit>(&dialog, u"value"_s)->text(), u"12"_s);
        QVERIFY(child<QRadioButton>(&dialog, u"anywhereMatch"_s)->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, u"caseSensitive"_s)->isChecked());
    }

    void withNoFieldChosenNothingCanBeSought()
    {
        DialogFixture fixture;
        widgets::SearchChoices memory;
        // Default options name no field, so the combo box starts at -1 and both buttons are
        // disabled until one is picked.
        SearchDialog dialog(fixture.copy, SearchOptions{}, memory);
        QCOMPARE(child<QComboBox>(&dialog, u"field"_s)->currentIndex(), -1);
        QVERIFY(!child<QPushButton>(&dialog, u"findFirst"_s)->isEnabled());
        QVERIFY(!child<QPushButton>(&dialog, u"findNext"_s)->isEnabled());
        child<QComboBox>(&dialog, u"field"_s)->setCurrentIndex(0);
        QVERIFY(child<QPushButton>(&dialog, u"findNext"_s)->isEnabled());
    }
};

// Supplies main with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"
