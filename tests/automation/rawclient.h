#pragma once

#include "platform/automation/private/framing.h"
#include "platform/automation/private/socketio.h"
#include "platform/automation/private/tlsfiles.h"

#include <QCborMap>
#include <QCborValue>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QLocalSocket>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

// A client in the test's own thread that speaks raw bytes and never blocks the loop, on the
// local socket or through TLS over TCP.
class RawClient
{
public:
    explicit RawClient(const QString& address)
    {
        auto local = std::make_unique<QLocalSocket>();
        local->connectToServer(address);
        m_socket = std::move(local);
    }
    // Shows this machine's certificate when given one; takes whatever certificate the server
    // shows, since these tests are about the server. A loopback address other than 127.0.0.1 as
    // from stands for another machine.
    RawClient(quint16 port, const QString& certificate, const QString& key, const QHostAddress& from = {})
    {
        auto tls = std::make_unique<QSslSocket>();
        QSslConfiguration configuration = tls->sslConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (!certificate.isEmpty()) {
            configuration.setLocalCertificateChain(automation::tlsfiles::readCertificates(certificate));
            configuration.setPrivateKey(automation::tlsfiles::readPrivateKey(key));
        }
        tls->setSslConfiguration(configuration);
        if (!from.isNull())
            tls->bind(from);
        tls->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        m_socket = std::move(tls);
    }
    // Plain TCP, as a client that knows nothing of TLS.
    explicit RawClient(quint16 port)
    {
        auto tcp = std::make_unique<QTcpSocket>();
        tcp->connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket = std::move(tcp);
    }
    bool connected()
    {
        return QTest::qWaitFor([this] {
            const auto* tls = qobject_cast<QSslSocket*>(m_socket.get());
            return automation::socketio::isConnected(*m_socket) && (!tls || tls->isEncrypted());
        });
    }
    void send(const QByteArray& bytes) { m_socket->write(bytes); }
    // The next answer, or an empty map when none comes. The loop runs all the while, so the
    // socket moves data as fast as the other side allows.
    QCborMap answer()
    {
        QDeadlineTimer deadline(10000);
        while (m_reader.read(*m_socket) != automation::FrameReader::Status::Ready) {
            if (deadline.hasExpired() || closed())
                return {};
            QEventLoop loop;
            QObject::connect(m_socket.get(), &QIODevice::readyRead, &loop, &QEventLoop::quit);
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return QCborValue::fromCbor(m_reader.take()).toMap();
    }
    bool closedByServer()
    {
        return QTest::qWaitFor([this] { return closed(); }, 10000);
    }
    bool closed() const
    {
        if (const auto* local = qobject_cast<QLocalSocket*>(m_socket.get()))
            return local->state() == QLocalSocket::UnconnectedState;
        return static_cast<QAbstractSocket*>(m_socket.get())->state() == QAbstractSocket::UnconnectedState;
    }
    QIODevice& socket() { return *m_socket; }
    // How much the client takes in before it stops reading; 0 for no bound.
    void setReadBufferSize(qint64 size)
    {
        if (auto* local = qobject_cast<QLocalSocket*>(m_socket.get()))
            local->setReadBufferSize(size);
        else
            static_cast<QAbstractSocket*>(m_socket.get())->setReadBufferSize(size);
    }

private:
    std::unique_ptr<QIODevice> m_socket;
    automation::FrameReader m_reader;
};
