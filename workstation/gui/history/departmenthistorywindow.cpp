#include "workstation/gui/history/departmenthistorywindow.h"

#include "data-model/changehistory.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/office/dialogs/exportdialog.h"
#include "platform/office/exportsource.h"
#include "workstation/gui/error.h"

#include "workstation/gui/history/historytexts.h"
#include "workstation/gui/messages.h"
#include "workstation/session/pagestore.h"
#include "workstation/session/rowhistory.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

// The shown entries, a line for each changed field, as the export writes them.
class HistorySource : public office::ExportSource
{
public:
    HistorySource(const std::vector<session::HistoryEntry>& entries, const HistoryTree::FieldTitle& title)
    {
        for (const HistoryTexts::Column& c : historyTexts().exportColumns)
            m_columns.push_back({c.title, c.width, engine::FieldType::Char});
        for (const session::HistoryEntry& e : entries) {
            const QStringList head{
                e.time.toLocalTime().toString(u"dd.MM.yyyy HH:mm:ss"_s), e.user, e.machine, e.table, e.key, e.action};
            for (const session::HistoryField& f : e.fields) {
                const QString after = f.count >= 0 ? QString::number(f.count) : historyValueText(f.after);
                m_rows.push_back(head + QStringList{title(e.table, f.field), historyValueText(f.before), after});
            }
        }
    }
    const std::vector<office::ExportColumn>& columns() const override { return m_columns; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override { return m_rows[std::size_t(row)][column]; }

private:
    std::vector<office::ExportColumn> m_columns;
    std::vector<QStringList> m_rows;
};

bool contains(const session::HistoryEntry& e, const QString& text, bool inFieldNames)
{
    for (const session::HistoryField& f : e.fields) {
        if (inFieldNames ? f.field.contains(text, Qt::CaseInsensitive)
                         : f.before.toString().contains(text, Qt::CaseInsensitive) ||
                               f.after.toString().contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

DepartmentHistoryWindow::DepartmentHistoryWindow(const engine::Database& database, const session::PageStore& store,
                                                 HistoryTree::FieldTitle title, const QString& exportSettingsFile,
                                                 QWidget* parent)
    : QDialog(parent), m_store(store), m_title(std::move(title)), m_exportSettingsFile(exportSettingsFile),
      m_table(new QComboBox(this)), m_user(new QComboBox(this)), m_from(new QDateEdit(this)), m_to(new QDateEdit(this)),
      m_field(new QLineEdit(this)), m_text(new QLineEdit(this)), m_tree(new HistoryTree(m_title, true, this))
{
    setObjectName(u"DepartmentHistoryWindow"_s);
    const HistoryTexts& texts = historyTexts();
    setWindowTitle(texts.departmentTitle);
    resize(980, 600);
    for (session::HistoryEntry& e : session::wholeHistory(database)) {
        if (session::mayViewHistory(store, e.table))
            m_all.push_back(std::move(e));
    }
    QStringList tables;
    QStringList users;
    for (const session::HistoryEntry& e : m_all) {
        if (!tables.contains(e.table))
            tables << e.table;
        if (!users.contains(e.user))
            users << e.user;
    }
    tables.sort();
    users.sort();
    m_table->addItem(texts.every);
    m_table->addItems(tables);
    m_user->addItem(texts.every);
    m_user->addItems(users);
    const QDate newest = m_all.empty() ? QDate::currentDate() : m_all.front().time.toLocalTime().date();
    const QDate oldest = m_all.empty() ? newest : m_all.back().time.toLocalTime().date();
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"dd.MM.yyyy"_s);
    }
    m_from->setDate(oldest);
    m_to->setDate(newest);
    m_table->setObjectName(u"tableFilter"_s);
    m_user->setObjectName(u"userFilter"_s);
    m_from->setObjectName(u"fromFilter"_s);
    m_to->setObjectName(u"toFilter"_s);
    m_field->setObjectName(u"fieldFilter"_s);
    m_text->setObjectName(u"textFilter"_s);

    auto* column = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    const auto labelled = [&](const QString& text, QWidget* w) {
        auto* label = new QLabel(text, this);
        label->setBuddy(w);
        filters->addWidget(label);
        filters->addWidget(w, 1);
    };
    labelled(texts.tableFilter, m_table);
    labelled(texts.userFilter, m_user);
    labelled(texts.fromFilter, m_from);
    labelled(texts.toFilter, m_to);
    labelled(texts.fieldFilter, m_field);
    labelled(texts.textFilter, m_text);
    column->addLayout(filters);
    column->addWidget(m_tree, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_restore = buttons->addButton(texts.restore, QDialogButtonBox::ActionRole);
    m_putBack = buttons->addButton(texts.putBack, QDialogButtonBox::ActionRole);
    QPushButton* exported = buttons->addButton(texts.exportCaption, QDialogButtonBox::ActionRole);
    m_restore->setObjectName(u"restore"_s);
    m_putBack->setObjectName(u"putBack"_s);
    exported->setObjectName(u"export"_s);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &DepartmentHistoryWindow::restore);
    connect(m_putBack, &QPushButton::clicked, this, &DepartmentHistoryWindow::putBack);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &DepartmentHistoryWindow::updateButtons);
    connect(exported, &QPushButton::clicked, this, &DepartmentHistoryWindow::exportShown);
    for (QComboBox* box : {m_table, m_user})
        connect(box, &QComboBox::currentIndexChanged, this, &DepartmentHistoryWindow::applyFilters);
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this, &DepartmentHistoryWindow::applyFilters);
    for (QLineEdit* edit : {m_field, m_text})
        connect(edit, &QLineEdit::textChanged, this, &DepartmentHistoryWindow::applyFilters);
    applyFilters();
}

