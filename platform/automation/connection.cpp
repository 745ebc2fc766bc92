#include "platform/automation/private/connection.h"

#include "platform/automation/appserver.h"
#include "platform/automation/networksecurity.h"
#include "platform/automation/private/descriptors.h"
#include "platform/automation/private/dispatcher.h"
#include "platform/automation/private/socketio.h"

#include <QCborValue>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace automation {

namespace {

// What the socket may hold unread, and how far answers may run ahead of a client that does not
// read them; beyond that the connection stops taking requests until the client catches up.
constexpr qint64 ReadBuffer = 1024 * 1024;
constexpr qint64 WriteBacklog = 4 * 1024 * 1024;
// A refused client gets this long to read why before the connection closes.
constexpr int RefusalLingerMs = 1000;
// Every TLS connection opens with a handshake record; a framed message of the protocol never
// starts with this byte below 352 MiB, far beyond the cap.
constexpr char TlsHandshakeRecord = 0x16;

QByteArray encoded(const QCborMap& answer)
{
    return frame(QCborValue(answer).toCbor());
}

enum class FirstByte
{
    Waiting,
    Tls,
    Plain,
    Gone
};

// Looks at the first byte without taking it, so the TLS layer still reads the whole handshake.
FirstByte peekFirstByte(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    char first = 0;
    const ssize_t got = recv(int(descriptor), &first, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? FirstByte::Waiting : FirstByte::Gone;
    if (got == 0)
        return FirstByte::Gone;
    return first == TlsHandshakeRecord ? FirstByte::Tls : FirstByte::Plain;
#else
    Q_UNUSED(descriptor);
    return FirstByte::Tls;
#endif
}

} // namespace

Connection::Connection(qintptr socketDescriptor, ConnectionTerms terms, ClientPlaces::Place place)
    : m_descriptor(socketDescriptor), m_terms(std::move(terms)), m_place(std::move(place)), m_reader(m_terms.budget)
{
}

Connection::Connection(qintptr socketDescriptor, ConnectionTerms terms, std::shared_ptr<const NetworkSecurity> security,
                       int handshakeTimeoutMs)
    : m_descriptor(socketDescriptor), m_terms(std::move(terms)), m_security(std::move(security)),
      m_handshakeTimeoutMs(handshakeTimeoutMs), m_reader(m_terms.budget)
{
}

Connection::~Connection()
{
    // Runs on the connection's thread when it ends, so the instance goes where it was made.
    m_instance.reset();
}

void Connection::start()
{
    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    m_silence->setInterval(m_terms.frameTimeoutMs);
    connect(m_silence, &QTimer::timeout, this, [this] {
        // Half a message (or handshake) and then nothing: the memory it holds goes back, the
        // client goes.
        if (m_socket) {
            socketio::abort(*m_socket);
        } else {
            // Watched no more before it is closed: the system may hand its number to the next
            // connection at once.
            delete m_firstBytes;
            descriptors::close(m_descriptor);
        }
        finish();
    });
    if (m_security) {
        awaitFirstBytes();
        return;
    }
    if (!adopt(new QLocalSocket(this)))
        return;
    createInstance();
    serve();
}

template <typename Socket> bool Connection::adopt(Socket* socket)
{
    socket->setReadBufferSize(ReadBuffer);
    if (!socket->setSocketDescriptor(m_descriptor)) {
        finish();
        return false;
    }
    attach(socket);
    return true;
}

void Connection::awaitFirstBytes()
{
    // Nobody who never says a word, or never finishes the handshake, holds a thread for long.
    m_silence->start(m_handshakeTimeoutMs);
    m_firstBytes = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_firstBytes, &QSocketNotifier::activated, this, [this] {
        const FirstByte first = peekFirstByte(m_descriptor);
        if (first == FirstByte::Waiting)
            return;
        m_firstBytes->setEnabled(false);
        m_firstBytes->deleteLater();
        m_firstBytes = nullptr;
        if (first == FirstByte::Gone) {
            descriptors::close(m_descriptor);
            finish();
            return;
        }
        if (!adopt(new QSslSocket(this)))
            return;
        if (first == FirstByte::Plain)
            // Said in the protocol's own words, which a client without TLS can read.
            refuse({}, QStringLiteral("Сервер приложений принимает подключения по сети только через TLS"));
        else
            startEncryption();
    });
}

