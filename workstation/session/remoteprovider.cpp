/*
 * Serves a dataset from a named provider on the application server, for reading only. getRecords
 * turns the parameters into CBOR, makes one AS_GetRecords call and decodes the answer's data entry
 * into a packet. applyUpdates never reaches the server and refuses every log.
 */
#include "workstation/session/private/remoteprovider.h"

#include "platform/automation/appserver.h"
#include "platform/automation/protocol.h"

#include <QCborMap>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

RemoteProvider::RemoteProvider(automation::AppServer& server, QString providerName, QString masterParameter)
    : m_server(server), m_name(std::move(providerName)), m_masterParameter(std::move(masterParameter))
{
}

dataset::DataPacket RemoteProvider::getRecords(int count, const QVariantMap& params)
{
    // Without its master value a detail list has no rows to show, so the server is asked for zero
    // records.
    if (!m_masterParameter.isEmpty() && !params.contains(m_masterParameter))
        count = 0;
    QCborMap cborParams;
    for (auto it = params.begin(); it != params.end(); ++it)
        cborParams.insert(it.key(), QCborValue::fromVariant(it.value()));
    const QCborMap answer = m_server.AS_GetRecords(m_name, count, 0, QString(), cborParams, QCborValue());
    return dataset::DataPacket::fromCbor(answer.value(automation::protocol::Data));
}

dataset::ApplyResult RemoteProvider::applyUpdates(const dataset::ChangeLog&, int)
{
    dataset::ApplyResult result;
    result.ok = false;
    result.refusedChange = 0;
    result.reason = u"Список \"%1\" доступен только для чтения"_s.arg(m_name);
    return result;
}

} // namespace orvanta::session
