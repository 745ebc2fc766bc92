#include "database.h"
#include "error.h"
#include "sql.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace engine {

namespace {

const QByteArray kHeader("SQLite format 3\0", 16);

QString missingFileMessage(const QString& fileName)
{
    return QStringLiteral("Файл базы данных \"%1\" не найден.").arg(fileName);
}

std::shared_ptr<Connection> openConnection(const QString& fileName, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Не удаётся открыть базу данных \"%1\": %2").arg(fileName, reason));
    }
    sqlite3_extended_result_codes(db, 1);
    return std::make_shared<Connection>(db, fileName);
}

QString singleText(const Connection& connection, const QString& query)
{
    sql::Lock lock(connection);
    sql::Statement statement(connection, query);
    if (sql::step(connection, statement.get()) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
}

std::filesystem::path nativePath(const QString& fileName)
{
    return std::filesystem::path(fileName.toStdU16String());
}

// A journal left beside a removed or replaced file would be played back into the next file
// of that name and corrupt it.
void removeStaleJournal(const QString& fileName)
{
    const QString journal = fileName + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::remove(journal);
}

// A copy killed half way leaves its temporary "<target>.XXXXXX" behind. A copy at work holds a
// lock on its temporary, so one that nobody holds is left over and is removed when the folder
// is next copied into. Other files, however named, are the users' own.
bool isCopyTemporary(const QString& fileName, const QString& target)
{
    if (fileName.size() != target.size() + 7 || !fileName.startsWith(target + QLatin1Char('.')))
        return false;
    for (qsizetype i = target.size() + 1; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

bool heldByCopy(const QString& fileName)
{
#ifdef Q_OS_UNIX
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
#else
    Q_UNUSED(fileName);
    return true;
#endif
}

void removeStaleCopies(const QFileInfo& target)
{
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        if (isCopyTemporary(name, target.fileName()) && !heldByCopy(path)) {
            QFile::remove(path);
            removeStaleJournal(path);
        }
    }
}

} // namespace

Database Database::open(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw Error(missingFileMessage(fileName));
    QFile file(fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Не удаётся прочитать файл базы данных \"%1\": %2")
                        .arg(fileName, info.isFile() ? file.errorString() : QStringLiteral("это не файл")));
    }
    if (file.read(kHeader.size()) != kHeader)
        throw Error(sql::notDatabaseMessage(fileName));
    file.close();

    // Shared, never created here: a mistyped path must not leave an empty database behind.
    auto connection = openConnection(fileName, SQLITE_OPEN_READWRITE);
    singleText(*connection, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Rollback journal, not WAL: a department file may sit on a network share.
    if (singleText(*connection, QStringLiteral("PRAGMA journal_mode")).compare(QLatin1String("wal"),
                                                                                 Qt::CaseInsensitive) == 0)
        singleText(*connection, QStringLiteral("PRAGMA journal_mode=DELETE"));
    return Database(std::move(connection));
}

