/*
 * Edits the current row of a working copy in a window with one box per field and a navigator above
 * them. Data flows both ways: refresh copies the row into the boxes when the working copy signals
 * a change, and write sends what the user enters back to the copy. The flag m_writing keeps the
 * two from triggering each other, and m_typed records whether the pending edit holds the user's
 * input. Closing depends on that state: accept settles the edit, while reject first asks mayClose.
 */
#include "platform/widgets/dialogs/recordeditor.h"

#include "platform/dataset/fieldmatcher.h"
#include "platform/dataset/namesort.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/schema.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/controls/dateedit.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/dialogs/private/dialogfields.h"
#include "platform/widgets/shell/messageservice.h"
#include "platform/widgets/shell/private/packtexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

namespace {

using Button = DBNavigator::Button;
using State = dataset::WorkingCopy::State;

constexpr int widestDefault = 50;
constexpr int narrowDefault = 10;

// Default width in characters: a Char field of size 20 gets 20, one of size 200 is cut to 50.
// Other types, and a Char field without a size, get 10.
int defaultWidth(const dataset::FieldDef& field)
{
    return field.type == engine::FieldType::Char && field.size > 0 ? std::min(field.size, widestDefault)
                                                                   : narrowDefault;
}

// The fields to show: as listed (or every field of the copy), then alphabetical if asked.
std::vector<RecordEditorField> shownFieldsOf(const dataset::WorkingCopy& copy, const RecordEditorOptions& options)
{
    // Works on a copy of the options' list, because names, labels and widths are filled in below.
    std::vector<RecordEditorField> fields = options.fields;
    if (fields.empty()) {
        for (const QString& name : resolveFields(copy, {}))
            fields.push_back({name, {}, 0, false});
    }
    for (RecordEditorField& field : fields) {
        // The name is resolved first, since the default label and the column lookup for the width
        // both use the copy's own spelling. A width of 0 means that none was given.
        field.field = resolveField(copy, field.field);
        if (field.label.isEmpty())
            field.label = field.field;
        if (field.width == 0)
            field.width = defaultWidth(copy.fields()[std::size_t(copy.fieldIndex(field.field))]);
    }
    if (options.alphabetical) {
        QStringList names;
        for (const RecordEditorField& field : fields)
            names << field.field;
        names = dataset::sortedNames(names);
        // The names are sorted once and each field is then ordered by its position in that list. A
        // field listed twice has the same position both times, so the stable sort keeps those two
        // entries in the order given.
        std::stable_sort(fields.begin(), fields.end(), [&names](const auto& a, const auto& b) {
            return names.indexOf(a.field) < names.indexOf(b.field);
        });
    }
    return fields;
}

bool isEditing(State state)
{
    return state == State::Edit || state == State::Insert;
}

} // namespace

