/*
 * Edits one criterion per offered field and turns those that are set into the working copy's row
 * filter. m_edited runs parallel to m_fields, and m_current is the index into both, or -1 when no
 * field is chosen. showCriterion() loads the current criterion into the controls and
 * takeCriterion() stores it back; m_showing is raised while code fills the controls, so that their
 * signals are not taken for the user's edits. Only applyFilter() touches the working copy.
 * m_memory carries the choices from one opening to the next.
 */
#include "platform/widgets/dialogs/filterdialog.h"

#include "platform/dataset/namesort.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/schema.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/dialogs/private/dialogfields.h"
#include "platform/widgets/dialogs/private/filtersummarydialog.h"
#include "platform/widgets/error.h"
#include "platform/widgets/shell/messageservice.h"
#include "platform/widgets/shell/private/packtexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace widgets {

namespace {

using dataset::FilterCriterion;
using dataset::MatchType;

const QString matchHint = QStringLiteral("Поиск поля на точное или частичное соответствие");

// A control with its name, tooltip and the name assistive technology reads.
template <typename W>
W* named(W* widget, const QString& objectName, const QString& hint, const QString& accessible = {})
{
    widget->setObjectName(objectName);
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    // Without a text of its own the accessible name falls back to the tooltip.
    widget->setAccessibleName(accessible.isEmpty() ? hint : accessible);
    return widget;
}

} // namespace

// Serves as both caption and accessible name of the match buttons; the empty result is reached
// only by a value outside the enumeration.
QString matchTypeText(MatchType match)
{
    switch (match) {
    case MatchType::Exact:
        return QStringLiteral("Точное соответствие");
    case MatchType::FromStart:
        return QStringLiteral("Частичное соотв. от начала");
    case MatchType::Anywhere:
        return QStringLiteral("Частичное соответствие");
    }
    return {};
}

FilterDialog::FilterDialog(dataset::WorkingCopy& copy, const FilterOptions& options, FilterChoices& memory,
                           QWidget* parent)
    : QDialog(parent), m_copy(copy), m_options(options), m_memory(memory), m_fields(resolveFields(copy, options.fields))
{
    // The starting field is brought to the copy's own spelling first, because contains() below
    // compares exactly. A field the copy has but the dialog does not offer is refused as well.
    m_options.field = resolveField(copy, options.field);
    if (!m_options.field.isEmpty() && !m_fields.contains(m_options.field))
        throw widgets::Error(QStringLiteral("Поле %1 не найдено").arg(m_options.field));
    // The options give the starting field, match type and case only at the first opening;
    // afterwards the user's last choices win over them.
    if (!m_memory.opened) {
        m_memory = FilterChoices{};
        m_memory.opened = true;
        m_memory.field = m_options.field;
        m_memory.match = options.match;
        m_memory.caseSensitive = options.caseSensitive;
    }
    // Builds m_edited in the order of m_fields, which the shared index depends on. Each field
    // starts empty with the remembered match and case, unless a criterion applied earlier is found
    // for it.
    for (const QString& field : m_fields) {
        FilterCriterion criterion;
        criterion.field = field;
        criterion.match = m_memory.match;
        criterion.caseSensitive = m_memory.caseSensitive;
        for (const FilterCriterion& kept : m_memory.criteria) {
            if (engine::sameName(kept.field, field))
                criterion = kept;
        }
        // The kept criterion was found with sameName(), so its spelling may differ; the name from
        // m_fields is put back.
        criterion.field = field;
        m_edited.push_back(criterion);
    }
    setObjectName(QStringLiteral("filterDialog"));
    setWindowTitle(options.caption);
    buildControls();
    // The handlers are already connected here, so these calls write the same values back into
    // m_memory and may fill the list before a field is chosen. chooseField() comes last and
    // settles both the list and the controls.
    m_alphabetical->setChecked(m_memory.alphabetical);
    m_logical->setChecked(!m_memory.alphabetical);
    m_tabs->setCurrentIndex(m_memory.onlyWithCriteria ? 1 : 0);
    chooseField(m_memory.field);
}

