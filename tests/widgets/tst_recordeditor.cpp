/*
 * Drives the record editor as a user would, by typing, keys, buttons and closing, and checks both
 * its boxes and the data behind them. Each test makes its own DialogFixture, whose working copy
 * holds the records and whose message recorder holds the scripted answers and the questions asked.
 * The editor works directly on that copy, so the fixture is declared first and outlives it. Text
 * typed into a box belongs to the row being edited until it is posted or dropped, and several
 * tests turn on that difference.
 */
#include "platform/widgets/controls/dateedit.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/controls/private/calendarpopup.h"
#include "platform/widgets/dialogs/recordeditor.h"
#include "platform/widgets/error.h"
#include "tests/widgets/dialogfixture.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using widgets::RecordEditor;
using widgets::RecordEditorOptions;

namespace {

// The usual options: three fields, each with a label that differs from its name, so a test can
// tell which of the two is shown. Tests change the returned copy freely.
RecordEditorOptions labelled()
{
    RecordEditorOptions options;
    options.fields = {{u"Имя"_s, u"Наименование"_s, 30, false},
                      {u"Кол"_s, u"Количество"_s, 10, false},
                      {u"Дата"_s, u"Дата изготовления"_s, 10, false}};
    return options;
}

// A date field's editor wraps its line edit, while the other boxes are line edits themselves.
// Returns null for any other kind of widget.
QLineEdit* lineOf(RecordEditor& editor, const QString& field)
{
    QWidget* box = editor.editorOf(field);
    if (auto* date = qobject_cast<widgets::DateEdit*>(box))
        return date->lineEdit();
    return qobject_cast<QLineEdit*>(box);
}

// Labels are found by object name, "label_" followed by the field name, so the lookup depends on
// the editor naming them that way.
QLabel* labelOf(RecordEditor& editor, const QString& field)
{
    return editor.findChild<QLabel*>(u"label_"_s + field);
}

} // namespace

