/*
 * Opens, creates, copies and deletes databases, and passes table and transaction work to a
 * backend: SQLite for a file, PostgreSQL for a server address. The location's prefix makes that
 * choice, after which methods reach the backend through backend(), which throws when there is
 * none. Table names are first matched to their stored spelling, and a new schema is checked before
 * the backend sees it. A copy to a file is built under a temporary name and renamed into place as
 * the last step.
 */
#include "platform/engine/database.h"
#include "platform/engine/error.h"
#include "platform/engine/private/filebeside.h"
#include "platform/engine/private/pgbackend.h"
#include "platform/engine/private/sql.h"
#include "platform/engine/private/sqlitebackend.h"
#include "platform/engine/private/tablecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace engine {

namespace {

// The length is given so that the closing zero byte, part of SQLite's signature, is kept and
// compared too.
const QByteArray kHeader("SQLite format 3\0", 16);

QString missingFileMessage(const QString& fileName)
{
    return QStringLiteral("Файл базы данных \"%1\" не найден.").arg(fileName);
}

QString singleText(const Connection& connection, const QString& query)
{
    sql::Lock lock(connection);
    sql::Statement statement(connection, query);
    if (sql::step(connection, statement.get()) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
}

// Going through UTF-16 keeps non-Latin names intact where narrow strings are read in a local code
// page.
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
    // The 7 is the dot plus the six characters that replace XXXXXX: for the target base.db,
    // base.db.Ab12xY has the right length and base.db.old does not.
    if (fileName.size() != target.size() + 7 || !fileName.startsWith(target + QLatin1Char('.')))
        return false;
    for (qsizetype i = target.size() + 1; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

void removeStaleCopies(const QFileInfo& target)
{
    const QDir folder = target.absoluteDir();
    // Hidden files are listed too, because the temporary of a target whose name starts with a dot
    // is itself hidden.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        if (isCopyTemporary(name, target.fileName()) && !heldByWriter(path)) {
            QFile::remove(path);
            removeStaleJournal(path);
        }
    }
}

} // namespace

Database Database::open(const QString& fileName, Threads threads)
{
    if (isServerLocation(fileName))
        return Database(pg::open(fileName));
    return openFile(fileName, {}, threads);
}

Database Database::openReadOnly(const QString& fileName, const QString& reason, Threads threads)
{
    return openFile(fileName, reason, threads);
}

