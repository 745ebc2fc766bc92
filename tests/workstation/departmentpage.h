#pragma once

// What the reference and instrument page tests share: a department file made once and copied
// for each test (into a database on the server for a run there), opened on the main window's connection, and what a
// page takes from the main window (the session, the rights table, the progress bar), with the messages recorded.
#include "data-model/schema.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/support/testlocation.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/session/session.h"

#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace pagetest {

using namespace orvanta;

using Row = engine::Table::Row;

inline void insert(engine::Table& table, const std::vector<std::pair<QString, QVariant>>& values)
{
    Row row(table.schema().fields.size());
    for (const auto& [field, value] : values)
        row[std::size_t(table.requireField(field))] = value;
    table.insert(row);
}

inline QStringList texts(const std::vector<widgets::Message>& messages)
{
    QStringList list;
    for (const widgets::Message& m : messages)
        list << m.text;
    return list;
}

// A column of the rows a copy shows, as text.
inline QStringList column(const dataset::WorkingCopy& copy, const QString& field)
{
    QStringList values;
    for (int row = 0; row < copy.recordCount(); ++row)
        values << copy.value(row, copy.fieldIndex(field)).toString();
    return values;
}

class DepartmentPage
{
public:
    // Writes the template: the department's tables, filled by fill. Installs the recorder.
    // The pages' imports write their error.log in the current folder: the test's own.
    void makeTemplate(const std::function<void(engine::Database&)>& fill)
    {
        QDir::setCurrent(m_dir.path());
        m_template = m_dir.filePath(QStringLiteral("template.adb"));
        engine::Database db = engine::Database::create(m_template);
        for (const engine::TableSchema& schema : datamodel::departmentTables())
            db.createTable(schema);
        fill(db);
        db.close();
        auto service = std::make_unique<widgets::RecordingMessageService>();
        m_messages = service.get();
        widgets::MessageService::install(std::move(service));
    }

    // A fresh copy of the template opened as the main window opens a department.
    void openCopy()
    {
        static int files = 0;
        m_context.reset();
        m_session = std::make_unique<session::Session>();
        m_file = testlocation::fresh(m_dir.path(), QStringLiteral("dept%1.adb").arg(++files));
        engine::Database::copyDatabase(m_template, m_file);
        m_session->department().open(m_file);
        m_rights = std::make_unique<gui::UserRightsTable>();
        m_progress = std::make_unique<QProgressBar>();
        m_progress->setRange(0, 100);
        m_granted = {};
        m_context = std::make_unique<gui::PageContext>(gui::PageContext{
            *m_session, m_store, *m_rights, *m_progress, nullptr, m_dir.filePath(QStringLiteral("config"))});
        m_messages->messages.clear();
        m_messages->answers.clear();
    }

    // The signed-in user's right, as the page's controls and its store see it.
    void grant(session::Right right, bool granted)
    {
        m_granted.grant(right, granted);
        m_rights->apply(m_granted, {right});
    }

    // Another workstation's look at the file, in its stored order.
    QStringList stored(const QString& table, const QString& field) const
    {
        engine::Table t(engine::Database::open(m_file), table);
        QStringList values;
        for (const Row& row : t.rows())
            values << row[std::size_t(t.requireField(field))].toString();
        return values;
    }

    gui::PageContext& context() { return *m_context; }
    session::Session& session() { return *m_session; }
    QProgressBar& progress() { return *m_progress; }
    std::vector<widgets::Message>& messages() { return m_messages->messages; }
    std::vector<QMessageBox::StandardButton>& answers() { return m_messages->answers; }
    const QString& file() const { return m_file; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_template;
    QString m_file;
    std::unique_ptr<session::Session> m_session;
    std::unique_ptr<gui::UserRightsTable> m_rights;
    std::unique_ptr<QProgressBar> m_progress;
    std::unique_ptr<gui::PageContext> m_context;
    session::UserRights m_granted;
    session::PageStore m_store{[this] { return m_granted; }, [] { return QStringLiteral("Тестов Т.Т."); }};
    widgets::RecordingMessageService* m_messages = nullptr;
};

} // namespace pagetest
