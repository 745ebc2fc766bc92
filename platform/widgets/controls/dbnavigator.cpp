/*
 * Drives a working copy from a row of tool buttons. A click goes to trigger(), which first commits
 * the grid's open editor, then lets act() call the copy, and finally refreshes the buttons and
 * emits clicked(). The copy's own signals also lead to updateButtons(), so the enabled states
 * follow changes made elsewhere. The Button enum, the buttonInfo table and the two member arrays
 * share one index, so their order must stay the same.
 */
#include "platform/widgets/controls/dbnavigator.h"

#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/dialogs/private/confirmation.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/standardicon.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace widgets {

namespace {

using State = dataset::WorkingCopy::State;

// One row of the table below, found by the button's enum value. The key ends up in object names;
// the hint serves as both tooltip and accessible name.
struct ButtonInfo
{
    const char* key;
    const char* hint;
    QStyle::StandardPixmap icon;
};

// In button order; the hints are the navigator's own texts.
const ButtonInfo buttonInfo[DBNavigator::buttonCount] = {
    {"first", "Вернуться на первую запись", QStyle::SP_MediaSkipBackward},
    {"back10", "Вернуться назад на 10 записей", QStyle::SP_MediaSeekBackward},
    {"prior", "Вернуться к предыдущей записи", QStyle::SP_ArrowBack},
    {"next", "Перейти к следующей записи", QStyle::SP_ArrowForward},
    {"forward10", "Перейти вперед на 10 записей", QStyle::SP_MediaSeekForward},
    {"last", "Перейти на последнюю запись", QStyle::SP_MediaSkipForward},
    {"insert", "Вставить новую запись", QStyle::SP_FileIcon},
    {"delete", "Удаление текущей записи", QStyle::SP_TrashIcon},
    {"edit", "Изменение текущей записи", QStyle::SP_FileDialogDetailedView},
    {"post", "Сохранить изменения текущей записи", QStyle::SP_DialogApplyButton},
    {"cancel", "Отмена изменений, сделанных для текущей записи", QStyle::SP_DialogCancelButton},
    {"refresh", "Обновить набор данных", QStyle::SP_BrowserReload},
    {"setBookmark", "Пометить текущую запись", QStyle::SP_DialogYesButton},
    {"gotoBookmark", "Вернуться к помеченной записи", QStyle::SP_CommandLink},
};

constexpr int repeatDelay = 500;
constexpr int repeatInterval = 100;
constexpr int defaultButtonSize = 25;

int indexOf(DBNavigator::Button button)
{
    return static_cast<int>(button);
}

// Relies on the six moving buttons standing first in the enum, with Last closing them. A button
// inserted before Last would begin to repeat while held.
bool isMoving(DBNavigator::Button button)
{
    return indexOf(button) <= indexOf(DBNavigator::Button::Last);
}

bool isEditing(State state)
{
    return state == State::Edit || state == State::Insert;
}

} // namespace

std::vector<DBNavigator::Button> DBNavigator::allButtons()
{
    std::vector<Button> buttons;
    for (int i = 0; i < buttonCount; ++i)
        buttons.push_back(static_cast<Button>(i));
    return buttons;
}

std::vector<DBNavigator::Button> DBNavigator::withoutDelete()
{
    std::vector<Button> buttons = allButtons();
    std::erase(buttons, Button::Delete);
    return buttons;
}

std::vector<DBNavigator::Button> DBNavigator::movingButtons()
{
    return {Button::First, Button::Back10, Button::Prior, Button::Next, Button::Forward10, Button::Last};
}

QString DBNavigator::key(Button button)
{
    return QString::fromLatin1(buttonInfo[indexOf(button)].key);
}