// A non-empty reason is what makes the connection read-only; with an empty one the file is opened
// for writing.
Database Database::openFile(const QString& fileName, const QString& readOnlyReason, Threads threads)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw Error(missingFileMessage(fileName));
    QFile file(fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Не удаётся прочитать файл базы данных \"%1\": %2")
                        .arg(fileName, info.isFile() ? file.errorString() : QStringLiteral("это не файл")));
    }
    // SQLite accepts a file of zero length as an empty database; this comparison refuses it, along
    // with files of other kinds.
    if (file.read(kHeader.size()) != kHeader)
        throw Error(sql::notDatabaseMessage(fileName));
    // Closed before SQLite opens the file: on Unix, closing it later would drop the locks the new
    // connection holds.
    file.close();

    const bool readOnly = !readOnlyReason.isEmpty();
    // Shared, never created here: a mistyped path must not leave an empty database behind.
    auto connection = sql::openConnection(fileName, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, threads);
    connection->setReadOnlyReason(readOnlyReason);
    // Opening alone reads nothing, so this query makes SQLite go through the header and schema now
    // rather than at the caller's first request.
    singleText(*connection, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Rollback journal, not WAL: a department file may sit on a network share.
    if (!readOnly && singleText(*connection, QStringLiteral("PRAGMA journal_mode"))
                             .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        singleText(*connection, QStringLiteral("PRAGMA journal_mode=DELETE"));
    return Database(std::make_shared<SqliteBackend>(std::move(connection)));
}

QString Database::readOnlyReason() const
{
    const std::shared_ptr<Connection> file = connection();
    return file ? file->readOnlyReason() : QString();
}

Database Database::create(const QString& fileName, Threads threads)
{
    if (isServerLocation(fileName))
        return Database(pg::createIn(fileName));
    if (QFileInfo::exists(fileName))
        throw Error(QStringLiteral("Файл \"%1\" уже существует.").arg(fileName));
    auto connection = sql::openConnection(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, threads);
    singleText(*connection, QStringLiteral("PRAGMA journal_mode=DELETE"));
    // Writing the format version puts the header on disk, so the new file is a database at once.
    sql::exec(*connection, QStringLiteral("PRAGMA user_version=1"));
    return Database(std::make_shared<SqliteBackend>(std::move(connection)));
}

QString Database::fileName() const
{
    return m_backend ? m_backend->location() : QString();
}

sqlite3* Database::handle() const
{
    return m_backend ? m_backend->sqliteHandle() : nullptr;
}

// Null for a server database and for one that is not open, so callers must test the result.
std::shared_ptr<Connection> Database::connection() const
{
    const auto* file = dynamic_cast<const SqliteBackend*>(m_backend.get());
    return file ? file->connection() : nullptr;
}

// Makes an object without a backend that remembers why; backend() throws that reason at the first
// use that needs a store.
Database Database::unopened(const QString& reason)
{
    Database database;
    database.m_unopenedReason = reason;
    return database;
}

Backend& Database::backend() const
{
    if (!m_backend)
        throw Error(m_unopenedReason.isEmpty() ? QStringLiteral("База данных не открыта.") : m_unopenedReason);
    return *m_backend;
}

void Database::setLockRetries(int count, int intervalMs)
{
    backend().setLockRetries(count, intervalMs);
}

void Database::setDefaultLockRetries(int count, int intervalMs)
{
    Connection::setDefaultLockRetries(count, intervalMs);
}

QStringList Database::tableNames() const
{
    return backend().tableNames();
}

// Returns the name as the database spells it, or an empty string if no table matches under
// sameName. Callers pass this spelling on to the backend.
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

TableSchema Database::schema(const QString& tableName) const
{
    const QString spelled = spelledTableName(tableNames(), tableName);
    if (spelled.isEmpty())
        throw Error(QStringLiteral("Таблица \"%1\" не найдена в базе данных \"%2\".").arg(tableName, fileName()));
    return backend().schema(spelled);
}

// All checks come before the store is changed, so a refused schema leaves nothing behind.
void Database::createTable(const TableSchema& schema)
{
    Backend& store = backend();
    const auto invalid = [&](const QString& what) {
        return Error(QStringLiteral("Таблицу \"%1\" нельзя создать: %2").arg(schema.name, what));
    };
    if (schema.name.isEmpty() || schema.fields.empty())
        throw invalid(QStringLiteral("не заданы имя или поля."));
    if (hasTable(schema.name))
        throw Error(QStringLiteral("Таблица \"%1\" уже есть в базе данных \"%2\".").arg(schema.name, fileName()));

    // Index field names are rewritten in this copy; the caller's schema stays untouched.
    TableSchema checked = schema;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const Field& field = schema.fields[i];
        // Looking a name up must give back its own position. Of two fields with the same name at 0
        // and 2, the lookup can answer only one number, so the other position fails.
        if (field.name.isEmpty() || schema.fieldIndex(field.name) != int(i))
            throw invalid(QStringLiteral("поле \"%1\" пустое или повторяется.").arg(field.name));
        if (field.type == FieldType::Char && field.size <= 0)
            throw invalid(QStringLiteral("у поля \"%1\" не задана ширина.").arg(field.name));
    }
    for (Index& index : checked.indexes) {
        for (QString& name : index.fields) {
            const int field = schema.fieldIndex(name);
            if (field < 0)
                throw invalid(
                    QStringLiteral("индекс \"%1\" ссылается на поле \"%2\", которого нет.").arg(index.name, name));
            // Takes the spelling of the field itself, so the backend gets index columns named
            // exactly as the table's.
            name = schema.fields[std::size_t(field)].name;
        }
        if (index.name.isEmpty() || index.fields.isEmpty())
            throw invalid(QStringLiteral("индекс без имени или без полей."));
    }
    store.createTable(checked);
}

void Database::dropTable(const QString& name)
{
    const QString spelled = spelledTableName(tableNames(), name);
    if (spelled.isEmpty())
        throw Error(QStringLiteral("Таблица \"%1\" не найдена в базе данных \"%2\".").arg(name, fileName()));
    backend().dropTable(spelled);
}

void Database::begin()
{
    backend().begin();
}

void Database::commit()
{
    backend().commit();
}

void Database::rollback()
{
    backend().rollback();
}

// Answers false for a database that is not open, where the other transaction methods throw.
bool Database::inTransaction() const
{
    return m_backend && m_backend->inTransaction();
}

