/*
 * Wraps the SQLite C calls: opening a connection, preparing, binding and stepping statements, with
 * failures turned into exceptions that carry text for the user. Errors from prepare, step and exec
 * all go through fail(), which picks the message by the primary result code. Values are bound in
 * one of two ways: bind() lets SQLite copy the text at once, while RowBinding collects the text of
 * many values in one buffer and hands out pointers to it in finish(). That buffer must then stay
 * as it is until the statement has run.
 */
#include "platform/engine/private/sql.h"
#include "platform/engine/error.h"
#include "platform/engine/private/systemerror.h"

#include <QDate>
#include <QDateTime>

#include <string>

namespace engine::sql {

// Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b".
QString quote(const QString& identifier)
{
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString lockedMessage(const QString& fileName)
{
    return QStringLiteral("База данных \"%1\" заблокирована другим пользователем. Повторите попытку позже.")
        .arg(fileName);
}

QString notDatabaseMessage(const QString& fileName)
{
    return QStringLiteral("Файл \"%1\" не является базой данных.").arg(fileName);
}

// The reasons a user can act on, in the users' language; SQLite's own text for the rest.
static QString reason(const Connection& connection, int primary)
{
    switch (primary) {
    case SQLITE_CONSTRAINT:
        return QStringLiteral("запись с таким значением ключа уже есть");
    case SQLITE_READONLY:
        return connection.readOnlyReason().isEmpty() ? QStringLiteral("файл доступен только для чтения")
                                                     : connection.readOnlyReason();
    case SQLITE_FULL:
    case SQLITE_IOERR: {
        // The system's cause (no space, quota, the file-size limit) is the one a user can act on.
        const QString cause = systemErrorText(sqlite3_system_errno(connection.db()));
        if (!cause.isEmpty())
            return cause;
        return primary == SQLITE_FULL ? QStringLiteral("на диске нет места")
                                      : QStringLiteral("ошибка чтения или записи файла");
    }
    case SQLITE_CORRUPT:
        return QStringLiteral("файл повреждён");
    case SQLITE_CANTOPEN:
        return QStringLiteral("файл не удаётся открыть");
    default:
        // This text belongs to the latest call on the connection, so nothing else may use the
        // connection between the failure and this point.
        return QString::fromUtf8(sqlite3_errmsg(connection.db()));
    }
}

// Never returns: each path throws Error. A lock held elsewhere and a file that is no database get
// messages of their own, without the text of doing.
void fail(const Connection& connection, int rc, const QString& doing)
{
    // Connections report extended codes, whose low byte is the primary one: SQLITE_BUSY_SNAPSHOT
    // is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw Error(lockedMessage(connection.fileName()));
    if (primary == SQLITE_NOTADB)
        throw Error(notDatabaseMessage(connection.fileName()));
    QString text = QStringLiteral("Ошибка базы данных \"%1\"").arg(connection.fileName());
    if (!doing.isEmpty())
        text += QStringLiteral(" (%1)").arg(doing);
    text += QStringLiteral(": %1.").arg(reason(connection, primary));
    throw Error(text);
}

std::shared_ptr<Connection> openConnection(const QString& fileName, int flags, Threads threads)
{
    // SQLite counts every allocation under a global mutex unless told before it starts; the
    // engine never asks for those figures, and rows are written by the thousand.
    static const bool prepared = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(prepared);
    sqlite3* db = nullptr;
    // With FULLMUTEX SQLite serializes the calls on this connection itself; with NOMUTEX the
    // callers must keep it to one thread at a time.
    flags |= threads == Threads::Shared ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed; the message is therefore copied first. The handle is null when there was no
        // memory for it, and then only the code can be described.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Не удаётся открыть базу данных \"%1\": %2").arg(fileName, reason));
    }
    // Without this the result codes would carry only the primary reason.
    sqlite3_extended_result_codes(db, 1);
    return std::make_shared<Connection>(db, fileName);
}

Statement::Statement(const Connection& connection, const QString& sql, bool persistent)
{
    const QByteArray text = sql.toUtf8();
    // The tail pointer is null, so only the first statement in the text is compiled and whatever
    // follows it is ignored. The persistent flag tells SQLite that the statement will be kept and
    // reused for long.
    const int rc = sqlite3_prepare_v3(connection.db(), text.constData(), int(text.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // released here; finalizing null does nothing.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(connection, rc);
    }
}

// The statement held so far is finalized before the other is taken over. The source is left null
// so that one handle is never finalized twice, and the self-check keeps a statement from
// destroying itself.
Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Seconds are the finest unit kept; milliseconds are dropped.
QString dateTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// UTF-8 of well-formed UTF-16 appended to out; false at a lone surrogate (out as it was), which
// QString::toUtf8 replaces.
bool appendUtf8(QStringView text, std::string& out)
{
    const std::size_t start = out.size();
    // Three bytes per UTF-16 unit is the worst case: a single unit needs at most three, and a
    // surrogate pair needs four for its two units. The loop can thus write without checking for
    // room, and the surplus is cut off at the end.
    out.resize(start + std::size_t(text.size()) * 3);
    // Taken after the resize, which may have moved the buffer.
    char* p = out.data() + start;
    const char16_t* u = text.utf16();
    const char16_t* end = u + text.size();
    while (u < end) {
        const char32_t c = *u++;
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c < 0xd800 || c > 0xdfff) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else {
            // A low surrogate that comes first, a high one at the end of the text, or a high one
            // not followed by a low one. Cutting back to start also removes the characters already
            // written.
            if (c > 0xdbff || u == end || *u < 0xdc00 || *u > 0xdfff) {
                out.resize(start);
                return false;
            }
            // Each half carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as F0 9F 98 80.
            const char32_t point = 0x10000 + ((c - 0xd800) << 10) + (char32_t(*u++) - 0xdc00);
            *p++ = char(0xf0 | (point >> 18));
            *p++ = char(0x80 | ((point >> 12) & 0x3f));
            *p++ = char(0x80 | ((point >> 6) & 0x3f));
            *p++ = char(0x80 | (point & 0x3f));
        }
    }
    out.resize(std::size_t(p - out.data()));
    return true;
}

void appendText(QStringView text, std::string& out)
{
    // A failed attempt leaves nothing in out, so the whole text can be converted again from its
    // beginning.
    if (!appendUtf8(text, out)) {
        const QByteArray utf8 = text.toUtf8();
        out.append(utf8.constData(), std::size_t(utf8.size()));
    }
}

// Fixed-width digits into p; returns the position after them.
char* digits(char* p, int value, int width)
{
    // Filled from the right, which gives the leading zeros: 7 in width 2 writes '7', then '0'.
    // Digits beyond the width would be lost and a negative value would give wrong characters, so
    // callers check the range first.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        p[i] = char('0' + value % 10);
    return p + width;
}

// Writes exactly ten characters and no terminating zero; the caller provides the room.
char* dateDigits(char* p, int year, int month, int day)
{
    p = digits(p, year, 4);
    *p++ = '-';
    p = digits(p, month, 2);
    *p++ = '-';
    return digits(p, day, 2);
}

// The stored forms of dateText and dateTimeText for the years a column holds; others go the
// long way so that their text stays exactly as QDate writes it.
void appendDate(const QDate& date, std::string& out)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // An invalid date reports year 0 and so takes the long way too.
    if (year < 1 || year > 9999) {
        appendText(dateText(date), out);
        return;
    }
    char text[10];
    out.append(text, std::size_t(dateDigits(text, year, month, day) - text));
}

