#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace automation {

// Every message on the socket is a 4-byte big-endian length, then that many bytes of one CBOR item.
inline constexpr qint64 MaxMessageSize = 64 * 1024 * 1024;

QByteArray frame(const QByteArray& message);

// Collects one framed message at a time from a device, reading no further than the message
// needs, so a client's burst stays in the socket (and the kernel) until it is asked for.
class FrameReader
{
public:
    enum class Status { NeedMore, Ready, TooLarge };

    Status read(QIODevice& device);
    // The completed message; the reader then waits for the next one.
    QByteArray take();

private:
    char m_header[4] = {};
    int m_headerSize = 0;
    qint64 m_expected = -1;
    QByteArray m_body;
};

} // namespace automation