QString DBNavigator::defaultHint(Button button)
{
    // The hints are Cyrillic literals and need UTF-8 decoding, while the keys are plain ASCII.
    return QString::fromUtf8(buttonInfo[indexOf(button)].hint);
}

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < buttonCount; ++i) {
        const auto which = static_cast<Button>(i);
        auto* button = new QToolButton(this);
        button->setIcon(standardIcon(style(), buttonInfo[i].icon));
        button->setToolTip(defaultHint(which));
        button->setAccessibleName(defaultHint(which)); // the button shows only its icon
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        if (isMoving(which)) {
            // With auto-repeat on, each repetition emits clicked again, so a held button runs the
            // whole of trigger() at every step.
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(repeatDelay);
            button->setAutoRepeatInterval(repeatInterval);
        }
        connect(button, &QToolButton::clicked, this, [this, which] { trigger(which); });
        layout->addWidget(button);
        m_buttons[i] = button;
        m_shown[i] = true;
    }
    layout->addStretch();
    setButtonSize(defaultButtonSize);
    // The children's names contain the navigator's own, which is usually set after construction,
    // so they are rebuilt whenever it changes. Until the first name is set the buttons have none.
    connect(this, &QObject::objectNameChanged, this, &DBNavigator::renameButtons);
    updateButtons();
}

