/*
 * Builds the search window and runs both searches through find(), which stores the user's choices,
 * makes a matcher from them, looks for a row and makes it current in the working copy. The choices
 * live in the caller's SearchChoices; it and the copy are held by reference, so both must outlive
 * the dialog. The first opening fills them from the options, later ones show what was stored last.
 * After a hit the window moves off the found row if keepClearOf() gave it a view.
 */
#include "platform/widgets/dialogs/searchdialog.h"

#include "platform/dataset/namesort.h"
#include "platform/dataset/recordsearch.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/dialogs/private/dialogfields.h"
#include "platform/widgets/shell/messageservice.h"
#include "platform/widgets/shell/private/packtexts.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace widgets {

namespace {

using dataset::MatchType;

// Returns the same pointer with its own type, so a widget can be created, labelled and assigned in
// one expression. An empty hint leaves the tooltip unset.
template <typename W> W* named(W* widget, const QString& objectName, const QString& hint, const QString& accessible)
{
    widget->setObjectName(objectName);
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    widget->setAccessibleName(accessible);
    return widget;
}

} // namespace

SearchDialog::SearchDialog(dataset::WorkingCopy& copy, const SearchOptions& options, SearchChoices& memory,
                           QWidget* parent)
    : QDialog(parent), m_copy(copy), m_options(options), m_memory(memory)
{
    // Field names are resolved before the memory is touched, so an exception here leaves it as it
    // was, with its opened flag unchanged.
    const QStringList fields = dataset::sortedNames(resolveFields(copy, options.fields));
    m_options.field = resolveField(copy, options.field);
    // Presets count only once: on a later opening the options' field, match type and case flag
    // give way to what remember() stored.
    if (!m_memory.opened) {
        m_memory = SearchChoices{};
        m_memory.opened = true;
        m_memory.field = m_options.field;
        m_memory.match = options.match;
        m_memory.caseSensitive = options.caseSensitive;
    }
    setObjectName(QStringLiteral("searchDialog"));
    setWindowTitle(options.caption);

    m_field = named(new QComboBox(this), QStringLiteral("field"), QStringLiteral("Выберите поле для поиска"),
                    QStringLiteral("Поле"));
    m_field->addItems(fields);
    // A remembered field that is not on offer gives index -1. That also undoes the combo box's own
    // selection of its first item, and updateButtons() then disables both searches.
    m_field->setCurrentIndex(int(fields.indexOf(m_memory.field)));
    m_value = named(new QLineEdit(m_memory.value, this), QStringLiteral("value"),
                    QStringLiteral("Введите значение поля"), QStringLiteral("Значение поля"));
    const QString matchHint = QStringLiteral("Поиск поля на точное или частичное соответствие");
    auto* matchBox = named(new QGroupBox(QStringLiteral("Тип поиска"), this), QStringLiteral("matchType"), matchHint,
                           QStringLiteral("Тип поиска"));
    m_match = new QButtonGroup(this);
    auto* matchLayout = new QVBoxLayout(matchBox);
    // Each MatchType the memory can hold needs an entry here, since button() further down returns
    // null for an id that was not added.
    const std::pair<MatchType, const char*> matches[] = {
        {MatchType::Exact, "exactMatch"}, {MatchType::FromStart, "startMatch"}, {MatchType::Anywhere, "anywhereMatch"}};
    for (const auto& [match, name] : matches) {
        auto* radio = named(new QRadioButton(matchTypeText(match), matchBox), QString::fromLatin1(name), matchHint,
                            matchTypeText(match));
        // The enum value serves as the button id; remember() casts checkedId() back to MatchType.
        m_match->addButton(radio, int(match));
        matchLayout->addWidget(radio);
    }
    m_match->button(int(m_memory.match))->setChecked(true);
    m_caseSensitive = named(new QCheckBox(QStringLiteral("С учетом регистра"), this), QStringLiteral("caseSensitive"),
                            QStringLiteral("Поиск поля с учетом регистра"), QStringLiteral("С учетом регистра"));
    m_caseSensitive->setChecked(m_memory.caseSensitive);

    m_first = named(new QPushButton(QStringLiteral("Назад"), this), QStringLiteral("findFirst"),
                    QStringLiteral("Искать соответствия от начала"), QStringLiteral("Назад"));
    m_next = named(new QPushButton(QStringLiteral("Дальше"), this), QStringLiteral("findNext"),
                   QStringLiteral("Искать следующее соответствие от текущей записи"), QStringLiteral("Дальше"));
    m_close =
        named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("close"), {}, QStringLiteral("Отмена"));
    (options.defaultButton == SearchOptions::Button::FindFirst ? m_first : m_next)->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Поле"), m_field);
    form->addRow(QStringLiteral("Значение поля"), m_value);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_first);
    buttons->addWidget(m_next);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(matchBox);
    layout->addWidget(m_caseSensitive);
    layout->addLayout(buttons);

    connect(m_first, &QPushButton::clicked, this, &SearchDialog::findFirst);
    connect(m_next, &QPushButton::clicked, this, &SearchDialog::findNext);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_field, &QComboBox::currentIndexChanged, this, &SearchDialog::updateButtons);
    // The combo box got its index before the signal was connected, so the initial button state has
    // to be set by hand.
    updateButtons();
    m_value->setFocus();
}