FilterDialog::~FilterDialog() = default;

void FilterDialog::buildControls()
{
    m_tabs = named(new QTabBar(this), QStringLiteral("fieldTabs"),
                   QStringLiteral("Показать все поля или только с критерием"));
    // The order of the tabs matters: index 1 is read as "only fields with a criterion" by the tab
    // handler and set by the constructor.
    m_tabs->addTab(QStringLiteral("Все"));
    m_tabs->addTab(QStringLiteral("С критерием"));
    m_list = named(new QListWidget(this), QStringLiteral("fieldList"), {}, QStringLiteral("Поля"));
    auto* fieldsLabel = new QLabel(QStringLiteral("Поля"), this);
    fieldsLabel->setBuddy(m_list);

    const QString orderHint = QStringLiteral("Сортировка полей в алфавитном или логическом порядке");
    auto* order = named(new QGroupBox(QStringLiteral("Порядок полей"), this), QStringLiteral("fieldOrder"), orderHint,
                        QStringLiteral("Порядок полей"));
    m_alphabetical = named(new QRadioButton(QStringLiteral("Алфавит."), order), QStringLiteral("alphabeticalOrder"),
                           orderHint, QStringLiteral("Алфавит."));
    m_logical = named(new QRadioButton(QStringLiteral("Логический"), order), QStringLiteral("logicalOrder"), orderHint,
                      QStringLiteral("Логический"));
    auto* orderLayout = new QHBoxLayout(order);
    orderLayout->addWidget(m_alphabetical);
    orderLayout->addWidget(m_logical);

    const QString kindHint = QStringLiteral("Поиск поля по значению или по диапазону");
    m_byValue = named(new QRadioButton(QStringLiteral("По значению"), this), QStringLiteral("byValue"), kindHint,
                      QStringLiteral("По значению"));
    m_byRange = named(new QRadioButton(QStringLiteral("По диапазону"), this), QStringLiteral("byRange"), kindHint,
                      QStringLiteral("По диапазону"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_byValue);
    kinds->addButton(m_byRange);

    // The first member is a reference to the pointer, so assigning row.edit in the loop below sets
    // m_value, m_from and m_to themselves.
    struct EditRow
    {
        QLineEdit*& edit;
        const char* name;
        const char* label;
        const char* hint;
        const char* clearName;
        const char* clearHint;
    };
    // The order fixes the indexes of m_clearButtons, 0 for the value, 1 for the start and 2 for
    // the end of the range; showCriterion() relies on them.
    const EditRow rows[] = {
        {m_value, "value", "Значение поля", "Введите значение поля", "clearValue", "Очистить значение поля"},
        {m_from, "rangeFrom", "Начало диапазона", "Введите начало диапазона", "clearFrom", "Очистить начало диапазона"},
        {m_to, "rangeTo", "Конец диапазона", "Введите конец диапазона", "clearTo", "Очистить конец диапазона"},
    };
    auto* criterion = new QGridLayout;
    criterion->addWidget(m_byValue, 0, 0);
    criterion->addWidget(m_byRange, 0, 1);
    // Grid row 0 holds the two radio buttons. Each entry then takes two rows, the caption above
    // and the edit with its button below: the value uses rows 1 and 2, the range start 3 and 4,
    // the range end 5 and 6.
    int line = 1;
    for (const EditRow& row : rows) {
        const QString label = QString::fromUtf8(row.label);
        row.edit = named(new QLineEdit(this), QString::fromLatin1(row.name), QString::fromUtf8(row.hint), label);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(row.edit);
        auto* clear = named(new QPushButton(QStringLiteral("Очист."), this), QString::fromLatin1(row.clearName),
                            QString::fromUtf8(row.clearHint));
        // The lambda outlives the local rows array, so it captures the pointer itself and not the
        // row.
        QLineEdit* edit = row.edit;
        connect(clear, &QPushButton::clicked, this, [this, edit] {
            edit->clear();
            // clear() does not emit textEdited, so the emptied text has to be stored by an
            // explicit call.
            takeCriterion();
        });
        // textEdited comes from the user's typing only, unlike textChanged, which setText() in
        // showCriterion() would emit too.
        connect(edit, &QLineEdit::textEdited, this, &FilterDialog::takeCriterion);
        m_clearButtons.push_back(clear);
        criterion->addWidget(caption, line++, 0, 1, 2);
        criterion->addWidget(edit, line, 0);
        criterion->addWidget(clear, line++, 1);
        m_criterionControls.insert(m_criterionControls.end(), {caption, edit, clear});
    }

    auto* matchBox = named(new QGroupBox(QStringLiteral("Тип поиска"), this), QStringLiteral("matchType"), matchHint,
                           QStringLiteral("Тип поиска"));
    m_match = new QButtonGroup(this);
    auto* matchLayout = new QVBoxLayout(matchBox);
    const std::pair<MatchType, const char*> matches[] = {
        {MatchType::Exact, "exactMatch"}, {MatchType::FromStart, "startMatch"}, {MatchType::Anywhere, "anywhereMatch"}};
    for (const auto& [match, name] : matches) {
        auto* radio = named(new QRadioButton(matchTypeText(match), matchBox), QString::fromLatin1(name), matchHint,
                            matchTypeText(match));
        // The button's id is the enumeration's value: showCriterion() finds the button by it, and
        // takeCriterion() casts checkedId() back.
        m_match->addButton(radio, int(match));
        matchLayout->addWidget(radio);
    }
    m_caseSensitive = named(new QCheckBox(QStringLiteral("С учетом регистра"), this), QStringLiteral("caseSensitive"),
                            QStringLiteral("Поиск поля с учетом регистра"), QStringLiteral("С учетом регистра"));
    m_negated =
        named(new QCheckBox(QStringLiteral("Несоответствующие критериям записи"), this), QStringLiteral("negated"),
              QStringLiteral("Показать записи, несоответствующие введенные критериям"),
              QStringLiteral("Несоответствующие критериям записи"));
    // Together with the rows added above, these are the controls that go grey as a whole while no
    // field is chosen.
    m_criterionControls.insert(m_criterionControls.end(), {m_byValue, m_byRange, matchBox, m_caseSensitive, m_negated});

    auto* showCriteriaButton = named(new QPushButton(QStringLiteral("Критерии"), this), QStringLiteral("showCriteria"),
                                     QStringLiteral("Просмотр критериев для поиска"));
    auto* newSearchButton = named(new QPushButton(QStringLiteral("Новый поиск"), this), QStringLiteral("newSearch"),
                                  QStringLiteral("Начать новый поиск"));
    auto* ok = named(new QPushButton(packTexts().ok, this), QStringLiteral("ok"), {}, packTexts().ok);
    auto* cancel = named(new QPushButton(packTexts().cancel, this), QStringLiteral("cancel"), {}, packTexts().cancel);
    ok->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(fieldsLabel);
    left->addWidget(m_tabs);
    left->addWidget(m_list, 1);
    left->addWidget(order);
    auto* right = new QVBoxLayout;
    right->addLayout(criterion);
    right->addWidget(matchBox);
    right->addWidget(m_caseSensitive);
    right->addWidget(m_negated);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showCriteriaButton);
    buttons->addWidget(newSearchButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Connected only after the tabs were added: the first addTab() makes its tab current and emits
    // currentChanged, which would overwrite the remembered onlyWithCriteria with false.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        m_memory.onlyWithCriteria = m_tabs->currentIndex() == 1;
        fillFieldList();
    });
    // The two order buttons exclude each other, so this one's toggled reports a change in either
    // direction.
    connect(m_alphabetical, &QRadioButton::toggled, this, [this](bool on) {
        m_memory.alphabetical = on;
        fillFieldList();
    });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing and refilling the list changes the current item as well, at times to null; only
        // a choice made by the user may move m_current.
        if (!item || m_showing)
            return;
        // The item carries its index in m_fields, because sorting and the second tab make the
        // list's row differ from it.
        m_current = item->data(Qt::UserRole).toInt();
        showCriterion();
    });
    // Choosing the range switches this button off, so one connection covers both kinds.
    connect(m_byValue, &QRadioButton::toggled, this, &FilterDialog::takeCriterion);
    connect(m_match, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // A change of match type reports two buttons, the one going off and the one going on; the
        // criterion is taken once, for the latter.
        if (on)
            takeCriterion();
    });
    connect(m_caseSensitive, &QCheckBox::toggled, this, &FilterDialog::takeCriterion);
    connect(m_negated, &QCheckBox::toggled, this, &FilterDialog::takeCriterion);
    connect(showCriteriaButton, &QPushButton::clicked, this, &FilterDialog::showCriteria);
    connect(newSearchButton, &QPushButton::clicked, this, &FilterDialog::newSearch);
    connect(ok, &QPushButton::clicked, this, &FilterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FilterDialog::reject);
}

