#pragma once

#include "automation/framing.h"

#include <QCborMap>
#include <QCborValue>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>

// A client in the test's own thread that speaks raw bytes and never blocks the loop.
class RawClient
{
public:
    explicit RawClient(const QString& address)
    {
        m_socket.connectToServer(address);
    }
    bool connected() { return QTest::qWaitFor([this] { return m_socket.state() == QLocalSocket::ConnectedState; }); }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // The next answer, or an empty map when none comes. The loop runs all the while, so the
    // socket moves data as fast as the other side allows.
    QCborMap answer()
    {
        QDeadlineTimer deadline(10000);
        while (m_reader.read(m_socket) != automation::FrameReader::Status::Ready) {
            if (deadline.hasExpired() || m_socket.state() != QLocalSocket::ConnectedState)
                return {};
            QEventLoop loop;
            QObject::connect(&m_socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return QCborValue::fromCbor(m_reader.take()).toMap();
    }
    bool closedByServer()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QLocalSocket::UnconnectedState; }, 10000);
    }
    QLocalSocket& socket() { return m_socket; }

private:
    QLocalSocket m_socket;
    automation::FrameReader m_reader;
};

