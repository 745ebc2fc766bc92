/*
 * Forwards the application server's calls over a connected stream and turns the answers into
 * return values. Each AS_ method hands its arguments to call, which sends one framed CBOR request
 * under a fresh id and blocks in awaitAnswer until the matching answer comes, the connection is
 * lost or the time is up. Failed calls throw AppServerError, while a failure to connect throws
 * Error. Socket, reader and id counter are shared without a lock, so calls must be made one at a
 * time.
 */
#include "platform/automation/remoteappserver.h"

#include "platform/automation/error.h"
#include "platform/automation/private/messagedecoder.h"
#include "platform/automation/private/peercredentials.h"
#include "platform/automation/private/socketio.h"
#include "platform/automation/protocol.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace automation {

RemoteAppServer::RemoteAppServer(std::unique_ptr<QIODevice> socket, int callTimeoutMs)
    : m_socket(std::move(socket)), m_callTimeoutMs(callTimeoutMs)
{
}

RemoteAppServer::~RemoteAppServer()
{
    // Closing the connection releases the server's instance.
    socketio::abort(*m_socket);
}

// Fails in two ways: nobody answering gives a null pointer, with the reason in failure if the
// caller passed one, while a process of another user throws. The owner is checked before anything
// is written to the socket.
std::unique_ptr<QLocalSocket> RemoteAppServer::openSocket(const QString& address, int timeoutMs, QString* failure)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(address);
    if (!socket->waitForConnected(timeoutMs)) {
        if (failure)
            *failure = socket->errorString();
        return nullptr;
    }
    // A process of another user at our address would read what we send and answer in our name.
    if (!peerIsCurrentUser(socket->socketDescriptor())) {
        socket->abort();
        throw Error(QStringLiteral("По адресу %1 отвечает процесс другого пользователя; "
                                   "подключение к нему не выполнено")
                        .arg(address));
    }
    return socket;
}

// The first timeout bounds connecting only; the second is kept and applies to each call anew.
std::unique_ptr<RemoteAppServer> RemoteAppServer::connectTo(const QString& address, int connectTimeoutMs,
                                                            int callTimeoutMs)
{
    QString failure;
    auto socket = openSocket(address, connectTimeoutMs, &failure);
    if (!socket)
        throw Error(QStringLiteral("Нет связи с сервером приложений %1: %2").arg(address, failure));
    return std::make_unique<RemoteAppServer>(std::move(socket), callTimeoutMs);
}

bool RemoteAppServer::isConnected() const
{
    return socketio::isConnected(*m_socket);
}

QCborValue RemoteAppServer::call(const QString& name, const QCborArray& args)
{
    if (!isConnected())
        throw AppServerError(QStringLiteral("Нет связи с сервером приложений (вызов %1)").arg(name));
    // The id is used up even when the call fails, so a late answer can be recognised: if call 7
    // times out, call 8 may first read answer 7 and skips it.
    const qint64 id = m_nextId++;
    const QCborMap request{{protocol::Id, id}, {protocol::Call, name}, {protocol::Args, args}};
    m_socket->write(frame(QCborValue(request).toCbor()));
    socketio::flush(*m_socket);
    const QCborMap answer = awaitAnswer(name, id);
    if (answer.contains(protocol::Error))
        throw AppServerError(answer.value(protocol::Error).toString());
    // The result key is present here, since awaitAnswer lets no answer through that has neither a
    // result nor an error.
    return answer.value(protocol::Result);
}