SearchDialog::~SearchDialog() = default;

int SearchDialog::findFirst()
{
    return find(true);
}

int SearchDialog::findNext()
{
    return find(false);
}

// Shared body of both searches. Returns the row made current, or -1 when there is no usable field,
// no match, or the copy refuses to change rows.
int SearchDialog::find(bool fromStart)
{
    // Has to come first: the matcher below takes its match type and case flag from the memory, not
    // from the controls.
    remember();
    const int field = m_copy.fieldIndex(m_field->currentText());
    if (field < 0 || !m_copy.isOpen())
        return -1;
    dataset::MatchSyntax syntax;
    syntax.tolerance = m_options.tolerance;
    const dataset::FieldMatcher matcher = dataset::searchMatcher(m_copy.fields()[std::size_t(field)], m_value->text(),
                                                                 m_memory.match, m_memory.caseSensitive, syntax);
    const int current = m_copy.currentRow();
    // With row 4 current, "Дальше" starts at row 5, so the current row is not found again; "Назад"
    // starts at row 0.
    const int row = dataset::findRow(m_copy, field, matcher, fromStart ? 0 : current + 1);
    if (row < 0) {
        // Past the current row nothing more is found; "none" only when no row matches at all.
        const bool matchedBefore = !fromStart && dataset::findRow(m_copy, field, matcher, 0) >= 0;
        showMessage(this, {windowTitle(), matchedBefore ? packTexts().locateNoMore : packTexts().locateNotFound,
                           QMessageBox::Information});
        return -1;
    }
    // Changing rows can fail with a UserError. The user then sees its message, and neither the
    // close button's text changes nor found() is emitted.
    try {
        m_copy.setCurrentRow(row);
    } catch (const UserError& error) {
        warn(this, error.message());
        return -1;
    }
    m_close->setText(QStringLiteral("Закрыть"));
    m_close->setAccessibleName(QStringLiteral("Закрыть"));
    moveClearOfCurrentRow();
    emit found(row);
    return row;
}

// Does nothing without a view, a visible dialog or a valid current index. It reads the view's own
// current index, so the view must already have followed the copy to the new row.
void SearchDialog::moveClearOfCurrentRow()
{
    if (!m_rows || !isVisible() || !m_rows->currentIndex().isValid())
        return;
    // Scrolling comes first because visualRect() reports where the cell lies in the viewport at
    // this moment.
    m_rows->scrollTo(m_rows->currentIndex());
    const QRect cell = m_rows->visualRect(m_rows->currentIndex());
    const QWidget* viewport = m_rows->viewport();
    // Spans the whole viewport width, not just the current cell, in global coordinates so that it
    // can be compared with frameGeometry().
    const QRect row(viewport->mapToGlobal(QPoint(0, cell.top())), QSize(viewport->width(), cell.height()));
    const QRect frame = frameGeometry();
    if (!frame.intersects(row))
        return;
    // Below the row when the screen has room there, else on the side with more room.
    const QRect screen = this->screen()->availableGeometry();
    const int roomBelow = screen.bottom() - row.bottom();
    const int roomAbove = row.top() - screen.top();
    // Example with a screen from 0 to 1039 and a frame 300 high: a row at 600 to 619 leaves 420
    // below, so top is 620. A row at 880 to 899 leaves only 140 below against 880 above, so top is
    // 580.
    int top = roomBelow >= frame.height() || roomBelow >= roomAbove ? row.bottom() + 1 : row.top() - frame.height();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a frame taller than the screen is pinned to the screen's top. With too little room
    // on both sides the clamp wins and the dialog may still overlap the row.
    top = std::clamp(top, screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height()));
    move(frame.left(), top);
}

// Runs on each search and on closing. One radio button is checked from the constructor on and the
// group is exclusive, so checkedId() is a real MatchType.
void SearchDialog::remember()
{
    m_memory.field = m_field->currentText();
    m_memory.value = m_value->text();
    m_memory.match = MatchType(m_match->checkedId());
    m_memory.caseSensitive = m_caseSensitive->isChecked();
}

void SearchDialog::updateButtons()
{
    const bool chosen = m_field->currentIndex() >= 0;
    m_first->setEnabled(chosen);
    m_next->setEnabled(chosen);
}

// Accepting and rejecting both pass through here, so text typed but never searched for is kept
// too. Storing comes before the base call, whose finished signal may lead the caller to read the
// memory.
void SearchDialog::done(int result)
{
    remember();
    QDialog::done(result);
}

} // namespace widgets