QString FilterDialog::currentField() const
{
    return m_current < 0 ? QString() : m_fields[m_current];
}

// A name that is empty or not offered leaves m_current at -1, which shows the dialog with its
// criterion controls disabled.
void FilterDialog::chooseField(const QString& field)
{
    m_current = -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (engine::sameName(m_fields[i], field))
            m_current = i;
    }
    fillFieldList();
    showCriterion();
}

// The criteria that ask for something, in the order of m_fields; fields left empty take no part in
// the filter.
std::vector<FilterCriterion> FilterDialog::criteria() const
{
    std::vector<FilterCriterion> set;
    for (const FilterCriterion& criterion : m_edited) {
        if (criterion.isSet())
            set.push_back(criterion);
    }
    return set;
}

// Valid only while m_current is not negative; callers check that first.
FilterCriterion& FilterDialog::current()
{
    return m_edited[std::size_t(m_current)];
}

// Rebuilds the list from m_fields and m_edited, so it must run after a change of order, of tab or
// of whether a criterion is set. The field being edited may be missing from the second tab;
// m_current then keeps its value and the controls stay on that field.
void FilterDialog::fillFieldList()
{
    if (!m_list)
        return;
    m_showing = true;
    m_list->clear();
    QStringList order = m_memory.alphabetical ? dataset::sortedNames(m_fields) : m_fields;
    for (const QString& name : order) {
        const int index = int(m_fields.indexOf(name));
        const bool set = m_edited[std::size_t(index)].isSet();
        if (m_memory.onlyWithCriteria && !set)
            continue;
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, index);
        QFont font = item->font();
        // Bold marks the fields that have a criterion.
        font.setBold(set);
        item->setFont(font);
        if (index == m_current)
            m_list->setCurrentItem(item);
    }
    m_showing = false;
}