// Copies into a server database by creating it and filling its tables. For a file target the
// folder must exist, and an existing file is replaced only by the final rename.
void Database::copyTo(const QString& targetFile) const
{
    Backend& source = backend();
    if (isServerLocation(targetFile)) {
        copyTables(*this, create(targetFile));
        return;
    }
    const QFileInfo target(targetFile);
    if (!target.absoluteDir().exists())
        throw Error(QStringLiteral("Папка \"%1\" для копии базы данных не найдена.").arg(target.absolutePath()));
    // Canonical paths resolve symbolic links, so the same file is recognised under another name.
    // The target must exist for the comparison, because a missing file has an empty canonical
    // path, as a server source does, and the two would seem equal.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(fileName()).canonicalFilePath())
        throw Error(QStringLiteral("База данных \"%1\" не может быть скопирована сама в себя.").arg(targetFile));

    // Written beside the target and renamed over it, so a failed copy leaves nothing half-written.
    removeStaleCopies(target);
    // Placed in the target's folder because a rename cannot cross file systems. If anything below
    // throws, the destructor removes the file.
    QTemporaryFile temporary(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw Error(
            QStringLiteral("Не удаётся создать копию базы данных \"%1\": %2").arg(targetFile, temporary.errorString()));
#ifdef Q_OS_UNIX
    // Held while the copy works, so that no other copy takes it for a leftover.
    flock(temporary.handle(), LOCK_EX);
#endif

    // A server source has no SQLite pages to copy, so its tables are copied one by one into the
    // new file.
    if (!source.sqliteHandle()) {
        copyTables(*this, Database(std::make_shared<SqliteBackend>(
                              sql::openConnection(temporary.fileName(), SQLITE_OPEN_READWRITE, Threads::OneThread))));
    } else {
        const Connection& connection = *static_cast<SqliteBackend&>(source).connection();
        // Lives only in this branch, so the copy is closed before its permissions are set and it
        // is renamed.
        auto copy = sql::openConnection(temporary.fileName(), SQLITE_OPEN_READWRITE, Threads::OneThread);
        sqlite3_backup* backup = sqlite3_backup_init(copy->db(), "main", connection.db(), "main");
        if (!backup)
            sql::fail(*copy, sqlite3_errcode(copy->db()), QStringLiteral("копирование"));
        // -1 copies all the pages in one step, so the copy shows a single state of the source.
        const int stepped = sqlite3_backup_step(backup, -1);
        // Called whatever the step returned, since it releases the backup object. Both results are
        // therefore collected before either is checked.
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            sql::fail(connection, stepped, QStringLiteral("копирование"));
        if (finished != SQLITE_OK)
            sql::fail(*copy, finished, QStringLiteral("копирование"));
    }

    // A temporary file is private to its writer; the copy is opened by every workstation of the
    // department, so it takes the source's permissions.
    if (source.sqliteHandle())
        QFile::setPermissions(temporary.fileName(), QFileInfo(fileName()).permissions());
    removeStaleJournal(target.absoluteFilePath());
    std::error_code error;
    // Replaces an existing target, which QFile::rename would refuse to do. Afterwards the
    // temporary name no longer exists, so the QTemporaryFile has nothing left to remove.
    std::filesystem::rename(nativePath(temporary.fileName()), nativePath(target.absoluteFilePath()), error);
    if (error) {
        throw Error(QStringLiteral("Не удаётся записать копию базы данных \"%1\": %2")
                        .arg(targetFile, QString::fromLocal8Bit(error.message())));
    }
}

void Database::copyDatabase(const QString& sourceFile, const QString& targetFile)
{
    open(sourceFile, Threads::OneThread).copyTo(targetFile);
}

// For a server address this drops the tables found there. A file must carry SQLite's signature, so
// a mistyped path to a document is refused rather than deleted.
void Database::deleteDatabase(const QString& fileName)
{
    if (isServerLocation(fileName)) {
        pg::dropTables(fileName);
        return;
    }
    // Tested separately because isEngineDatabase is false for a missing file as well, and the user
    // would get the wrong message.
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
    if (isServerLocation(fileName))
        return pg::holdsTables(fileName);
    return QFileInfo(fileName).isFile() && isEngineDatabase(fileName);
}

// Looks only at the first 16 bytes, so a file with a valid signature and damaged contents still
// passes. An unreadable file gives false.
bool Database::isEngineDatabase(const QString& fileName)
{
    if (isServerLocation(fileName))
        return pg::holdsTables(fileName);
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(kHeader.size()) == kHeader;
}

} // namespace engine

namespace engine {

// Whatever lacks one of these two prefixes is handled as a file path, a misspelled scheme
// included.
bool isServerLocation(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

} // namespace engine