RecordEditor::RecordEditor(dataset::WorkingCopy& copy, const RecordEditorOptions& options, QWidget* parent)
    : QDialog(parent), m_copy(copy)
{
    // The field list is settled before any widget exists. The boxes are later built in the same
    // order, one per entry, so fields[i] and m_boxes[i] describe the same box throughout the
    // layout loop.
    const std::vector<RecordEditorField> fields = shownFieldsOf(copy, options);
    setObjectName(QStringLiteral("recordEditor"));
    setWindowTitle(options.caption);
    setWindowFlag(Qt::WindowStaysOnTopHint, options.stayOnTop);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_navigator = new DBNavigator(this);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    m_navigator->setAccessibleName(QStringLiteral("Навигатор"));
    for (int i = 0; i < DBNavigator::buttonCount; ++i) {
        QToolButton* button = m_navigator->button(Button(i));
        button->setAccessibleName(button->toolTip());
    }
    m_navigator->setWorkingCopy(&copy);
    connect(m_navigator, &DBNavigator::errorOccurred, this, [this](const QString& message) { warn(this, message); });

    auto* boxes = new QWidget;
    boxes->setObjectName(QStringLiteral("boxes"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the container, which was created without a parent.
    scroll->setWidget(boxes);
    buildBoxes(fields, options);
    auto* grid = new QGridLayout(boxes);
    int line = 0;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const Box& box = m_boxes[i];
        auto* label = new QLabel(fields[i].label, boxes);
        label->setObjectName(QStringLiteral("label_") + box.name);
        label->setBuddy(box.editor);
        // buildBoxes creates the editors as children of the dialog; here they move into the
        // scrolled container.
        box.editor->setParent(boxes);
        // An empty alignment lets a memo fill the full width of its cell, while the other boxes
        // keep to the left at their own width.
        const Qt::Alignment left = fields[i].memo ? Qt::Alignment() : Qt::AlignLeft;
        if (options.labelsBeneath) {
            // Each label hugs its own box, so it cannot be read as the next one's.
            auto* pair = new QVBoxLayout;
            pair->setSpacing(1);
            pair->addWidget(box.editor, 0, left);
            pair->addWidget(label, 0, Qt::AlignLeft | Qt::AlignTop);
            grid->addLayout(pair, line++, 0);
        } else {
            grid->addWidget(label, line, 0, Qt::AlignLeft | Qt::AlignVCenter);
            grid->addWidget(box.editor, line++, 1, left);
        }
    }
    if (options.labelsBeneath)
        grid->setVerticalSpacing(12);
    // After the loop, line is the first unused row. Giving it the stretch collects spare height
    // below the boxes instead of spreading them apart.
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(options.labelsBeneath ? 0 : 1, 1);

    auto* ok = new QPushButton(packTexts().ok, this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAccessibleName(packTexts().ok);
    auto* cancel = new QPushButton(packTexts().cancel, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAccessibleName(packTexts().cancel);
    // Enter belongs to the boxes, never to a button that would close the window.
    for (QPushButton* button : {ok, cancel})
        button->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &RecordEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &RecordEditor::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_navigator);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    addShortcuts();
    // The editor is the context object of these connections, so they end with it even though the
    // copy lives on. Input belongs to the row it was typed into, hence the flag is dropped before
    // the new row is shown.
    connect(&copy, &dataset::WorkingCopy::currentRowChanged, this, [this] {
        m_typed = false;
        refresh();
    });
    connect(&copy, &dataset::WorkingCopy::stateChanged, this, [this](State state) {
        // Once the copy is neither editing nor inserting, nothing typed is pending any more.
        // Entering an edit leaves the flag alone.
        if (!isEditing(state))
            m_typed = false;
        refresh();
    });
    // The signal is skipped while m_writing is set, so that a box is not rewritten from the copy
    // in the middle of the user's typing.
    connect(&copy, &dataset::WorkingCopy::rowChanged, this, [this] {
        if (!m_writing)
            refresh();
    });
    connect(&copy, &dataset::WorkingCopy::reset, this, &RecordEditor::refresh);
    connect(&copy, &dataset::WorkingCopy::rowsRemoved, this, &RecordEditor::refresh);
    // An edit begun in the grid before the editor opened is the user's too.
    m_typed = copy.state() == State::Edit;
    refresh();

    // As large as the boxes ask, within the screen: the scroll area takes the rest.
    const int contentWidth = boxes->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 8;
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // The window is at least wide enough for the navigator unless the screen is too narrow, and at
    // most three quarters of the available height: 750 on a screen offering 1000.
    resize(std::min(std::max(contentWidth + 24, m_navigator->sizeHint().width() + 24), screen.width() - 40),
           std::min(boxes->sizeHint().height() + m_navigator->sizeHint().height() + 90, screen.height() * 3 / 4));
}

RecordEditor::~RecordEditor() = default;

// Makes one editor per field, chosen by the memo flag first and the column type second, and
// connects its user input to write. The field's index in the copy is stored in the Box, so later
// reads and writes need no lookup by name.
void RecordEditor::buildBoxes(const std::vector<RecordEditorField>& fields, const RecordEditorOptions& options)
{
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int widest = 0;
    for (const RecordEditorField& field : fields)
        widest = std::max(widest, field.width);
    for (const RecordEditorField& shown : fields) {
        Box box;
        box.field = m_copy.fieldIndex(shown.field);
        box.name = shown.field;
        const dataset::FieldDef& def = m_copy.fields()[std::size_t(box.field)];
        const int width = (options.sameWidth ? widest : shown.width) * digit + 12;
        // The handlers capture this position instead of a reference to the Box: m_boxes grows
        // during the loop and may move its elements, which would leave a reference dangling.
        const std::size_t index = m_boxes.size();
        if (shown.memo) {
            auto* memo = new QPlainTextEdit(this);
            memo->setReadOnly(def.readOnly);
            // Tab moves to the next box here as it does in the single-line ones, instead of
            // entering a tab character.
            memo->setTabChangesFocus(true);
            memo->installEventFilter(this);
            memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
            // textChanged also fires when refresh sets the text, unlike textEdited on a line edit.
            // The m_writing check in write stops that echo from counting as user input.
            connect(memo, &QPlainTextEdit::textChanged, this,
                    [this, index, memo] { write(m_boxes[index], memo->toPlainText()); });
            box.editor = memo;
        } else if (def.type == engine::FieldType::Boolean) {
            auto* check = new QCheckBox(this);
            check->setEnabled(!def.readOnly);
            // clicked reports only the user's own action, so setChecked in refresh does not lead
            // back to write.
            connect(check, &QCheckBox::clicked, this, [this, index](bool on) { write(m_boxes[index], on); });
            box.editor = check;
        } else if (def.type == engine::FieldType::Date || def.type == engine::FieldType::DateTime) {
            auto* date = new DateEdit(this);
            date->setReadOnly(def.readOnly);
            date->setFixedWidth(width + date->sizeHint().height());
            // Keys typed into a date go to its inner line edit, so the filter has to sit there.
            // eventFilter finds the way back to the box through the parent.
            date->lineEdit()->installEventFilter(this);
            date->lineEdit()->setAccessibleName(shown.label);
            connect(date, &DateEdit::textEdited, this,
                    [this, index](const QString& text) { write(m_boxes[index], text); });
            box.editor = date;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(def.readOnly);
            // The length limit keeps the user from typing more than the column's size; other types
            // get no limit here.
            if (def.type == engine::FieldType::Char && def.size > 0)
                edit->setMaxLength(def.size);
            edit->setFixedWidth(width);
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, index](const QString& text) { write(m_boxes[index], text); });
            box.editor = edit;
        }
        box.editor->setObjectName(shown.field);
        box.editor->setAccessibleName(shown.label);
        // A dynamic property carries the option to eventFilter, which sees only the widget and not
        // the options.
        if (options.enterMovesOn)
            box.editor->setProperty("enterMovesOn", true);
        m_boxes.push_back(box);
    }
}

