/*
 * Builds a dialog with one group per conflict: a table comparing the values read, stored and
 * typed, and a box to choose what happens to the row. The constructor reads the log and the
 * conflicts; the dialog itself changes no data. m_choices pairs each box with its change's index
 * in the log, and both the save button's state and choices() are worked out from it. The caller
 * runs the dialog and, once it is accepted, passes choices() on to the rebase. Each conflict must
 * carry a valid index into log.changes.
 */
#include "workstation/gui/pagekit/conflictwindow.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

namespace {

// Used for either side: in the stored column when the row was deleted elsewhere, in the typed
// column when the change made here is not an edit.
const QString deletedText = u"удалена"_s;

// Choices in the order the box lists them.
const std::vector<std::pair<dataset::Rebase, QString>> choiceTexts{
    {dataset::Rebase::Merge, u"Объединить: взять запись из базы и внести в неё мои изменения"_s},
    {dataset::Rebase::KeepMine, u"Оставить мои: мои значения и там, где поле изменили оба"_s},
    {dataset::Rebase::TakeStored, u"Взять из базы: моё изменение записи отменить"_s},
};

QString cellText(const QVariant& v)
{
    // A null value gives an empty cell, so it looks the same as an empty string. Dates get the day
    // first: 5 March 2024 reads 05.03.2024.
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"dd.MM.yyyy"_s);
    return v.toString();
}

QTableWidget* valuesTable(const dataset::ChangeLog& log, const dataset::Conflict& conflict,
                          const QHash<QString, QString>& fieldTitles, QWidget* parent)
{
    const dataset::Change& change = log.changes[std::size_t(conflict.change)];
    // The rows are the union of both sides' fields, those changed here first, without repeats.
    // With A and B changed here and B and C elsewhere, the table lists A, B, C, and B is bold.
    QStringList shown = conflict.changedHere;
    for (const QString& name : conflict.changedElsewhere) {
        if (!shown.contains(name))
            shown.append(name);
    }
    auto* table = new QTableWidget(int(shown.size()), 4, parent);
    table->setHorizontalHeaderLabels({u"Поле"_s, u"Прочитано"_s, u"Сейчас в базе"_s, u"Введено"_s});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->setAccessibleName(u"Значения: %1"_s.arg(conflict.row));
    for (int r = 0; r < int(shown.size()); ++r) {
        const QString& name = shown[r];
        // One position serves before, after and stored alike, so all three must keep their values
        // in the order of log.fields. The name has to be among these fields, as the index is not
        // checked here.
        const std::size_t f = std::size_t(dataset::fieldIndex(log.fields, name));
        const bool both = conflict.changedHere.contains(name) && conflict.changedElsewhere.contains(name);
        // A title's "~" breaks its line in the grid's header.
        const QString title = fieldTitles.value(name.toLower(), name).replace(u'~', u' ').simplified();
        // The stored values are not read for a row deleted elsewhere, nor the typed ones for a
        // change that is not an edit, so those lists may be empty then.
        const QStringList cells{title, cellText(change.before[f]),
                                conflict.deletedElsewhere ? deletedText : cellText(conflict.stored.at(f)),
                                change.kind == dataset::Change::Kind::Edit ? cellText(change.after[f]) : deletedText};
        for (int c = 0; c < int(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (both) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table->setItem(r, c, item);
        }
    }
    // The table is made as tall as its content, leaving vertical scrolling to the window's scroll
    // area. Rows are resized first because their heights are summed next: a header of 24, a frame
    // of 1 and two rows of 30 give 24 + 2 + 60 = 86.
    table->resizeRowsToContents();
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    table->setFixedHeight(height);
    return table;
}

} // namespace

ConflictWindow::ConflictWindow(const dataset::ChangeLog& log, const std::vector<dataset::Conflict>& conflicts,
                               const QHash<QString, QString>& fieldTitles, const std::vector<QString>& storedBy,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"conflictWindow"_s);
    setWindowTitle(u"Записи изменены на другом рабочем месте"_s);
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(u"Пока вы редактировали, эти записи изменили или удалили на другом рабочем месте. "
                             "Выберите для каждой, как поступить, и нажмите «Сохранить снова». "
                             "Поля, изменённые и здесь, и там, выделены."_s,
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget(scroll);
    auto* rowsColumn = new QVBoxLayout(rows);
    for (std::size_t i = 0; i < conflicts.size(); ++i) {
        const dataset::Conflict& conflict = conflicts[i];
        // storedBy is matched by position and may be shorter than conflicts; a row beyond its end
        // gets no author line.
        const QString by = i < storedBy.size() ? storedBy[i] : QString();
        auto* group = new QGroupBox(
            conflict.deletedElsewhere ? u"%1: удалена на другом рабочем месте"_s.arg(conflict.row) : conflict.row,
            rows);
        auto* groupColumn = new QVBoxLayout(group);
        groupColumn->addWidget(valuesTable(log, conflict, fieldTitles, group));
        if (!by.isEmpty()) { // who stored the row last, from its history
            auto* author = new QLabel(u"Сохранено в базе: %1"_s.arg(by), group);
            author->setObjectName(u"storedBy"_s);
            groupColumn->addWidget(author);
        }
        auto* choice = new QComboBox(group);
        choice->setAccessibleName(u"Как поступить: %1"_s.arg(conflict.row));
        for (const auto& [rebase, text] : choiceTexts)
            choice->addItem(text, int(rebase));
        choice->setPlaceholderText(u"Выберите, как поступить"_s);
        // Disjoint means that no field was changed on both sides. Name changed here and Phone
        // elsewhere can be merged without loss; Name changed on both sides needs the user's
        // decision.
        const bool disjoint = std::none_of(conflict.changedHere.begin(), conflict.changedHere.end(),
                                           [&](const QString& f) { return conflict.changedElsewhere.contains(f); });
        // Merging is offered first only where it loses nothing of either side.
        choice->setCurrentIndex(disjoint && !conflict.deletedElsewhere ? 0 : -1);
        auto* label = new QLabel(u"&Как поступить:"_s, group);
        label->setBuddy(choice);
        groupColumn->addWidget(label);
        groupColumn->addWidget(choice);
        // Connected after the preselection above, which would otherwise call updateSaveButton()
        // while m_save is still null.
        connect(choice, &QComboBox::currentIndexChanged, this, &ConflictWindow::updateSaveButton);
        m_choices.emplace_back(conflict.change, choice);
        rowsColumn->addWidget(group);
    }
    rowsColumn->addStretch();
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(u"Сохранить снова"_s, QDialogButtonBox::AcceptRole);
    m_save->setObjectName(u"saveAgain"_s);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole)->setObjectName(u"cancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Sets the button's first state, now that it and all the boxes exist. If every row was
    // preselected, the user can save at once.
    updateSaveButton();
    if (!m_choices.empty())
        m_choices.front().second->setFocus();
    resize(760, 520);
}

std::map<int, dataset::Rebase> ConflictWindow::choices() const
{
    std::map<int, dataset::Rebase> chosen;
    // Rows still undecided are left out, which is how updateSaveButton() notices them. The box's
    // data holds the enum value as an int, put there by the constructor.
    for (const auto& [change, box] : m_choices) {
        if (box->currentIndex() >= 0)
            chosen[change] = dataset::Rebase(box->currentData().toInt());
    }
    return chosen;
}

void ConflictWindow::updateSaveButton()
{
    // Comparing sizes works as long as each conflict has its own change index: two with the same
    // index would share one map entry, and the button would stay disabled.
    m_save->setEnabled(choices().size() == m_choices.size());
}

} // namespace orvanta::pagekit
