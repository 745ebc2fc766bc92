#include "tests/reliability/workfile.h"

#include "platform/engine/error.h"
#include "platform/engine/table.h"

#include <sqlite3.h>

namespace reliability {

engine::TableSchema registerSchema()
{
    using engine::FieldType;
    engine::TableSchema schema;
    schema.name = RegisterTable;
    schema.fields = {{QStringLiteral("N"), FieldType::AutoInc, 0},
                     {QStringLiteral("Worker"), FieldType::Integer, 0},
                     {QStringLiteral("Seq"), FieldType::Integer, 0},
                     {QStringLiteral("Value"), FieldType::Char, 40}};
    schema.indexes = {{QStringLiteral("ByWorker"), {QStringLiteral("Worker"), QStringLiteral("Seq")}}};
    return schema;
}

void createWorkFile(const QString& fileName)
{
    engine::Database database = engine::Database::create(fileName);
    database.createTable(registerSchema());
}

QString integrity(const QString& fileName)
{
    engine::Database database = engine::Database::open(fileName);
    if (!database.handle()) {
        // A server keeps its own pages: what can be checked is that every row reads back.
        try {
            for (const QString& table : database.tableNames())
                engine::Table(database, table).rows();
        } catch (const engine::Error& error) {
            return error.message();
        }
        return QStringLiteral("ok");
    }
    QStringList found;
    sqlite3_exec(
        database.handle(), "PRAGMA integrity_check",
        [](void* into, int, char** values, char**) {
            // SQLite calls this once for each row of the result: a single ok, or one row per
            // problem, which are joined into lines below.
            static_cast<QStringList*>(into)->append(QString::fromUtf8(values[0] ? values[0] : "null"));
            return 0;
        },
        &found, nullptr);
    return found.join(QLatin1Char('\n'));
}

int scaled(int count)
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("RELIABILITY_SCALE", &ok);
    // Unset, not a number, zero or negative leaves the count alone: 50 becomes 150 with a scale of
    // 3 and stays 50 with 0.
    return ok && scale > 0 ? count * scale : count;
}

QStringList workerArguments(const QString& mode, const QStringList& arguments)
{
    return QStringList{QStringLiteral("--worker"), mode} + arguments;
}

} // namespace reliability