void appendDateTime(const QDateTime& moment, std::string& out)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999 || !time.isValid()) {
        appendText(dateTimeText(moment), out);
        return;
    }
    // Ten characters of date, a blank and eight of time, with no terminator.
    char text[19];
    char* p = dateDigits(text, year, month, day);
    *p++ = ' ';
    p = digits(p, time.hour(), 2);
    *p++ = ':';
    p = digits(p, time.minute(), 2);
    *p++ = ':';
    p = digits(p, time.second(), 2);
    out.append(text, std::size_t(p - text));
}

// Binds a value that is not stored as text; false for text, whose bytes the caller binds.
bool bindNumber(sqlite3_stmt* statement, int position, const QVariant& value)
{
    // An invalid variant and a null one both become SQL NULL, so neither reaches the text path.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, position);
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(statement, position, value.toBool() ? 1 : 0);
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(statement, position, value.toLongLong());
        return true;
    case QMetaType::Double:
        sqlite3_bind_double(statement, position, value.toDouble());
        return true;
    default:
        // Nothing has been bound at this point; the parameter keeps its former value until the
        // caller binds the text.
        return false;
    }
}

// The stored text of a value bindNumber leaves: UTF-8 text, ISO date text.
void appendStoredText(const QVariant& value, std::string& out)
{
    // The exact type is known in the first three cases, so the value is read in place instead of
    // being copied out of the variant.
    switch (value.typeId()) {
    case QMetaType::QString:
        appendText(*static_cast<const QString*>(value.constData()), out);
        return;
    case QMetaType::QDate:
        appendDate(*static_cast<const QDate*>(value.constData()), out);
        return;
    case QMetaType::QDateTime:
        appendDateTime(*static_cast<const QDateTime*>(value.constData()), out);
        return;
    default:
        appendText(value.toString(), out);
        return;
    }
}

} // namespace

