/*
 * Answers calls from their own arguments, so a test can compare what came back with what it sent.
 * Calls that name a provider pass through failOn() first, which turns two special names into
 * exceptions. An instance takes a serial number and notes its thread when created; the destructor
 * compares that thread with the one it runs on. The counters are atomic because instances may live
 * on different threads.
 */
#include "tests/automation/fakeappserver.h"

#include <QThread>
#include <stdexcept>

// Nothing here sets the counters back to zero, so they carry over from one instance to the next.
std::atomic<int> FakeAppServer::dataRequests{0};
std::atomic<int> FakeAppServer::destroyedElsewhere{0};

namespace {
std::atomic<int> serials{0};
}

// The text is the thread's numeric id, not a given name. The system may reuse an id once its
// thread has ended, so it tells apart only threads that live at the same time.
QString currentThreadName()
{
    return QString::number(quintptr(QThread::currentThreadId()));
}

// The increment comes first, so serials start at 1 in each process, and being atomic it gives no
// number twice.
FakeAppServer::FakeAppServer() : m_serial(++serials), m_thread(currentThreadName()) {}

FakeAppServer::~FakeAppServer()
{
    if (currentThreadName() != m_thread)
        ++destroyedElsewhere;
}

void FakeAppServer::failOn(const QString& provider)
{
    if (provider == QLatin1String("fail"))
        throw automation::AppServerError(QStringLiteral("Таблица Pred не открыта"));
    if (provider == QLatin1String("crash"))
        throw std::runtime_error("standard failure");
}

QStringList FakeAppServer::AS_GetProviderNames()
{
    return {QStringLiteral("DataSetProvider1"), QStringLiteral("DataSetProvider2")};
}

QCborMap FakeAppServer::AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                                      const QCborMap& params, const QCborValue& ownerData)
{
    failOn(provider);
    // recsOut repeats the requested count, though no records exist: a count of 5 answers 5.
    return {{QStringLiteral("recsOut"), count},
            {QStringLiteral("data"), QCborArray{provider, count, options, commandText}},
            {QStringLiteral("params"), params},
            {QStringLiteral("ownerData"), ownerData}};
}

QCborMap FakeAppServer::AS_GetParams(const QString& provider, const QCborValue& ownerData)
{
    failOn(provider);
    return {{QStringLiteral("params"), QCborMap{{QStringLiteral("provider"), provider}}},
            {QStringLiteral("ownerData"), ownerData}};
}

QCborMap FakeAppServer::AS_RowRequest(const QString& provider, const QCborValue& row, int requestType,
                                      const QCborValue& ownerData)
{
    failOn(provider);
    return {{QStringLiteral("data"), QCborArray{provider, row, requestType}}, {QStringLiteral("ownerData"), ownerData}};
}

QCborValue FakeAppServer::AS_DataRequest(const QString& provider, const QCborValue& data)
{
    failOn(provider);
    // Counted after failOn() and before any sleep, so failed calls are left out and a sleeping one
    // already shows.
    ++dataRequests;
    if (data == QCborValue(QStringLiteral("whoami")))
        return QCborMap{{QStringLiteral("instance"), m_serial}, {QStringLiteral("thread"), currentThreadName()}};
    // Tested before sleepMs, so a map holding both keys answers bytes without sleeping. {"bytes":
    // 3} answers "zzz".
    if (data.isMap() && data.toMap().contains(QStringLiteral("bytes")))
        return QByteArray(data.toMap().value(QStringLiteral("bytes")).toInteger(), 'z');
    // Blocks the serving thread, then falls through to the echo, so the caller gets its own map
    // back.
    if (data.isMap() && data.toMap().contains(QStringLiteral("sleepMs")))
        QThread::msleep(quint64(data.toMap().value(QStringLiteral("sleepMs")).toInteger()));
    return data;
}

QCborMap FakeAppServer::AS_ApplyUpdates(const QString& provider, const QCborValue& delta, int maxErrors,
                                        const QCborValue& ownerData)
{
    failOn(provider);
    return {{QStringLiteral("errorCount"), maxErrors},
            {QStringLiteral("data"), QCborArray{provider, delta}},
            {QStringLiteral("ownerData"), ownerData}};
}

QCborMap FakeAppServer::AS_Execute(const QString& provider, const QString& commandText, const QCborMap& params,
                                   const QCborValue& ownerData)
{
    failOn(provider);
    // Provider and command text travel inside ownerData, so the test can see that they arrived.
    return {{QStringLiteral("params"), params},
            {QStringLiteral("ownerData"), QCborArray{provider, commandText, ownerData}}};
}
