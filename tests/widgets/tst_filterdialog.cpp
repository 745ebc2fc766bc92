/*
 * Drives FilterDialog the way a user would and checks what it does to a working copy. Controls are
 * looked up by object name, typed into or clicked, and accepting the dialog filters the copy and
 * stores the criteria in a FilterChoices object. That object outlives the dialog, so a second
 * dialog built on it shows what the first one left behind. Messages to the user are collected by
 * the fixture, where the tests read them. Renaming a control in the dialog breaks these lookups.
 */
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/dialogs/private/filtersummarydialog.h"
#include "platform/widgets/error.h"
#include "tests/widgets/dialogfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using widgets::FilterDialog;

namespace {

// The order of fields is the logical order the list shows until alphabetical sorting is chosen,
// and Имя is the field a dialog with empty choices opens on.
widgets::FilterOptions pageOptions()
{
    widgets::FilterOptions options;
    options.caption = u"Фильтрация"_s;
    options.field = u"Имя"_s;
    options.fields = {u"Имя"_s, u"P"_s, u"Кол"_s, u"Дата"_s};
    return options;
}

template <typename W> W* child(QWidget* parent, const QString& name)
{
    W* found = parent->findChild<W*>(name);
    // Callers use the pointer at once, and QVERIFY cannot be used in a function that returns a
    // value, so a missing control ends the whole run with its name instead of crashing on null.
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

QStringList listed(FilterDialog& dialog)
{
    auto* list = child<QListWidget>(&dialog, u"fieldList"_s);
    QStringList names;
    // count() includes hidden items, so a field without a criterion must be taken out of the list
    // on the second tab, not merely hidden.
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QStringList names(const dataset::WorkingCopy& copy)
{
    QStringList result;
    // Both recordCount and value see the filtered rows, so the result is what the filter lets
    // through, in the copy's order. Column 1 holds the names.
    for (int row = 0; row < copy.recordCount(); ++row)
        result << copy.value(row, 1).toString();
    return result;
}

void typeInto(FilterDialog& dialog, const QString& edit, const QString& text)
{
    auto* line = child<QLineEdit>(&dialog, edit);
    // Text remembered from an earlier dialog may already stand in the edit, and typing alone would
    // add to it. The edits serve the field that is current, so chooseField has to come before this
    // call for any other field.
    line->clear();
    typeText(line, text);
}

} // namespace

class TestFilterDialog : public QObject
{
    Q_OBJECT

private slots:
    void opensWithThePresetsAndTexts()
    {
        DialogFixture fixture;
        // With empty choices the options alone decide the starting field and the match type.
        widgets::FilterChoices memory;
        FilterDialog dialog(fixture.copy, pageOptions(), memory);
        QCOMPARE(dialog.windowTitle(), u"Фильтрация"_s);
        QCOMPARE(listed(dialog), (QStringList{u"Имя"_s, u"P"_s, u"Кол"_s, u"Дата"_s}));
        QCOMPARE(dialog.currentField(), u"Имя"_s);
        QVERIFY(child<QRadioButton>(&dialog, u"startMatch"_s)->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, u"caseSensitive"_s)->isChecked());
        const std::pair<const char*, const char*> hints[] = {
            {"fieldTabs", "Показать все поля или только с критерием"},
            {"alphabeticalOrder", "Сортировка полей в алфавитном или логическом порядке"},
            {"byRange", "Поиск поля по значению или по диапазону"},
            {"value", "Введите значение поля"},
            {"rangeFrom", "Введите начало диапазона"},
            {"rangeTo", "Введите конец диапазона"},
            {"clearValue", "Очистить значение поля"},
            {"clearFrom", "Очистить начало диапазона"},
            {"clearTo", "Очистить конец диапазона"},
            {"anywhereMatch", "Поиск поля на точное или частичное соответствие"},
            {"caseSensitive", "Поиск поля с учетом регистра"},
            {"negated", "Показать записи, несоответствующие введенные критериям"},
            {"showCriteria", "Просмотр критериев для поиска"},
            {"newSearch", "Начать новый поиск"},
        };
        // Object names are plain Latin, while the hints are Cyrillic literals and have to be
        // decoded as UTF-8 to compare equal.
        for (const auto& [name, hint] : hints)
            QCOMPARE(child<QWidget>(&dialog, QString::fromLatin1(name))->toolTip(), QString::fromUtf8(hint));
        const std::pair<const char*, const char*> captions[] = {
            {"alphabeticalOrder", "Алфавит."},
            {"logicalOrder", "Логический"},
            {"byValue", "По значению"},
            {"byRange", "По диапазону"},
            {"clearTo", "Очист."},
            {"exactMatch", "Точное соответствие"},
            {"startMatch", "Частичное соотв. от начала"},
            {"anywhereMatch", "Частичное соответствие"},
            {"negated", "Несоответствующие критериям записи"},
            {"showCriteria", "Критерии"},
            {"newSearch", "Новый поиск"},
            {"ok", "OK"},
            {"cancel", "Отмена"},
        };
        for (const auto& [name, text] : captions)
            QCOMPARE(child<QAbstractButton>(&dialog, QString::fromLatin1(name))->text(), QString::fromUtf8(text));
        auto* tabs = child<QTabBar>(&dialog, u"fieldTabs"_s);
        QCOMPARE(tabs->tabText(0), u"Все"_s);
        QCOMPARE(tabs->tabText(1), u"С критерием"_s);
        // The search goes through all descendants, so a control added later is checked without
        // being listed here. On failure the object name is printed, which helps only if the
        // control has one.
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QListWidget*>(control) || qobject_cast<QTabBar*>(control))
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
    }

