#pragma once

#include "platform/automation/appserver.h"

#include <atomic>

// An instance that answers from its arguments, tells which instance and thread it is, and fails
// on request, so tests see what crossed the wire and where it was served.
class FakeAppServer : public automation::AppServer
{
public:
    // Calls of AS_DataRequest served by all instances, to watch a connection's pace.
    static std::atomic<int> dataRequests;

    // Instances destroyed on another thread than the one that created them.
    static std::atomic<int> destroyedElsewhere;

    FakeAppServer();
    ~FakeAppServer() override;

    QStringList AS_GetProviderNames() override;
    QCborMap AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                           const QCborMap& params, const QCborValue& ownerData) override;
    QCborMap AS_GetParams(const QString& provider, const QCborValue& ownerData) override;
    QCborMap AS_RowRequest(const QString& provider, const QCborValue& row, int requestType,
                           const QCborValue& ownerData) override;
    // "whoami" answers {"instance", "thread"}; {"bytes": n} answers n bytes; {"sleepMs": n}
    // sleeps first; anything else echoes.
    QCborValue AS_DataRequest(const QString& provider, const QCborValue& data) override;
    QCborMap AS_ApplyUpdates(const QString& provider, const QCborValue& delta, int maxErrors,
                             const QCborValue& ownerData) override;
    QCborMap AS_Execute(const QString& provider, const QString& commandText, const QCborMap& params,
                        const QCborValue& ownerData) override;

private:
    // Provider "fail" fails with the instance's own error type, "crash" with a standard one.
    static void failOn(const QString& provider);

    int m_serial;
    QString m_thread;
};

QString currentThreadName();