void FilterDialog::showCriterion()
{
    if (!m_value)
        return;
    const bool chosen = m_current >= 0;
    for (QWidget* control : m_criterionControls)
        control->setEnabled(chosen);
    FilterCriterion shown;
    if (chosen)
        shown = current();
    else {
        // With no field chosen the disabled controls still show the match type and case used last.
        shown.match = m_memory.match;
        shown.caseSensitive = m_memory.caseSensitive;
    }
    // Raised before the first control is set: toggling a radio button would otherwise run
    // takeCriterion() while the edits still hold the previous field's texts, and store those under
    // the new field.
    m_showing = true;
    const bool range = shown.kind == FilterCriterion::Kind::Range;
    m_byValue->setChecked(!range);
    m_byRange->setChecked(range);
    m_value->setText(shown.value);
    m_from->setText(shown.from);
    m_to->setText(shown.to);
    m_match->button(int(shown.match))->setChecked(true);
    m_caseSensitive->setChecked(shown.caseSensitive);
    m_negated->setChecked(shown.negated);
    // Runs after the loop that enabled everything and narrows it to the chosen kind: with a range,
    // the value and its button go grey, and with a value, the two bounds and theirs.
    const std::vector<std::pair<QWidget*, bool>> byKind = {{m_value, !range}, {m_clearButtons[0], !range},
                                                           {m_from, range},   {m_clearButtons[1], range},
                                                           {m_to, range},     {m_clearButtons[2], range}};
    for (const auto& [control, on] : byKind)
        control->setEnabled(chosen && on);
    m_showing = false;
}