void DepartmentHistoryWindow::applyFilters()
{
    const QString table = m_table->currentIndex() > 0 ? m_table->currentText() : QString();
    const QString user = m_user->currentIndex() > 0 ? m_user->currentText() : QString();
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    const QString field = m_field->text().trimmed();
    const QString text = m_text->text().trimmed();
    std::vector<session::HistoryEntry> shown;
    for (const session::HistoryEntry& e : m_all) {
        const QDate day = e.time.toLocalTime().date();
        if ((!table.isEmpty() && e.table != table) || (m_user->currentIndex() > 0 && e.user != user) || day < from ||
            day > to || (!field.isEmpty() && !contains(e, field, true)) ||
            (!text.isEmpty() && !contains(e, text, false)))
            continue;
        shown.push_back(e);
    }
    m_tree->setEntries(std::move(shown));
    updateButtons();
}

void DepartmentHistoryWindow::updateButtons()
{
    const session::HistoryEntry* entry = m_tree->currentEntry();
    const bool allowed = entry && session::mayPutBackInto(m_store, entry->table);
    m_restore->setEnabled(allowed);
    m_putBack->setEnabled(allowed);
}

void DepartmentHistoryWindow::restore()
{
    const session::HistoryEntry* entry = m_tree->currentEntry();
    try {
        if (!entry || entry->action != datamodel::deleteAction())
            throw gui::Error(u"Выберите удаление записи, которую нужно восстановить"_s);
        dataset::WorkingCopy* copy = m_store.boundCopy(entry->table);
        if (!copy)
            throw gui::Error(u"Откройте страницу таблицы \"%1\", чтобы восстановить запись"_s.arg(entry->table));
        session::RowHistory(m_store, *copy).restore(*entry);
        messages::notify(this, u"Запись восстановлена. Сохраните изменения на её странице."_s);
    } catch (const UserError& e) {
        messages::reportError(this, e.message());
    }
}

void DepartmentHistoryWindow::putBack()
{
    const session::HistoryEntry* entry = m_tree->currentEntry();
    const session::HistoryField* field = m_tree->currentField();
    try {
        if (!field)
            throw gui::Error(u"Выберите поле изменения, значение которого нужно вернуть"_s);
        dataset::WorkingCopy* copy = m_store.boundCopy(entry->table);
        if (!copy)
            throw gui::Error(u"Откройте страницу таблицы \"%1\", чтобы вернуть значение"_s.arg(entry->table));
        session::RowHistory(m_store, *copy).putBack(*entry, *field);
        messages::notify(this, u"Значение возвращено. Сохраните изменения на странице записи."_s);
    } catch (const UserError& e) {
        messages::reportError(this, e.message());
    }
}

void DepartmentHistoryWindow::exportShown()
{
    const HistorySource source(m_tree->entries(), m_title);
    const HistoryTexts& texts = historyTexts();
    office::ExportDialog dialog(source,
                                {m_exportSettingsFile, datamodel::historyTableName(), texts.exportFileName,
                                 texts.exportSheetName, texts.exportDialogCaption},
                                this);
    dialog.exec();
}

} // namespace orvanta::gui