QCborMap RemoteAppServer::awaitAnswer(const QString& name, qint64 id)
{
    // One deadline covers the whole wait; partial data and skipped late answers do not extend it.
    const QDeadlineTimer deadline(m_callTimeoutMs);
    for (;;) {
        // Reading comes before waiting, because the answer may already lie in the socket's buffer,
        // where waitForReadyRead would not announce it again.
        const FrameReader::Status status = m_reader.read(*m_socket);
        if (status == FrameReader::Status::TooLarge) {
            // The rest of the oversized message would stand where the next header is expected, so
            // the connection cannot be used further.
            socketio::abort(*m_socket);
            throw AppServerError(QStringLiteral("Ответ сервера приложений на вызов %1 слишком велик").arg(name));
        }
        if (status == FrameReader::Status::Ready) {
            const DecodedMessage decoded = decodeMessage(m_reader.take(), AnswerBounds);
            if (!decoded.error.isEmpty())
                throw AppServerError(QStringLiteral("Неверный ответ сервера приложений на вызов %1").arg(name));
            // An item that is not a map becomes an empty one here and fails the check for a result
            // or an error below.
            const QCborMap answer = decoded.value.toMap();
            const QCborValue answerId = answer.value(protocol::Id);
            // An answer to an earlier call that timed out is late, not ours; a refusal without
            // an id answers the request the server could not read, which is this one.
            if (answerId.isInteger() && answerId.toInteger() != id)
                continue;
            if (!answer.contains(protocol::Result) && !answer.contains(protocol::Error))
                throw AppServerError(QStringLiteral("Неверный ответ сервера приложений на вызов %1").arg(name));
            return answer;
        }
        // Reached only when no complete message could be read, so an answer that arrived just
        // before the disconnect is still delivered.
        if (!socketio::isConnected(*m_socket))
            throw AppServerError(QStringLiteral("Связь с сервером приложений потеряна (вызов %1)").arg(name));
        // The remaining time is 0 once the deadline has passed, which makes the wait return at
        // once; a timeout of -1 waits without limit.
        if (!m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
            // A failed wait is not yet a lost answer: bytes that came before the disconnect are
            // read in another round first.
            if (!socketio::isConnected(*m_socket) && m_socket->bytesAvailable() == 0)
                throw AppServerError(QStringLiteral("Связь с сервером приложений потеряна (вызов %1)").arg(name));
            // A wait that ended early without a disconnect goes round again. The message gives
            // seconds, so 1500 ms reads as 1.5.
            if (deadline.hasExpired())
                throw AppServerError(QStringLiteral("Сервер приложений не ответил на вызов %1 за %2 с")
                                         .arg(name)
                                         .arg(m_callTimeoutMs / 1000.0));
        }
    }
}

QStringList RemoteAppServer::AS_GetProviderNames()
{
    QStringList names;
    // A result that is not an array gives an empty list, and an entry that is not a string an
    // empty name.
    for (const QCborValue& name : call(protocol::GetProviderNames, {}).toArray())
        names.append(name.toString());
    return names;
}

QCborMap RemoteAppServer::AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                                        const QCborMap& params, const QCborValue& ownerData)
{
    // Arguments travel as an array without names, so their order is part of the protocol. A result
    // that is not a map comes back as an empty map.
    return call(protocol::GetRecords, {provider, count, options, commandText, params, ownerData}).toMap();
}

QCborMap RemoteAppServer::AS_GetParams(const QString& provider, const QCborValue& ownerData)
{
    return call(protocol::GetParams, {provider, ownerData}).toMap();
}

QCborMap RemoteAppServer::AS_RowRequest(const QString& provider, const QCborValue& row, int requestType,
                                        const QCborValue& ownerData)
{
    return call(protocol::RowRequest, {provider, row, requestType, ownerData}).toMap();
}

QCborValue RemoteAppServer::AS_DataRequest(const QString& provider, const QCborValue& data)
{
    // Returned as it came, since this result may be of any CBOR type.
    return call(protocol::DataRequest, {provider, data});
}

QCborMap RemoteAppServer::AS_ApplyUpdates(const QString& provider, const QCborValue& delta, int maxErrors,
                                          const QCborValue& ownerData)
{
    // A timeout does not withdraw the request, so the caller cannot conclude from it that the
    // updates were not applied.
    return call(protocol::ApplyUpdates, {provider, delta, maxErrors, ownerData}).toMap();
}

QCborMap RemoteAppServer::AS_Execute(const QString& provider, const QString& commandText, const QCborMap& params,
                                     const QCborValue& ownerData)
{
    // Empty params and an undefined ownerData are sent too, so every argument keeps its position.
    return call(protocol::Execute, {provider, commandText, params, ownerData}).toMap();
}

} // namespace automation
