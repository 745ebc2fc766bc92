#include "automation/connection.h"

#include "automation/appserver.h"
#include "automation/dispatcher.h"

#include <QCborValue>
#include <QLocalSocket>
#include <QThread>

namespace automation {

namespace {

// What the socket may hold unread, and how far answers may run ahead of a client that does not
// read them; beyond that the connection stops taking requests until the client catches up.
constexpr qint64 ReadBuffer = 1024 * 1024;
constexpr qint64 WriteBacklog = 4 * 1024 * 1024;
// A refused client gets this long to read why before the connection closes.
constexpr int RefusalLingerMs = 1000;

QByteArray encoded(const QCborMap& answer)
{
    return frame(QCborValue(answer).toCbor());
}

} // namespace

Connection::Connection(qintptr socketDescriptor, AppServerFactory factory, int frameTimeoutMs,
                       std::shared_ptr<HeldBytes> budget)
    : m_descriptor(socketDescriptor), m_factory(std::move(factory)), m_reader(std::move(budget)),
      m_frameTimeoutMs(frameTimeoutMs)
{
}

Connection::~Connection()
{
    // Runs on the connection's thread when it ends, so the instance goes where it was made.
    m_instance.reset();
}

void Connection::start()
{
    m_socket = new QLocalSocket(this);
    m_socket->setReadBufferSize(ReadBuffer);
    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    m_silence->setInterval(m_frameTimeoutMs);
    connect(m_silence, &QTimer::timeout, this, [this] {
        // Half a message and then nothing: the memory it holds goes back, the client goes.
        m_socket->abort();
        finish();
    });
    connect(m_socket, &QLocalSocket::readyRead, this, &Connection::serve);
    connect(m_socket, &QLocalSocket::bytesWritten, this, &Connection::serve);
    connect(m_socket, &QLocalSocket::disconnected, this, &Connection::finish);
    if (!m_socket->setSocketDescriptor(m_descriptor)) {
        finish();
        return;
    }
    try {
        m_instance = m_factory();
        if (!m_instance)
            m_creationError = QStringLiteral("Объект сервера приложений не создан");
    } catch (const AppServerError& e) {
        m_creationError = e.text();
    } catch (const std::exception& e) {
        m_creationError = QString::fromUtf8(e.what());
    } catch (...) {
        m_creationError = QStringLiteral("Объект сервера приложений не создан");
    }
    if (m_instance)
        emit instanceCreated();
    serve();
}

void Connection::serve()
{
    if (m_refused) {
        // Closing on unread bytes would reset the connection and lose the answer with it.
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    while (!m_finished && m_socket->state() == QLocalSocket::ConnectedState) {
        if (m_socket->bytesToWrite() > WriteBacklog)
            return; // resumed by bytesWritten
        const qint64 receivedBefore = m_reader.received();
        const FrameReader::Status status = m_reader.read(*m_socket);
        if (status == FrameReader::Status::TooLarge) {
            m_socket->abort();
            finish();
            return;
        }
        if (status == FrameReader::Status::OverBudget) {
            refuse({}, QStringLiteral("Сервер приложений перегружен: сообщения всех клиентов вместе "
                                      "заняли отведённую им память; повторите вызов позже"));
            return;
        }
        if (status == FrameReader::Status::NeedMore) {
            watchSilence(receivedBefore);
            return;
        }
        m_silence->stop();
        const QByteArray message = m_reader.take();
        if (!m_instance) {
            // The client learns why it has no instance from the answer to its first call.
            refuse(message, m_creationError);
            return;
        }
        QByteArray answer = encoded(answerRequest(*m_instance, message));
        // The client would refuse a frame beyond the cap and lose the connection with it.
        if (answer.size() - 4 > MaxMessageSize)
            answer = encoded(refuseRequest(
                message, QStringLiteral("Ответ сервера приложений больше %1 МиБ")
                             .arg(MaxMessageSize / (1024 * 1024))));
        m_socket->write(answer);
    }
}

void Connection::refuse(const QByteArray& message, const QString& text)
{
    m_socket->write(encoded(refuseRequest(message, text)));
    m_socket->flush();
    // What the client still sends is read and dropped for a moment, so it reads the answer.
    m_refused = true;
    m_silence->stop();
    m_reader.take(); // a partly received message gives its memory back at once
    QTimer::singleShot(RefusalLingerMs, m_socket, &QLocalSocket::disconnectFromServer);
    serve();
}

void Connection::watchSilence(qint64 receivedBefore)
{
    if (!m_reader.inMessage())
        m_silence->stop();
    else if (m_reader.received() != receivedBefore || !m_silence->isActive())
        m_silence->start();
}

void Connection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_instance.reset();
    thread()->quit();
}

} // namespace automation