void Connection::startEncryption()
{
    auto* socket = static_cast<QSslSocket*>(m_socket);
    socket->setSslConfiguration(m_security->configuration());
    connect(socket, &QSslSocket::encrypted, this, &Connection::encrypted);
    // The machine's certificate is judged by its fingerprint once the handshake is done; no
    // authority signs it, and that alone must not end the handshake.
    connect(socket, &QSslSocket::sslErrors, socket, qOverload<>(&QSslSocket::ignoreSslErrors));
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        // A failed handshake (a client that does not trust us, or that is no TLS client) ends
        // the connection; so does any error before the instance is there.
        if (!m_ready) {
            socket->abort();
            finish();
        }
    });
    socket->startServerEncryption();
}

void Connection::encrypted()
{
    m_silence->stop();
    m_silence->setInterval(m_terms.frameTimeoutMs);
    const QString refusal = m_security->refusal(static_cast<QSslSocket*>(m_socket)->peerCertificate());
    if (!refusal.isEmpty()) {
        refuse({}, refusal);
        return;
    }
    m_place = m_terms.places->take(ClientPlaces::Kind::Network);
    if (!m_place) {
        refuse({}, m_terms.places->busyText());
        return;
    }
    emit admitted();
    createInstance();
    serve();
}

void Connection::attach(QIODevice* socket)
{
    m_socket = socket;
    connect(m_socket, &QIODevice::readyRead, this, &Connection::serve);
    socketio::whenWritten(*m_socket, this, [this] { serve(); });
    socketio::whenDisconnected(*m_socket, this, [this] { finish(); });
}

QString Connection::clientOrigin() const
{
    const auto* tls = qobject_cast<const QSslSocket*>(m_socket);
    if (!tls)
        return QStringLiteral("этот компьютер");
    return QStringLiteral("%1, сертификат SHA-256 %2")
        .arg(tls->peerAddress().toString(),
             QString::fromLatin1(tls->peerCertificate().digest(QCryptographicHash::Sha256).toHex(':')));
}

void Connection::createInstance()
{
    try {
        m_instance = m_terms.factory();
        if (!m_instance)
            m_creationError = QStringLiteral("Объект сервера приложений не создан");
    } catch (const AppServerError& e) {
        m_creationError = e.text();
    } catch (const std::exception& e) {
        m_creationError = QString::fromUtf8(e.what());
    } catch (...) {
        m_creationError = QStringLiteral("Объект сервера приложений не создан");
    }
    m_ready = true;
    if (m_instance) {
        m_instance->setClientOrigin(clientOrigin());
        emit instanceCreated();
    }
}

void Connection::serve()
{
    if (m_refused) {
        // Closing on unread bytes would reset the connection and lose the answer with it.
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    if (!m_ready)
        return; // the handshake is still under way
    while (!m_finished && socketio::isConnected(*m_socket)) {
        if (socketio::unsent(*m_socket) > WriteBacklog)
            return; // resumed once bytes are written
        const qint64 receivedBefore = m_reader.received();
        const FrameReader::Status status = m_reader.read(*m_socket);
        if (status == FrameReader::Status::TooLarge) {
            socketio::abort(*m_socket);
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
        QByteArray answer = frame(answerRequest(*m_instance, message));
        // The client would refuse a frame beyond the cap and lose the connection with it.
        if (answer.size() - 4 > MaxMessageSize)
            answer = encoded(refuseRequest(
                message, QStringLiteral("Ответ сервера приложений больше %1 МиБ").arg(MaxMessageSize / (1024 * 1024))));
        m_socket->write(answer);
    }
}

void Connection::refuse(const QByteArray& message, const QString& text)
{
    m_socket->write(encoded(refuseRequest(message, text)));
    socketio::flush(*m_socket);
    // What the client still sends is read and dropped for a moment, so it reads the answer.
    m_refused = true;
    m_silence->stop();
    m_reader.take(); // a partly received message gives its memory back at once
    QTimer::singleShot(RefusalLingerMs, m_socket, [socket = m_socket] { socketio::disconnect(*socket); });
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