class TestRecordEditor : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFieldsInTheGivenOrderWithTheirLabelsAndWidths()
    {
        DialogFixture fixture;
        RecordEditor editor(fixture.copy, labelled());
        QCOMPARE(editor.windowTitle(), u"Редактор данных"_s);
        QCOMPARE(editor.shownFields(), (QStringList{u"Имя"_s, u"Кол"_s, u"Дата"_s}));
        QCOMPARE(labelOf(editor, u"Кол"_s)->text(), u"Количество"_s);
        // The label also serves as the box's accessible name, which is how a screen reader
        // announces it.
        QCOMPARE(editor.editorOf(u"Дата"_s)->accessibleName(), u"Дата изготовления"_s);
        QVERIFY(qobject_cast<widgets::DateEdit*>(editor.editorOf(u"Дата"_s)));
        // The boxes hold the current record as soon as the editor is built, without any move by
        // the navigator.
        QCOMPARE(lineOf(editor, u"Имя"_s)->text(), u"Насос масляный"_s);
        QCOMPARE(lineOf(editor, u"Дата"_s)->text(), u"01.03.2015"_s);
        QCOMPARE(lineOf(editor, u"Имя"_s)->maxLength(), 30);
        // The widths asked for are 30 and 10, so the first box should come out about three times
        // as wide; the check leaves room for margins.
        QVERIFY(editor.editorOf(u"Имя"_s)->width() > 2 * editor.editorOf(u"Кол"_s)->width());
        QVERIFY(!editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void alphabeticalWithNamesAsLabelsSameWidthLabelsBeneathOnTop()
    {
        DialogFixture fixture;
        RecordEditorOptions options;
        options.alphabetical = true;
        options.sameWidth = true;
        options.labelsBeneath = true;
        options.stayOnTop = true;
        // The fields are given out of order and the labels left empty. Sorted by name the Latin P
        // comes before the Cyrillic names, and each label falls back to its field's name. The
        // widths 40 and 5 would give very different boxes if sameWidth had no effect.
        options.fields = {{u"Имя"_s, {}, 40, false}, {u"Кол"_s, {}, 5, false}, {u"P"_s, {}, 20, false}};
        RecordEditor editor(fixture.copy, options);
        editor.show();
        // Positions and widths are settled only once the window is shown and laid out, so they are
        // compared after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.shownFields(), (QStringList{u"P"_s, u"Имя"_s, u"Кол"_s}));
        QCOMPARE(labelOf(editor, u"Имя"_s)->text(), u"Имя"_s);
        QCOMPARE(editor.editorOf(u"Кол"_s)->width(), editor.editorOf(u"Имя"_s)->width());
        // A label beneath its box lies lower than that box but still above the box of the next
        // field.
        QVERIFY(labelOf(editor, u"Имя"_s)->y() > editor.editorOf(u"Имя"_s)->y());
        QVERIFY(labelOf(editor, u"Имя"_s)->y() < editor.editorOf(u"Кол"_s)->y());
        QVERIFY(editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void theNavigatorHasItsFourteenButtonsAndMovesTheBoxes()
    {
        DialogFixture fixture;
        RecordEditor editor(fixture.copy, labelled());
        widgets::DBNavigator* navigator = editor.navigator();
        for (int i = 0; i < widgets::DBNavigator::buttonCount; ++i) {
            const auto button = widgets::DBNavigator::Button(i);
            QVERIFY(navigator->isButtonVisible(button));
            QCOMPARE(navigator->button(button)->accessibleName(), widgets::DBNavigator::defaultHint(button));
        }
        QCOMPARE(navigator->hint(widgets::DBNavigator::Button::Forward10), u"Перейти вперед на 10 записей"_s);
        // The last record has nothing in its second field, so the 5 shown for the first record
        // must be cleared and not left standing.
        navigator->trigger(widgets::DBNavigator::Button::Last);
        QCOMPARE(lineOf(editor, u"Имя"_s)->text(), u"Задвижка"_s);
        QCOMPARE(lineOf(editor, u"Кол"_s)->text(), QString());
        // The keyboard reaches the navigator too.
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The key goes to the text box and not to the navigator, yet the record must move from the
        // last to the first, row 0.
        lineOf(editor, u"Имя"_s)->setFocus();
        QTest::keyClick(lineOf(editor, u"Имя"_s), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(fixture.copy.currentRow(), 0);
        QCOMPARE(lineOf(editor, u"Имя"_s)->text(), u"Насос масляный"_s);
    }

    void typingEditsTheRowAndClosingAsks_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("changed");
        // Yes stores the edited row, so the copy counts a change. No brings back the old name.
        QTest::newRow("yes keeps the edits") << QMessageBox::Yes << true << u"Насос масляный 2"_s << true;
        QTest::newRow("no discards them") << QMessageBox::No << true << u"Насос масляный"_s << false;
        // After Cancel the new text is still held by the row being edited, but it has not been
        // posted, so the copy reports no changes yet.
        QTest::newRow("cancel stays in the editor") << QMessageBox::Cancel << false << u"Насос масляный 2"_s << false;
    }
    void typingEditsTheRowAndClosingAsks()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, closed);
        QFETCH(QString, held);
        QFETCH(bool, changed);
        DialogFixture fixture;
        RecordEditor editor(fixture.copy, labelled());
        editor.show();
        QLineEdit* name = lineOf(editor, u"Имя"_s);
        // Puts the cursor at the end without selecting, so that typing adds to the name instead of
        // replacing it.
        name->end(false);
        typeText(name, u" 2"_s);
        // Typing alone puts the copy into the Edit state; no navigator button is needed first.
        QCOMPARE(fixture.copy.state(), dataset::WorkingCopy::State::Edit);
        // The answer has to be in place before close(), which asks its question and acts on the
        // reply before it returns.
        fixture.messages->answers = {answer};
        editor.close();
        QCOMPARE(fixture.messages->messages.size(), 1u);
        const widgets::Message& question = fixture.messages->messages.front();
        QCOMPARE(question.text, u"Были сделаны изменения! Вы хотите сохранить эти изменения?"_s);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(editor.isVisible(), !closed);
        // Column 1 is the name field, read here from the copy and not from the box.
        QCOMPARE(fixture.copy.value(1).toString(), held);
        QCOMPARE(fixture.copy.hasChanges(), changed);
    }

    void closingWithoutTypingAsksNothing()
    {
        DialogFixture fixture;
        RecordEditor editor(fixture.copy, labelled());
        editor.show();
        // Insert opens a new row, but nothing is typed into it. Closing drops the row without a
        // question, and the count stays at 4.
        editor.navigator()->trigger(widgets::DBNavigator::Button::Insert);
        QCOMPARE(fixture.copy.state(), dataset::WorkingCopy::State::Insert);
        editor.close();
        QVERIFY(!editor.isVisible());
        QVERIFY(fixture.messages->messages.empty());
        QCOMPARE(fixture.copy.recordCount(), 4);
        QVERIFY(!fixture.copy.hasChanges());
        // OK keeps what was typed and nothing else: an untouched new row is not stored empty.
        RecordEditor again(fixture.copy, labelled());
        again.show();
        again.navigator()->trigger(widgets::DBNavigator::Button::Insert);
        again.findChild<QPushButton*>(u"ok"_s)->click();
        QVERIFY(!again.isVisible());
        QCOMPARE(fixture.copy.recordCount(), 4);
        QVERIFY(!fixture.copy.hasChanges());
    }

    void aRefusedValueKeepsTheEditorOpenWithWhatWasTyped()
    {
        DialogFixture fixture;
        RecordEditor editor(fixture.copy, labelled());
        editor.show();
        typeText(lineOf(editor, u"Кол"_s), u"x"_s);
        // One scripted answer is enough: Yes to the question about saving. The attempt to store
        // the row then fails on the number field.
        fixture.messages->answers = {QMessageBox::Yes};
        editor.close();
        QVERIFY(editor.isVisible());
        // The first message is the question and the second the refusal, which must name the field
        // at fault.
        QCOMPARE(fixture.messages->messages.size(), 2u);
        QVERIFY(fixture.messages->messages.back().text.contains(u"Кол"_s));
        // The box held 5 and the typed x came after it. The text stays as typed, so the user can
        // correct it, and the row is still being edited.
        QCOMPARE(lineOf(editor, u"Кол"_s)->text(), u"5x"_s);
        QCOMPARE(fixture.copy.state(), dataset::WorkingCopy::State::Edit);
    }

    void enterMovesToTheNextBoxWhenAsked()
    {
        DialogFixture fixture;
        RecordEditorOptions options = labelled();
        options.enterMovesOn = true;
        RecordEditor editor(fixture.copy, options);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        lineOf(editor, u"Имя"_s)->setFocus();
        // Return here and the keypad's Enter below are separate key codes, and both must move on.
        // The visibility check at the end shows that neither closed the editor.
        QTest::keyClick(lineOf(editor, u"Имя"_s), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), lineOf(editor, u"Кол"_s));
        QTest::keyClick(lineOf(editor, u"Кол"_s), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), lineOf(editor, u"Дата"_s));
        QVERIFY(editor.isVisible());
    }

    void theCalendarPicksADateAndRefusesAWrongYear()
    {
        DialogFixture fixture;
        RecordEditor editor(fixture.copy, labelled());
        editor.show();
        auto* date = qobject_cast<widgets::DateEdit*>(editor.editorOf(u"Дата"_s));
        // The popup is asked for after this call, and opens on the date that the field holds.
        date->showCalendar();
        widgets::CalendarPopup* popup = date->calendarPopup();
        QCOMPARE(popup->calendar()->selectedDate(), QDate(2015, 3, 1));
        QCOMPARE(popup->calendar()->locale().language(), QLocale::Russian);
        auto* year = popup->findChild<QLineEdit*>(u"year"_s);
        QCOMPARE(year->toolTip(), u"Изменение года"_s);
        // Not a number, so the year is refused with a message and the box goes back to 2015.
        year->setText(u"20x5"_s);
        QTest::keyClick(year, Qt::Key_Return);
        QCOMPARE(fixture.texts(), QStringList{u"Введите правильный год"_s});
        QCOMPARE(year->text(), u"2015"_s);
        year->setText(u"2019"_s);
        QTest::keyClick(year, Qt::Key_Return);
        // An accepted year turns the calendar to that year's page; the field gets its date only
        // from the click below.
        QCOMPARE(popup->calendar()->yearShown(), 2019);
        // The signal is emitted directly, which stands for a click on that day without having to
        // find its cell.
        emit popup->calendar()->clicked(QDate(2019, 3, 14));
        QCOMPARE(date->text(), u"14.03.2019"_s);
        // The picked date is in the box but only part of the row being edited. Posting stores it,
        // and column 4 then gives it back as a date.
        fixture.copy.post();
        QCOMPARE(fixture.copy.value(4).toDate(), QDate(2019, 3, 14));
    }

    void unknownFieldInTheOptionsIsRefused()
    {
        DialogFixture fixture;
        RecordEditorOptions options;
        options.fields = {{u"Тип1"_s, {}, 0, false}};
        // The field is not in the fixture's data, so the constructor itself must throw. The editor
        // is declared inside the macro, since it cannot exist beyond the failed construction.
        QVERIFY_THROWS_EXCEPTION(widgets::Error, RecordEditor editor(fixture.copy, options));
    }
};

QTEST_MAIN(TestRecordEditor)
#include "tst_recordeditor.moc"