void bind(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (bindNumber(statement, position, value))
        return;
    // One buffer per thread, reused; SQLite copies the bytes.
    thread_local std::string text;
    // Clearing keeps the capacity, so later values seldom allocate. The next call on this thread
    // overwrites these bytes, which is why SQLite must take its own copy.
    text.clear();
    appendStoredText(value, text);
    sqlite3_bind_text64(statement, position, text.data(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Numbers and nulls are bound at once, text only in finish(). Until then text is remembered by
// offset and size, not by pointer, because m_text may move as it grows.
void RowBinding::add(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (bindNumber(statement, position, value))
        return;
    const std::size_t start = m_text.size();
    appendStoredText(value, m_text);
    m_pending.push_back({statement, position, start, m_text.size() - start});
}

// Reuses the bytes stored for an earlier parameter when both values share one string. In an insert
// three columns wide, parameter 5 can point to the text of parameter 2 in the row before.
void RowBinding::add(sqlite3_stmt* statement, int position, const QVariant& value, int earlier,
                     const QVariant& earlierValue)
{
    const auto text = [](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
    };
    const QString* mine = text(value);
    const QString* theirs = text(earlierValue);
    // Compares the address and length of the data, not the characters, so the test costs the same
    // for long text. Equal strings in separate buffers do not match and are simply stored twice.
    if (mine && theirs && mine->constData() == theirs->constData() && mine->size() == theirs->size()) {
        // Searched from the back, where the previous row lies. Only positions are compared, so the
        // earlier parameter must belong to the same statement.
        for (auto bound = m_pending.rbegin(); bound != m_pending.rend(); ++bound) {
            if (bound->position == earlier) {
                m_pending.push_back({statement, position, bound->offset, bound->size});
                return;
            }
        }
    }
    add(statement, position, value);
}

// Call once all values are added and before the statement is stepped. SQLITE_STATIC makes SQLite
// keep the pointer without copying, so m_text may not grow or be cleared until the statement has
// finished with it.
void RowBinding::finish()
{
    for (const Pending& text : m_pending) {
        sqlite3_bind_text64(text.statement, text.position, m_text.data() + text.offset, sqlite3_uint64(text.size),
                            SQLITE_STATIC, SQLITE_UTF8);
    }
    // Only the list of work is dropped; the text stays, as the statements now point into it.
    m_pending.clear();
}

// Starts a new set of values. Text bound earlier loses its bytes here, so such a statement has to
// be bound again before its next step.
void RowBinding::clear()
{
    m_text.clear();
    m_pending.clear();
}

int step(const Connection& connection, sqlite3_stmt* statement)
{
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The reset ends the failed run, so the statement holds no lock when the exception leaves.
        sqlite3_reset(statement);
        fail(connection, rc);
    }
    // After SQLITE_ROW the statement is still active; the caller steps on, resets it or finalizes
    // it.
    return rc;
}

// Runs every statement in the text in turn, stopping at the first error, and discards any rows.
void exec(const Connection& connection, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(connection.db(), text.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(connection, rc);
}

} // namespace engine::sql