Database Database::create(const QString& fileName)
{
    if (QFileInfo::exists(fileName))
        throw Error(QStringLiteral("Файл \"%1\" уже существует.").arg(fileName));
    auto connection = openConnection(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    singleText(*connection, QStringLiteral("PRAGMA journal_mode=DELETE"));
    // Writing the format version puts the header on disk, so the new file is a database at once.
    sql::exec(*connection, QStringLiteral("PRAGMA user_version=1"));
    return Database(std::move(connection));
}

QString Database::fileName() const
{
    return m_connection ? m_connection->fileName() : QString();
}

sqlite3* Database::handle() const
{
    return m_connection ? m_connection->db() : nullptr;
}

static const Connection& require(const std::shared_ptr<Connection>& connection)
{
    if (!connection)
        throw Error(QStringLiteral("База данных не открыта."));
    return *connection;
}

void Database::setLockRetries(int count, int intervalMs)
{
    require(m_connection);
    m_connection->setLockRetries(count, intervalMs);
}

void Database::setDefaultLockRetries(int count, int intervalMs)
{
    Connection::setDefaultLockRetries(count, intervalMs);
}

QStringList Database::tableNames() const
{
    const Connection& connection = require(m_connection);
    sql::Lock lock(connection);
    sql::Statement statement(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (sql::step(connection, statement.get()) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
    return names;
}

static QString spelledTableName(const QStringList& names, const QString& name)
{
    for (const QString& candidate : names) {
        if (sameName(candidate, name))
            return candidate;
    }
    return {};
}

bool Database::hasTable(const QString& name) const
{
    return !spelledTableName(tableNames(), name).isEmpty();
}

static QString columnText(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

TableSchema Database::schema(const QString& tableName) const
{
    const Connection& connection = require(m_connection);
    TableSchema result;
    result.name = spelledTableName(tableNames(), tableName);
    if (result.name.isEmpty())
        throw Error(QStringLiteral("Таблица \"%1\" не найдена в базе данных \"%2\".").arg(tableName, fileName()));

    sql::Lock lock(connection);
    sql::Statement columns(connection, QStringLiteral("SELECT name, type, pk, hidden FROM pragma_table_xinfo(?)"));
    sql::bind(columns.get(), 1, result.name);
    int keyColumns = 0;
    int keyField = -1;
    while (sql::step(connection, columns.get()) == SQLITE_ROW) {
        if (sqlite3_column_int(columns.get(), 3) != 0)
            continue; // generated columns are not ours to write
        Field field;
        field.name = columnText(columns.get(), 0);
        const QString declared = columnText(columns.get(), 1);
        if (!parseSqlType(declared, field.type, field.size)) {
            throw Error(QStringLiteral("Поле \"%1\" таблицы \"%2\" имеет неизвестный тип \"%3\".")
                            .arg(field.name, result.name, declared));
        }
        if (sqlite3_column_int(columns.get(), 2) > 0) {
            ++keyColumns;
            keyField = int(result.fields.size());
        }
        result.fields.push_back(field);
    }
    // A single INTEGER primary key is the rowid itself, assigned on insert.
    if (keyColumns == 1 && result.fields[std::size_t(keyField)].type == FieldType::Integer)
        result.fields[std::size_t(keyField)].type = FieldType::AutoInc;

    const QString prefix = result.name + QLatin1Char('.');
    sql::Statement indexes(connection, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'c'"));
    sql::bind(indexes.get(), 1, result.name);
    sql::Statement indexColumns(connection, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    while (sql::step(connection, indexes.get()) == SQLITE_ROW) {
        const QString sqlName = columnText(indexes.get(), 0);
        if (sqlName.size() <= prefix.size() || !sameName(sqlName.left(prefix.size()), prefix))
            continue;
        Index index{sqlName.mid(prefix.size()), {}};
        sqlite3_reset(indexColumns.get());
        sql::bind(indexColumns.get(), 1, sqlName);
        bool plainColumns = true;
        while (sql::step(connection, indexColumns.get()) == SQLITE_ROW) {
            if (sqlite3_column_type(indexColumns.get(), 0) == SQLITE_NULL)
                plainColumns = false; // an expression index orders by no column of ours
            else
                index.fields << columnText(indexColumns.get(), 0);
        }
        if (plainColumns && !index.fields.isEmpty())
            result.indexes.push_back(index);
    }
    std::sort(result.indexes.begin(), result.indexes.end(),
              [](const Index& a, const Index& b) { return a.name < b.name; });
    return result;
}

void Database::createTable(const TableSchema& schema)
{
    const Connection& connection = require(m_connection);
    const auto invalid = [&](const QString& what) {
        return Error(QStringLiteral("Таблицу \"%1\" нельзя создать: %2").arg(schema.name, what));
    };
    if (schema.name.isEmpty() || schema.fields.empty())
        throw invalid(QStringLiteral("не заданы имя или поля."));
    if (hasTable(schema.name))
        throw Error(QStringLiteral("Таблица \"%1\" уже есть в базе данных \"%2\".").arg(schema.name, fileName()));

    QStringList columns;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const Field& field = schema.fields[i];
        if (field.name.isEmpty() || schema.fieldIndex(field.name) != int(i))
            throw invalid(QStringLiteral("поле \"%1\" пустое или повторяется.").arg(field.name));
        if (field.type == FieldType::Char && field.size <= 0)
            throw invalid(QStringLiteral("у поля \"%1\" не задана ширина.").arg(field.name));
        columns << sql::quote(field.name) + QLatin1Char(' ') + sqlType(field);
    }
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::quote(schema.name), columns.join(QStringLiteral(", ")))};
    for (const Index& index : schema.indexes) {
        QStringList indexFields;
        for (const QString& name : index.fields) {
            const int field = schema.fieldIndex(name);
            if (field < 0)
                throw invalid(QStringLiteral("индекс \"%1\" ссылается на поле \"%2\", которого нет.").arg(index.name, name));
            indexFields << sql::quote(schema.fields[std::size_t(field)].name);
        }
        if (index.name.isEmpty() || indexFields.isEmpty())
            throw invalid(QStringLiteral("индекс без имени или без полей."));
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(sql::quote(schema.name + QLatin1Char('.') + index.name), sql::quote(schema.name),
                               indexFields.join(QStringLiteral(", ")));
    }

    sql::Lock lock(connection);
    sql::exec(connection, QStringLiteral("SAVEPOINT create_table"));
    try {
        for (const QString& statement : statements)
            sql::exec(connection, statement);
    } catch (...) {
        sqlite3_exec(connection.db(), "ROLLBACK TO create_table; RELEASE create_table", nullptr, nullptr, nullptr);
        throw;
    }
    sql::exec(connection, QStringLiteral("RELEASE create_table"));
}

void Database::begin()
{
    sql::exec(require(m_connection), QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    const Connection& connection = require(m_connection);
    const int rc = sqlite3_exec(connection.db(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A commit that cannot get its lock leaves nothing half-applied and no transaction open.
        sqlite3_exec(connection.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        sql::fail(connection, rc);
    }
}

void Database::rollback()
{
    const Connection& connection = require(m_connection);
    if (!sqlite3_get_autocommit(connection.db()))
        sql::exec(connection, QStringLiteral("ROLLBACK"));
}

bool Database::inTransaction() const
{
    return m_connection && !sqlite3_get_autocommit(m_connection->db());
}

void Database::copyTo(const QString& targetFile) const
{
    const Connection& connection = require(m_connection);
    const QFileInfo target(targetFile);
    if (!target.absoluteDir().exists())
        throw Error(QStringLiteral("Папка \"%1\" для копии базы данных не найдена.").arg(target.absolutePath()));
    if (target.exists() && target.canonicalFilePath() == QFileInfo(fileName()).canonicalFilePath())
        throw Error(QStringLiteral("База данных \"%1\" не может быть скопирована сама в себя.").arg(targetFile));

    // Written beside the target and renamed over it, so a failed copy leaves nothing half-written.
    removeStaleCopies(target);
    QTemporaryFile temporary(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw Error(QStringLiteral("Не удаётся создать копию базы данных \"%1\": %2").arg(targetFile, temporary.errorString()));
#ifdef Q_OS_UNIX
    // Held while the copy works, so that no other copy takes it for a leftover.
    flock(temporary.handle(), LOCK_EX);
#endif

    {
        auto copy = openConnection(temporary.fileName(), SQLITE_OPEN_READWRITE);
        sqlite3_backup* backup = sqlite3_backup_init(copy->db(), "main", connection.db(), "main");
        if (!backup)
            sql::fail(*copy, sqlite3_errcode(copy->db()), QStringLiteral("копирование"));
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            sql::fail(connection, stepped, QStringLiteral("копирование"));
        if (finished != SQLITE_OK)
            sql::fail(*copy, finished, QStringLiteral("копирование"));
    }

    // A temporary file is private to its writer; the copy is opened by every workstation of the
    // department, so it takes the source's permissions.
    QFile::setPermissions(temporary.fileName(), QFileInfo(fileName()).permissions());
    removeStaleJournal(target.absoluteFilePath());
    std::error_code error;
    std::filesystem::rename(nativePath(temporary.fileName()), nativePath(target.absoluteFilePath()), error);
    if (error) {
        throw Error(QStringLiteral("Не удаётся записать копию базы данных \"%1\": %2")
                        .arg(targetFile, QString::fromLocal8Bit(error.message())));
    }
}

qint64 Database::commitCounter(const QString& fileName)
{
    // The file header keeps a big-endian change counter at offset 24, bumped by every commit.
    QFile file(fileName);
    uchar counter[4];
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24)
        || file.read(reinterpret_cast<char*>(counter), sizeof counter) != qint64(sizeof counter))
        return -1;
    return qFromBigEndian<quint32>(counter);
}

void Database::copyDatabase(const QString& sourceFile, const QString& targetFile)
{
    open(sourceFile).copyTo(targetFile);
}

void Database::deleteDatabase(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        throw Error(missingFileMessage(fileName));
    if (!isEngineDatabase(fileName))
        throw Error(QStringLiteral("Файл \"%1\" не является базой данных и не будет удалён.").arg(fileName));
    QFile file(fileName);
    if (!file.remove())
        throw Error(QStringLiteral("Не удаётся удалить файл базы данных \"%1\": %2").arg(fileName, file.errorString()));
    removeStaleJournal(fileName);
}

bool Database::databaseExists(const QString& fileName)
{
    return QFileInfo(fileName).isFile() && isEngineDatabase(fileName);
}

bool Database::isEngineDatabase(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(kHeader.size()) == kHeader;
}

} // namespace engine
