#pragma once

#include "platform/engine/schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef unsigned int Oid;

// One libpq connection and the calls on it (internal to the engine).
namespace engine::pg {

// A result, cleared when it goes out of scope.
class Result
{
public:
    explicit Result(PGresult* result = nullptr) : m_result(result) {}
    Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result& operator=(Result&& other) noexcept;
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    PGresult* get() const { return m_result; }
    int rows() const;
    bool isNull(int row, int column) const;
    const char* text(int row, int column) const;
    int length(int row, int column) const;
    qint64 affected() const; // rows an UPDATE or DELETE touched
    QString string(int row, int column) const { return QString::fromUtf8(text(row, column), length(row, column)); }

private:
    PGresult* m_result;
};

// Values passed as text in the forms the server reads back: digits, t/f, ISO dates.
class Params
{
public:
    void clear()
    {
        m_values.clear();
        m_types.clear();
    }
    // type 0 lets the server infer it (prepared statements name their types themselves).
    void add(const QVariant& value, Oid type = 0);
    std::size_t size() const { return m_values.size(); }
    std::vector<const char*> pointers() const;
    const std::vector<Oid>& types() const { return m_types; }

private:
    std::vector<Oid> m_types;
    std::vector<std::pair<bool, QByteArray>> m_values; // null?, text
};

// The type the server is told a value of a column has.
Oid parameterType(FieldType type);

class Connection
{
public:
    // Connects; throws Error naming the location (never a password: one in it is refused).
    explicit Connection(QString location);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& location() const { return m_location; }
    // Held around every call, and across the calls that belong together.
    std::recursive_mutex& mutex() const { return m_mutex; }

    Result exec(const QString& sql, const Params& params = {}, const QString& doing = {}) const;
    // Prepares once under a name of its own; the name is returned for execPrepared.
    std::string prepare(const QString& sql, const std::vector<Oid>& types) const;
    Result execPrepared(const std::string& name, const Params& params, const QString& doing) const;
    void deallocate(const std::string& name) const;
    bool inTransaction() const;
    // Counts the connections made anew after the server dropped one: statements prepared on an
    // earlier one are gone.
    int generation() const { return m_generation; }

    void setLockRetries(int count, int intervalMs);
    int lockRetries() const { return m_retries; }
    int lockIntervalMs() const { return m_intervalMs; }

    [[noreturn]] void fail(const PGresult* result, const QString& doing) const;

private:
    Result checked(PGresult* result, const QString& doing) const;
    bool reconnect() const;
    PGconn* m_connection = nullptr;
    QString m_location;
    mutable std::recursive_mutex m_mutex;
    mutable int m_statements = 0;
    mutable int m_generation = 0;
    std::atomic<int> m_retries;
    std::atomic<int> m_intervalMs;
};

} // namespace engine::pg