    void noFieldChosenLeavesTheCriterionClosed()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        widgets::FilterOptions options = pageOptions();
        // With no field current there is nothing a criterion could belong to, so the value edit
        // has to be disabled.
        options.field.clear();
        FilterDialog dialog(fixture.copy, options, memory);
        QCOMPARE(dialog.currentField(), QString());
        QVERIFY(!child<QLineEdit>(&dialog, u"value"_s)->isEnabled());
    }

    void unknownFieldInTheOptionsIsRefused()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        widgets::FilterOptions options = pageOptions();
        options.field = u"ГдеИзмеряется"_s;
        // The constructor itself throws, so a wrong field name is refused before a dialog could be
        // shown.
        QVERIFY_THROWS_EXCEPTION(widgets::Error, FilterDialog dialog(fixture.copy, options, memory));
    }

    void typedCriteriaFilterTheCopyAndAreRemembered()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        {
            FilterDialog dialog(fixture.copy, pageOptions(), memory);
            typeInto(dialog, u"value"_s, u"насос"_s);
            // Moving to another field must keep what was typed for the first; both criteria count
            // when OK is pressed.
            dialog.chooseField(u"Кол"_s);
            child<QRadioButton>(&dialog, u"byRange"_s)->click();
            // Only the lower bound is given, which leaves the range open at the top.
            typeInto(dialog, u"rangeFrom"_s, u"10"_s);
            child<QPushButton>(&dialog, u"ok"_s)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The criteria are joined by "and": the name has to start with насос and Кол has to be at
        // least 10, which leaves one record.
        QCOMPARE(names(fixture.copy), QStringList{u"насос сетевой"_s});
        QVERIFY(fixture.messages->messages.empty());

        FilterDialog again(fixture.copy, pageOptions(), memory);
        // Remembered choices win over the options: pageOptions still asks for Имя, yet the dialog
        // opens on the field used last.
        QCOMPARE(again.currentField(), u"Кол"_s);
        QVERIFY(child<QRadioButton>(&again, u"byRange"_s)->isChecked());
        QCOMPARE(child<QLineEdit>(&again, u"rangeFrom"_s)->text(), u"10"_s);
        child<QTabBar>(&again, u"fieldTabs"_s)->setCurrentIndex(1);
        QCOMPARE(listed(again), (QStringList{u"Имя"_s, u"Кол"_s}));
        child<QTabBar>(&again, u"fieldTabs"_s)->setCurrentIndex(0);
        child<QRadioButton>(&again, u"alphabeticalOrder"_s)->click();
        // Latin P sorts before the Cyrillic names.
        QCOMPARE(listed(again), (QStringList{u"P"_s, u"Дата"_s, u"Имя"_s, u"Кол"_s}));
    }

    void withoutCriteriaNothingIsFilteredAndTheUserIsTold()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        FilterDialog dialog(fixture.copy, pageOptions(), memory);
        // The dialog must really be shown, or the isVisible check below could not tell a dialog
        // that stayed open from one that closed.
        dialog.show();
        child<QPushButton>(&dialog, u"ok"_s)->click();
        QCOMPARE(fixture.texts(), QStringList{u"Введите критерии для поиска"_s});
        QCOMPARE(fixture.messages->messages.front().caption, u"Внимание"_s);
        QVERIFY(dialog.isVisible());
        QVERIFY(!fixture.copy.isFiltered());
        child<QPushButton>(&dialog, u"showCriteria"_s)->click();
        // The texts add up over the test: one from OK and one from the criteria button, which
        // opens no summary when there is nothing to list.
        QCOMPARE(fixture.texts().size(), 2);
        QVERIFY(!dialog.findChild<widgets::FilterSummaryDialog*>());
    }

    void aNewSearchWithNothingTypedRemovesTheFilterInForce()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        {
            FilterDialog dialog(fixture.copy, pageOptions(), memory);
            // One value can hold alternatives. Each is matched from the start without regard to
            // case, so задв finds Задвижка.
            typeInto(dialog, u"value"_s, u"котел or задв"_s);
            dialog.accept();
        }
        QCOMPARE(names(fixture.copy), (QStringList{u"Котел"_s, u"Задвижка"_s}));
        FilterDialog dialog(fixture.copy, pageOptions(), memory);
        child<QPushButton>(&dialog, u"newSearch"_s)->click();
        QCOMPARE(child<QLineEdit>(&dialog, u"value"_s)->text(), QString());
        // Empty criteria are accepted here because a filter is in force: it is lifted without the
        // message that an unfiltered copy brings up, and all 4 records return.
        dialog.accept();
        QVERIFY(fixture.messages->messages.empty());
        QVERIFY(!fixture.copy.isFiltered());
        QCOMPARE(fixture.copy.recordCount(), 4);
        QVERIFY(memory.criteria.empty());
    }

    void cancelLeavesTheFilterInForce()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        {
            FilterDialog dialog(fixture.copy, pageOptions(), memory);
            typeInto(dialog, u"value"_s, u"котел"_s);
            dialog.accept();
        }
        FilterDialog dialog(fixture.copy, pageOptions(), memory);
        // Typing changes only the dialog's own criteria; the shared choices must still hold котел
        // after Cancel.
        typeInto(dialog, u"value"_s, u"насос"_s);
        child<QPushButton>(&dialog, u"cancel"_s)->click();
        QCOMPARE(names(fixture.copy), QStringList{u"Котел"_s});
        QCOMPARE(memory.criteria.size(), 1u);
        QCOMPARE(memory.criteria.front().value, u"котел"_s);
    }

    void anUnreadableBoundIsReportedAndNothingChanges()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        FilterDialog dialog(fixture.copy, pageOptions(), memory);
        dialog.show();
        dialog.chooseField(u"Дата"_s);
        child<QRadioButton>(&dialog, u"byRange"_s)->click();
        // February 2016 has 29 days, so this text has the form of a date but names none.
        typeInto(dialog, u"rangeTo"_s, u"31.02.2016"_s);
        dialog.accept();
        QCOMPARE(fixture.texts(), QStringList{u"Поле Дата: \"31.02.2016\" не дата"_s});
        // A failed accept leaves the dialog open so that the bound can be corrected, and neither
        // the copy nor the remembered choices are touched.
        QVERIFY(dialog.isVisible());
        QVERIFY(!fixture.copy.isFiltered());
        QVERIFY(!memory.applied);
    }

    void theSummaryListsEachCriterion()
    {
        DialogFixture fixture;
        widgets::FilterChoices memory;
        FilterDialog dialog(fixture.copy, pageOptions(), memory);
        typeInto(dialog, u"value"_s, u"насос"_s);
        child<QCheckBox>(&dialog, u"negated"_s)->click();
        dialog.chooseField(u"Кол"_s);
        child<QRadioButton>(&dialog, u"byRange"_s)->click();
        typeInto(dialog, u"rangeFrom"_s, u"1"_s);
        typeInto(dialog, u"rangeTo"_s, u"5"_s);
        // The call has to return while the summary is still open, otherwise findChild below would
        // come too late to see it.
        dialog.showCriteria();
        auto* summary = dialog.findChild<widgets::FilterSummaryDialog*>();
        QVERIFY(summary);
        QCOMPARE(summary->windowTitle(), u"Введенные критерии"_s);
        QTableWidget* table = summary->table();
        QCOMPARE(table->horizontalHeaderItem(2)->text(), u"Значение"_s);
        QCOMPARE(table->rowCount(), 2);
        // Three cells a row: field, kind of match, value. Negation is written into the value as
        // НЕТ, and a range shows its kind in place of the match type and its bounds as "от 1 до
        // 5".
        const QStringList expected = {
            u"Имя"_s, u"Частичное соотв. от начала"_s, u"НЕТ насос"_s, u"Кол"_s, u"По диапазону"_s, u"от 1 до 5"_s};
        QStringList shown;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column)
                shown << table->item(row, column)->text();
        }
        QCOMPARE(shown, expected);
        summary->close();
    }
};

QTEST_MAIN(TestFilterDialog)
#include "tst_filterdialog.moc"