// Switches to another copy, or to none with nullptr, which leaves the buttons disabled. The copy
// is not owned and must stay alive while it is set here.
void DBNavigator::setWorkingCopy(dataset::WorkingCopy* copy)
{
    // Drops only the connections from the old copy to this navigator; its other listeners keep
    // theirs. Without this the old copy would go on refreshing the buttons.
    if (m_copy)
        disconnect(m_copy, nullptr, this, nullptr);
    m_copy = copy;
    // A bookmark has meaning only within the copy that gave it, so it is forgotten along with that
    // copy.
    m_hasMark = false;
    if (copy) {
        connect(copy, &dataset::WorkingCopy::currentRowChanged, this, &DBNavigator::updateButtons);
        connect(copy, &dataset::WorkingCopy::stateChanged, this, &DBNavigator::updateButtons);
        connect(copy, &dataset::WorkingCopy::rowsInserted, this, &DBNavigator::updateButtons);
        connect(copy, &dataset::WorkingCopy::rowsRemoved, this, &DBNavigator::updateButtons);
        connect(copy, &dataset::WorkingCopy::reset, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::setGrid(DataGrid* grid)
{
    m_grid = grid;
}

// Shows exactly the listed buttons and hides the rest. The order of the list has no effect, since
// the layout keeps enum order, and duplicates do no harm.
void DBNavigator::setVisibleButtons(const std::vector<Button>& buttons)
{
    m_shown.fill(false);
    for (Button button : buttons)
        m_shown[indexOf(button)] = true;
    for (int i = 0; i < buttonCount; ++i)
        m_buttons[i]->setVisible(m_shown[i]);
}

bool DBNavigator::isButtonVisible(Button button) const
{
    // Answers from the stored flag because QWidget::isVisible() is false for every button until
    // the window itself is shown.
    return m_shown[indexOf(button)];
}

QToolButton* DBNavigator::button(Button button) const
{
    return m_buttons[indexOf(button)];
}

void DBNavigator::setHint(Button button, const QString& hint)
{
    m_buttons[indexOf(button)]->setToolTip(hint);
    m_buttons[indexOf(button)]->setAccessibleName(hint);
}

QString DBNavigator::hint(Button button) const
{
    return m_buttons[indexOf(button)]->toolTip();
}

void DBNavigator::setButtonSize(int pixels)
{
    for (QToolButton* button : m_buttons)
        button->setFixedSize(pixels, pixels);
}

void DBNavigator::renameButtons()
{
    for (int i = 0; i < buttonCount; ++i)
        m_buttons[i]->setObjectName(objectName() + QLatin1Char('_') + key(static_cast<Button>(i)));
}

// Without an open copy this does nothing and emits no signal. Otherwise the order matters: cell
// text first, then the action, then the button states, so that a listener of clicked() finds them
// up to date.
void DBNavigator::trigger(Button button)
{
    if (!m_copy || !m_copy->isOpen())
        return;
    // What is typed in the grid's cell belongs to the row before any button acts on it.
    if (m_grid)
        m_grid->commitEditor();
    try {
        act(button);
        // Typing after an insert goes into the new row, wherever the focus was.
        if (button == Button::Insert && m_grid && m_copy->state() == dataset::WorkingCopy::State::Insert)
            m_grid->editFirstCell();
    } catch (const UserError& error) {
        emit errorOccurred(error.message());
    }
    updateButtons();
    // Reached after a refused operation or a declined deletion too: clicked() tells which button
    // was triggered, not that the copy accepted it.
    emit clicked(button);
}

// Carries out one button on the copy. trigger() has already checked that the copy exists and is
// open. As trigger() can be called without a click, a button's disabled state is no guard here, so
// the cases that need a row or a bookmark test for it themselves.
void DBNavigator::act(Button button)
{
    dataset::WorkingCopy& copy = *m_copy;
    // Moves and inserts leave the row being edited by the copy's own rule (posted when
    // changed, dropped when not); a reload would lose it, so it is posted first.
    switch (button) {
    case Button::First:
        copy.first();
        break;
    case Button::Back10:
        copy.moveBy(-10);
        break;
    case Button::Prior:
        copy.prior();
        break;
    case Button::Next:
        copy.next();
        break;
    case Button::Forward10:
        copy.moveBy(10);
        break;
    case Button::Last:
        copy.last();
        break;
    case Button::Insert:
        copy.insert();
        break;
    case Button::Delete:
        // The count is tested first, so an empty copy brings up no question.
        if (copy.recordCount() > 0 && confirmRecordDeletion(this))
            copy.remove();
        break;
    case Button::Edit:
        copy.edit();
        break;
    case Button::Post:
        copy.post();
        break;
    case Button::Cancel:
        copy.cancel();
        break;
    case Button::Refresh:
        // If the post throws, the reload is skipped and the row being edited is not lost.
        copy.post();
        copy.reload();
        break;
    case Button::SetBookmark:
        // A negative row means there is no current row to mark, and an earlier bookmark then stays
        // in force.
        if (copy.currentRow() >= 0) {
            m_mark = copy.bookmark();
            m_hasMark = true;
        }
        break;
    case Button::GotoBookmark:
        if (m_hasMark)
            copy.gotoBookmark(m_mark);
        break;
    }
}

// Derives all the enabled states from the copy afresh, so it can be called at any time, also with
// no copy. An open copy without rows that is not being edited leaves just Insert and Refresh
// enabled; on the first of five rows the three backward buttons are off and the three forward ones
// on.
void DBNavigator::updateButtons()
{
    const bool open = m_copy && m_copy->isOpen();
    const bool hasRows = open && m_copy->recordCount() > 0;
    const bool editing = open && isEditing(m_copy->state());
    // With no rows both ends count as reached. The test also shields the call after it: hasRows is
    // true only when m_copy is set and open.
    const bool atFirst = !hasRows || m_copy->isFirst();
    const bool atLast = !hasRows || m_copy->isLast();
    const auto enable = [this](Button which, bool on) { m_buttons[indexOf(which)]->setEnabled(on); };
    enable(Button::First, !atFirst);
    enable(Button::Back10, !atFirst);
    enable(Button::Prior, !atFirst);
    enable(Button::Next, !atLast);
    enable(Button::Forward10, !atLast);
    enable(Button::Last, !atLast);
    enable(Button::Insert, open);
    enable(Button::Delete, hasRows);
    enable(Button::Edit, hasRows && !editing);
    enable(Button::Post, editing);
    enable(Button::Cancel, editing);
    enable(Button::Refresh, open);
    enable(Button::SetBookmark, hasRows);
    enable(Button::GotoBookmark, hasRows && m_hasMark);
}

} // namespace widgets
