/*
 * Runs the engine's SQL on a PostgreSQL server through libpq. Params turns values into text sent
 * beside the statement, Result owns what comes back, and checked turns a failed status into an
 * Error through fail. The calls that run, prepare or drop statements hold m_mutex, so one
 * connection serves several threads in turn. A lost connection is renewed on a later call;
 * prepared statements do not survive that, and m_generation counts the renewals.
 */
#include "platform/engine/private/pgconnection.h"
#include "platform/engine/error.h"
#include "platform/engine/private/connection.h"
#include "platform/engine/private/sql.h"

#include <QDate>
#include <QDateTime>
#include <libpq-fe.h>
#include <memory>

namespace engine::pg {

namespace {

// Type identifiers of the server's built-in types (pg_type.dat).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kVarchar = 1043, kDate = 1082, kTimestamp = 1114;

QString trimmedMessage(const char* text)
{
    // libpq ends its messages with a line break, which would split the sentence they are put into.
    return QString::fromUtf8(text).trimmed();
}

// A password in the location would be stored and shown in the clear wherever the path is.
struct SecretOption
{
    const char* keyword;
    const char* refusal;
};
constexpr SecretOption kSecretOptions[] = {
    {"password", "Путь к базе данных на сервере не должен содержать пароль: пароль хранится в файле паролей "
                 "PostgreSQL (.pgpass) или в файле служб, либо вход выполняется по Kerberos."},
    {"sslpassword", "Путь к базе данных на сервере не должен содержать пароль ключа (sslpassword): ключ клиента "
                    "хранится без пароля в файле, который может читать только его владелец."},
};

void refusePassword(const QString& location)
{
    char* error = nullptr;
    // libpq's own parser finds a password in whichever form it is written, before the host or as a
    // parameter. It adds no defaults, so only what the location itself says is judged.
    PQconninfoOption* options = PQconninfoParse(location.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? trimmedMessage(error) : QStringLiteral("нет памяти");
        PQfreemem(error);
        throw Error(QStringLiteral("Путь к базе данных \"%1\" записан с ошибкой: %2").arg(location, reason));
    }
    const char* refusal = nullptr;
    for (const PQconninfoOption* option = options; option->keyword && !refusal; ++option) {
        // An option that is absent or empty counts as not given.
        if (!option->val || !*option->val)
            continue;
        for (const SecretOption& secret : kSecretOptions) {
            if (qstrcmp(option->keyword, secret.keyword) == 0)
                refusal = secret.refusal;
        }
    }
    // refusal points to constant text in kSecretOptions, not into the options, so it outlives
    // them.
    PQconninfoFree(options);
    if (refusal)
        throw Error(QString::fromUtf8(refusal));
}

// The reasons a user can act on, in the users' language; the server's own text for the rest.
QString reason(const PGresult* result, PGconn* connection)
{
    // A null result has no state; the code is then empty and the choice falls to the connection's
    // status or its last message.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray code(state ? state : "");
    if (code == "23505")
        return QStringLiteral("запись с таким значением ключа уже есть");
    if (code == "53100")
        return QStringLiteral("на диске сервера нет места");
    if (code.startsWith("42501"))
        return QStringLiteral("недостаточно прав");
    if (PQstatus(connection) == CONNECTION_BAD)
        return QStringLiteral("связь с сервером базы данных потеряна");
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return trimmedMessage(primary ? primary : PQerrorMessage(connection));
}

bool lockFailure(const PGresult* result)
{
    // The states listed here make fail report the database as locked instead of quoting the
    // server. A null result is no lock failure.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray code(state ? state : "");
    return code == "40P01" || code == "55P03" || code == "40001";
}

// Fixed-width digits, as the server reads them.
void appendDigits(QByteArray& out, int value, int width)
{
    // Filled from the right: 7 at width 2 gives "07". The width must not exceed 8 and the value
    // must not be negative.
    char text[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        text[i] = char('0' + value % 10);
    out.append(text, width);
}

QByteArray dateText(const QDate& date)
{
    QByteArray out;
    // Room for "YYYY-MM-DD HH:MM:SS", since add appends the time to the same text.
    out.reserve(19);
    appendDigits(out, date.year(), 4);
    out += '-';
    appendDigits(out, date.month(), 2);
    out += '-';
    appendDigits(out, date.day(), 2);
    return out;
}

} // namespace

Result& Result::operator=(Result&& other) noexcept
{
    if (this != &other) {
        // The old result is freed before the other's is taken over, and the other is emptied so
        // that its destructor does not free it again.
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

Result::~Result()
{
    PQclear(m_result);
}

int Result::rows() const
{
    return PQntuples(m_result);
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

const char* Result::text(int row, int column) const
{
    // The text belongs to the result and lasts as long as it does. A NULL reads as an empty string
    // here, so isNull must tell the two apart.
    return PQgetvalue(m_result, row, column);
}

int Result::length(int row, int column) const
{
    return PQgetlength(m_result, row, column);
}

qint64 Result::affected() const
{
    // The server's count arrives as text; a command that counts no rows gives an empty one, which
    // becomes 0.
    return QByteArray(PQcmdTuples(m_result)).toLongLong();
}

void Params::add(const QVariant& value, Oid type)
{
    // Types and values grow together, one of each per call, so the first call describes $1, the
    // second $2.
    m_types.push_back(type);
    if (!value.isValid() || value.isNull()) {
        // The flag keeps NULL distinct from an empty string, whose bytes are the same.
        m_values.emplace_back(true, QByteArray());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        m_values.emplace_back(false, QByteArray(value.toBool() ? "t" : "f"));
        return;
    case QMetaType::QDate:
        m_values.emplace_back(false, dateText(value.toDate()));
        return;
    case QMetaType::QDateTime: {
        // Sent to the second, as in "2024-03-05 07:08:09"; milliseconds and the time zone are left
        // out.
        const QDateTime moment = value.toDateTime();
        QByteArray text = dateText(moment.date());
        const QTime time = moment.time();
        text += ' ';
        appendDigits(text, time.hour(), 2);
        text += ':';
        appendDigits(text, time.minute(), 2);
        text += ':';
        appendDigits(text, time.second(), 2);
        m_values.emplace_back(false, text);
        return;
    }
    case QMetaType::QString:
        // Reads the string in place, which the type check of this case permits, and spares a copy.
        m_values.emplace_back(false, static_cast<const QString*>(value.constData())->toUtf8());
        return;
    default:
        m_values.emplace_back(false, value.toString().toUtf8());
        return;
    }
}

std::vector<const char*> Params::pointers() const
{
    std::vector<const char*> result;
    result.reserve(m_values.size());
    // The pointers borrow the bytes held in m_values, so the Params must stay alive and unchanged
    // while they are used. A null pointer is how libpq is told of NULL.
    for (const auto& [null, text] : m_values)
        result.push_back(null ? nullptr : text.constData());
    return result;
}

Oid parameterType(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::BigInt:
        return kInt8;
    case FieldType::Integer:
        return kInt4;
    case FieldType::SmallInt:
        return kInt2;
    case FieldType::Char:
        return kVarchar;
    case FieldType::Date:
        return kDate;
    case FieldType::DateTime:
        return kTimestamp;
    case FieldType::Boolean:
        return kBool;
    }
    // Type 0 leaves the server to infer the type.
    return 0;
}

Connection::Connection(QString location)
    : m_location(std::move(location)), m_retries(engine::Connection::defaultLockRetries()),
      m_intervalMs(engine::Connection::defaultLockIntervalMs())
{
    // Comes before any attempt to connect, so a location with a password in it is never used.
    refusePassword(m_location);
    const QByteArray url = m_location.toUtf8();
    // A timeout the URL does not set comes first and gives way to it; the encoding comes last
    // and holds whatever the URL says: every text of ours is UTF-8.
    const char* keywords[] = {"connect_timeout", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {"10", url.constData(), "UTF8", "Orvanta", nullptr};
    // The last argument, 1, makes libpq expand dbname as a URL at its place in the list, and later
    // entries override earlier ones. A connect_timeout of 3 in the URL therefore beats the 10,
    // while a client_encoding in it loses to UTF8.
    m_connection = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(m_connection) != CONNECTION_OK) {
        // The message belongs to the connection and is copied before PQfinish frees it. The
        // destructor does not run when a constructor throws, so the connection is closed here.
        const QString why = m_connection ? trimmedMessage(PQerrorMessage(m_connection)) : QStringLiteral("нет памяти");
        PQfinish(m_connection);
        m_connection = nullptr;
        throw Error(QStringLiteral("Не удаётся подключиться к базе данных \"%1\": %2").arg(m_location, why));
    }
    // Dates travel as the engine keeps them: "YYYY-MM-DD".
    exec(QStringLiteral("SET DateStyle = 'ISO, YMD'"));
}

Connection::~Connection()
{
    PQfinish(m_connection);
}

void Connection::setLockRetries(int count, int intervalMs)
{
    // Negative counts and intervals become 0.
    m_retries = count < 0 ? 0 : count;
    m_intervalMs = intervalMs < 0 ? 0 : intervalMs;
}

// Ends in a throw on both paths, so callers need no return after it. A null result is allowed, for
// a failure without an answer from the server.
void Connection::fail(const PGresult* result, const QString& doing) const
{
    if (lockFailure(result))
        throw Error(sql::lockedMessage(m_location));
    QString text = QStringLiteral("Ошибка базы данных \"%1\"").arg(m_location);
    if (!doing.isEmpty())
        text += QStringLiteral(" (%1)").arg(doing);
    throw Error(text + QStringLiteral(": %1.").arg(reason(result, m_connection)));
}

Result Connection::checked(PGresult* raw, const QString& doing) const
{
    // Takes ownership before the status is looked at, so the result is freed even when fail
    // throws, yet can still be read there. A null raw counts as a fatal error.
    Result result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(raw, doing);
    return result;
}

// After a restart of the server (or a dropped network) the next call outside a transaction
// connects again, so a workstation left open goes on working; a transaction that was open is
// lost and reported.
bool Connection::reconnect() const
{
    // Connects again with the parameters of the first connection. Settings made by SET are lost
    // with the old session, hence the DateStyle below; it goes through PQexec because the callers
    // already hold m_mutex, which exec would take again.
    PQreset(m_connection);
    if (PQstatus(m_connection) != CONNECTION_OK)
        return false;
    ++m_generation;
    PQclear(PQexec(m_connection, "SET DateStyle = 'ISO, YMD'"));
    return true;
}

Result Connection::exec(const QString& sql, const Params& params, const QString& doing) const
{
    std::lock_guard lock(m_mutex);
    const QByteArray text = sql.toUtf8();
    const std::vector<const char*> values = params.pointers();
    const auto run = [&] {
        // libpq accepts a single statement per call with parameters. The final 0 asks for results
        // as text.
        return PQexecParams(m_connection, text.constData(), int(values.size()), params.types().data(), values.data(),
                            nullptr, nullptr, 0);
    };
    // Should this fail, the statement is tried anyway and its error is the one reported.
    if (PQstatus(m_connection) == CONNECTION_BAD)
        reconnect();
    // Must be read before the statement runs: once the connection is lost, the transaction status
    // no longer tells whether a transaction was open.
    const bool idle = PQtransactionStatus(m_connection) == PQTRANS_IDLE;
    PGresult* result = run();
    // Repeated only when no transaction was open. Otherwise the earlier statements of the
    // transaction are gone, and running this one alone would keep half of the work.
    if (idle && PQstatus(m_connection) == CONNECTION_BAD && reconnect()) {
        PQclear(result);
        result = run();
    }
    return checked(result, doing);
}

std::string Connection::prepare(const QString& sql, const std::vector<Oid>& types) const
{
    std::lock_guard lock(m_mutex);
    if (PQstatus(m_connection) == CONNECTION_BAD)
        reconnect();
    // Gives "engine_1", "engine_2" and so on. The counter is not reset by a reconnect, so an old
    // name cannot come to mean a new statement.
    const std::string name = "engine_" + std::to_string(++m_statements);
    checked(PQprepare(m_connection, name.c_str(), sql.toUtf8().constData(), int(types.size()), types.data()), {});
    return name;
}

Result Connection::execPrepared(const std::string& name, const Params& params, const QString& doing) const
{
    std::lock_guard lock(m_mutex);
    // Its statement was prepared on a connection that is gone: the caller prepares it again.
    if (PQstatus(m_connection) == CONNECTION_BAD && !reconnect())
        fail(nullptr, doing);
    const std::vector<const char*> values = params.pointers();
    // The parameter types were fixed by prepare, so only the values are sent. On a renewed
    // connection the name is unknown and the call ends in an Error.
    return checked(PQexecPrepared(m_connection, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0),
                   doing);
}

void Connection::deallocate(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    // Inside a failed transaction the server refuses this too; the statement then lives on
    // with the connection, which is harmless.
    PQclear(PQexec(m_connection, ("DEALLOCATE " + name).c_str()));
}

bool Connection::inTransaction() const
{
    std::lock_guard lock(m_mutex);
    // True also for a transaction that has failed but is not yet rolled back, and for a lost
    // connection, whose status is unknown rather than idle.
    return PQtransactionStatus(m_connection) != PQTRANS_IDLE;
}

} // namespace engine::pg
