#pragma once

#include "platform/errors/usererror.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QStringList>

namespace automation {

// The application-server interface a data module answers, call for call as it travels on the
// wire (docs/protocol.md). A failing call throws engine-independent AppServerError.
class AppServerError : public UserError
{
public:
    using UserError::UserError;
    const QString& text() const noexcept { return message(); }
};

class AppServer
{
public:
    virtual ~AppServer() = default;

    // Who the instance serves, told by the endpoint once, right after making it: "этот
    // компьютер" for the local socket, else the network peer's address and certificate.
    virtual void setClientOrigin(const QString& origin) { static_cast<void>(origin); }

    virtual QStringList AS_GetProviderNames() = 0;
    // Result: {"recsOut": n, "data": packet, "params": map, "ownerData": value}.
    virtual QCborMap AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                                   const QCborMap& params, const QCborValue& ownerData) = 0;
    // The same result as CBOR, as the wire carries it: an instance that keeps its answers
    // encoded hands the bytes on instead of decoding them and encoding them again.
    virtual QByteArray AS_GetRecordsEncoded(const QString& provider, int count, int options, const QString& commandText,
                                            const QCborMap& params, const QCborValue& ownerData)
    {
        return QCborValue(AS_GetRecords(provider, count, options, commandText, params, ownerData)).toCbor();
    }
    // Result: {"params": map, "ownerData": value}.
    virtual QCborMap AS_GetParams(const QString& provider, const QCborValue& ownerData) = 0;
    // Result: {"data": value, "ownerData": value}.
    virtual QCborMap AS_RowRequest(const QString& provider, const QCborValue& row, int requestType,
                                   const QCborValue& ownerData) = 0;
    virtual QCborValue AS_DataRequest(const QString& provider, const QCborValue& data) = 0;
    // Result: {"errorCount": n, "data": value, "ownerData": value}.
    virtual QCborMap AS_ApplyUpdates(const QString& provider, const QCborValue& delta, int maxErrors,
                                     const QCborValue& ownerData) = 0;
    // Result: {"params": map, "ownerData": value}.
    virtual QCborMap AS_Execute(const QString& provider, const QString& commandText, const QCborMap& params,
                                const QCborValue& ownerData) = 0;
};

} // namespace automation
