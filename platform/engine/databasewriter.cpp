/*
 * Builds a database under the name "NAME.new" and renames it over the delivered name once it is
 * filled. The caller's fill runs in a single transaction, on an empty file or on a copy of the
 * template, and a failure on the way removes the temporary file and is passed on. createTables and
 * insert are helpers for use inside such a fill.
 */
#include "platform/engine/databasewriter.h"

#include "platform/engine/error.h"

#include <QFile>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace engine {

namespace {

std::filesystem::path nativePath(const QString& fileName)
{
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

void removeIfPresent(const QString& fileName)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw Error(u"Не удаётся удалить файл \"%1\"."_s.arg(fileName));
}

} // namespace

void writeDatabase(const QString& fileName, const std::function<void(Database&)>& fill, const QString& templateFile,
                   Access access)
{
    const QString temporary = fileName + u".new"_s;
    // An interrupted run may have left both files: create refuses an existing file, and a stale
    // journal could be rolled back into the new database.
    removeIfPresent(temporary);
    removeIfPresent(temporary + u"-journal"_s);
    try {
        // Each branch keeps its Database in its own scope, so that object is gone before the
        // rename.
        if (templateFile.isEmpty()) {
            Database database = Database::create(temporary, Threads::OneThread);
            // Before anything is written; the journal takes the file's permissions.
            if (access == Access::OwnerOnly && !QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner))
                throw Error(u"Не удаётся закрыть доступ к файлу \"%1\"."_s.arg(temporary));
            database.transaction([&] { fill(database); });
        } else {
            Database::copyDatabase(templateFile, temporary);
            Database database = Database::open(temporary, Threads::OneThread);
            database.transaction([&] { fill(database); });
        }
        // A journal left beside the old file would be rolled back into the new one.
        removeIfPresent(fileName + u"-journal"_s);
        std::error_code error;
        // Both names are in one folder, so the new file replaces the old in a single step.
        std::filesystem::rename(nativePath(temporary), nativePath(fileName), error);
        if (error)
            throw Error(
                u"Не удаётся записать базу данных \"%1\": %2"_s.arg(fileName, QString::fromLocal8Bit(error.message())));
        // A copy is made private to its writer; a department file is opened by every workstation.
        if (!templateFile.isEmpty())
            QFile::setPermissions(fileName, QFile::permissions(templateFile));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

void createTables(Database& database, const std::vector<TableSchema>& tables)
{
    for (const TableSchema& table : tables)
        database.createTable(table);
}

void insert(Table& table, const Values& values)
{
    // One value per field of the table, so columns not named keep a default QVariant. A column
    // named twice takes the later value.
    Table::Row row(table.schema().fields.size());
    for (const auto& [column, value] : values)
        row[static_cast<size_t>(table.requireField(column))] = value;
    table.insert(std::move(row));
}

} // namespace engine