// Copies all the controls into the current criterion, whichever of them changed. It does nothing
// while showCriterion() or fillFieldList() is at work, or when there is no field to store to.
void FilterDialog::takeCriterion()
{
    if (m_showing || m_current < 0)
        return;
    FilterCriterion& criterion = current();
    const bool wasSet = criterion.isSet();
    criterion.kind = m_byRange->isChecked() ? FilterCriterion::Kind::Range : FilterCriterion::Kind::Value;
    criterion.value = m_value->text();
    criterion.from = m_from->text();
    criterion.to = m_to->text();
    criterion.match = MatchType(m_match->checkedId());
    criterion.caseSensitive = m_caseSensitive->isChecked();
    criterion.negated = m_negated->isChecked();
    // Remembered at once, not on OK: newSearch() and the next opening start from them even if this
    // dialog is cancelled. Criteria of the other fields keep their own settings.
    m_memory.match = criterion.match;
    m_memory.caseSensitive = criterion.caseSensitive;
    // The list depends on a criterion only through its being set or not, so it is rebuilt when the
    // first character is typed or the last one removed, not on each key.
    if (criterion.isSet() != wasSet)
        fillFieldList();
    showCriterion();
}

void FilterDialog::showCriteria()
{
    const std::vector<FilterCriterion> set = criteria();
    if (set.empty()) {
        warn(this, packTexts().filterWithoutCriteria);
        return;
    }
    auto* summary = new FilterSummaryDialog(set, this);
    // open() returns at once, so the summary cannot be a local object; it deletes itself when
    // closed.
    summary->setAttribute(Qt::WA_DeleteOnClose);
    summary->open();
}

// Empties the criteria in the dialog only. The filter in force and m_memory.criteria stay until
// OK, so cancelling afterwards brings the applied criteria back at the next opening.
void FilterDialog::newSearch()
{
    for (FilterCriterion& criterion : m_edited) {
        // The name is saved first, as the assignment of a fresh criterion wipes it along with the
        // values.
        const QString field = criterion.field;
        criterion = FilterCriterion{};
        criterion.field = field;
        criterion.match = m_memory.match;
        criterion.caseSensitive = m_memory.caseSensitive;
    }
    fillFieldList();
    showCriterion();
}

// Returns false, after a warning, when nothing was applied, and the dialog then stays open for a
// correction.
bool FilterDialog::applyFilter()
{
    const std::vector<FilterCriterion> set = criteria();
    try {
        if (set.empty()) {
            // With nothing asked the filter in force goes; with none in force there is nothing to do.
            if (!m_memory.applied) {
                // The usual case is OK pressed at the first opening with nothing entered.
                warn(this, packTexts().filterWithoutCriteria);
                return false;
            }
            // A null predicate takes the filter off; this is how emptying all criteria and
            // pressing OK shows all rows again.
            m_copy.setFilter(nullptr);
        } else {
            m_copy.setFilter(dataset::RecordFilter(m_copy.fields(), set, m_options.syntax).predicate());
        }
    } catch (const UserError& error) {
        warn(this, error.message());
        return false;
    }
    // Reached only when the copy took the change, so a criterion refused with a UserError is not
    // remembered as applied.
    m_memory.criteria = set;
    m_memory.applied = !set.empty();
    return true;
}

// Overridden so that OK closes the dialog only when the filter was accepted.
void FilterDialog::accept()
{
    if (applyFilter())
        QDialog::accept();
}

// QDialog's accept() and reject() both end here, so the chosen field is remembered on Cancel as
// well as on OK.
void FilterDialog::done(int result)
{
    m_memory.field = currentField();
    QDialog::done(result);
}

} // namespace widgets