// Gives the navigator's actions keyboard shortcuts. Each key is also recorded in m_navigatorKeys,
// which eventFilter consults so that a focused box does not swallow it.
void RecordEditor::addShortcuts()
{
    const std::pair<Button, QKeySequence> keys[] = {
        {Button::First, QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {Button::Back10, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp)},
        {Button::Prior, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {Button::Next, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {Button::Forward10, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown)},
        {Button::Last, QKeySequence(Qt::CTRL | Qt::Key_End)},
        {Button::Insert, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {Button::Delete, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {Button::Edit, QKeySequence(Qt::Key_F2)},
        {Button::Post, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {Button::Cancel, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {Button::Refresh, QKeySequence(Qt::Key_F5)},
        {Button::SetBookmark, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {Button::GotoBookmark, QKeySequence(Qt::CTRL | Qt::Key_G)},
    };
    for (const auto& [button, key] : keys) {
        m_navigatorKeys.push_back(key);
        auto* shortcut = new QShortcut(key, this);
        // The button is copied into the handler because the loop's binding refers to a local array
        // that is gone by the time the key is pressed.
        connect(shortcut, &QShortcut::activated, this, [this, which = button] {
            // A shortcut obeys the same enabled state as the button, so an action that is
            // unavailable to the mouse is unavailable to the keyboard too.
            if (m_navigator->button(which)->isEnabled())
                m_navigator->trigger(which);
        });
    }
}

// Names are matched by the engine's own comparison. A field that is not shown gives null, which
// the caller has to expect.
QWidget* RecordEditor::editorOf(const QString& field) const
{
    for (const Box& box : m_boxes) {
        if (engine::sameName(box.name, field))
            return box.editor;
    }
    return nullptr;
}

QStringList RecordEditor::shownFields() const
{
    QStringList names;
    for (const Box& box : m_boxes)
        names << box.name;
    return names;
}

// Loads the current row into the boxes. With the copy closed or no row current, the boxes are
// emptied and disabled.
void RecordEditor::refresh()
{
    const bool onRow = m_copy.isOpen() && m_copy.currentRow() >= 0;
    // Setting the values may fire change signals, and with the flag up write ignores them. Without
    // it, merely showing a row would start an edit.
    m_writing = true;
    for (const Box& box : m_boxes) {
        const QVariant value = onRow ? m_copy.value(box.field) : QVariant();
        const QString text = dataset::cellText(value);
        box.editor->setEnabled(onRow);
        if (auto* edit = qobject_cast<QLineEdit*>(box.editor)) {
            // Setting a text moves the cursor and discards the undo history, so equal text is left
            // alone. This matters when a refresh comes while the user is typing.
            if (edit->text() != text)
                edit->setText(text);
        } else if (auto* date = qobject_cast<DateEdit*>(box.editor)) {
            if (date->text() != text)
                date->setText(text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(box.editor)) {
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        } else if (auto* check = qobject_cast<QCheckBox*>(box.editor)) {
            check->setChecked(value.toBool());
            // A check box has no read-only mode, so a read-only field must be disabled again after
            // the general setEnabled above. A null value shows as unchecked.
            check->setEnabled(onRow && !m_copy.fields()[std::size_t(box.field)].readOnly);
        }
    }
    m_writing = false;
}

// Stores one box's input in the copy's current row. It does nothing during a refresh or when there
// is no row to write to.
void RecordEditor::write(const Box& box, const QVariant& value)
{
    if (m_writing || !m_copy.isOpen() || m_copy.currentRow() < 0)
        return;
    m_writing = true;
    try {
        m_copy.setValue(box.field, value);
        // Set only after setValue has succeeded, so a refused value does not by itself make
        // mayClose ask about saving.
        m_typed = true;
    } catch (const UserError& error) {
        warn(this, error.message());
    }
    // Reached after a refused value as well, so a UserError does not leave later input blocked.
    m_writing = false;
}

// Decides whether the window may close and finishes the pending edit on the way. True means that
// no edit is left open by this path, false that the window stays with the edit as it was.
bool RecordEditor::mayClose()
{
    if (!m_copy.isOpen() || !isEditing(m_copy.state()))
        return true;
    // An edit in which nothing was typed is cancelled without a question.
    if (!m_typed) {
        m_copy.cancel();
        return true;
    }
    const Message question{QStringLiteral("СООБЩЕНИЕ"), packTexts().recordViewSave, QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes};
    switch (showMessage(this, question)) {
    case QMessageBox::Yes:
        try {
            // If storing fails, the message is shown and the window stays open, so the user can
            // correct the input instead of losing it.
            m_copy.post();
        } catch (const UserError& error) {
            warn(this, error.message());
            return false;
        }
        return true;
    case QMessageBox::No:
        m_copy.cancel();
        return true;
    // Cancel, like any answer other than Yes or No, returns to the editor with the edit still
    // pending.
    default:
        return false;
    }
}

// OK stores without asking. When settle refuses the row, the dialog remains open on it.
void RecordEditor::accept()
{
    if (m_copy.isOpen() && isEditing(m_copy.state())) {
        try {
            m_copy.settle(); // a new row nobody typed into is dropped, not stored empty
        } catch (const UserError& error) {
            warn(this, error.message());
            return;
        }
    }
    QDialog::accept();
}

// QDialog routes Escape and the window's close button through reject, so they get the same
// question as the Cancel button.
void RecordEditor::reject()
{
    if (mayClose())
        QDialog::reject();
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The boxes would keep Ctrl+Home and the like for themselves; the navigator's keys win.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt sends ShortcutOverride before a shortcut fires, and a text box that accepts it
        // receives the key as ordinary input. Ignoring the event and returning true keeps it from
        // the box, so the shortcut is triggered.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (std::find(m_navigatorKeys.begin(), m_navigatorKeys.end(), pressed) != m_navigatorKeys.end()) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* widget = qobject_cast<QWidget*>(watched);
        // For a date the watched object is the inner line edit, while m_boxes holds its DateEdit
        // parent. For other boxes the watched widget is the box itself.
        QWidget* box =
            qobject_cast<DateEdit*>(widget ? widget->parentWidget() : nullptr) ? widget->parentWidget() : widget;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && box && box->property("enterMovesOn").toBool()) {
            for (std::size_t i = 0; i < m_boxes.size(); ++i) {
                if (m_boxes[i].editor == box) {
                    // The remainder wraps around: with three boxes, Enter in the last gives (2 +
                    // 1) % 3 = 0, the first one. Returning true consumes the key, so a memo with
                    // this option gets no line break from Enter.
                    m_boxes[(i + 1) % m_boxes.size()].editor->setFocus(Qt::TabFocusReason);
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace widgets
