#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <memory>

class QIODevice;

namespace automation {

// Every message on the socket is a 4-byte big-endian length, then that many bytes of one CBOR item.
inline constexpr qint64 MaxMessageSize = 64 * 1024 * 1024;

QByteArray frame(const QByteArray& message);

// The bytes of partly received messages that all connections together may hold. Messages up to
// SmallMessage are not counted: every connection may always hold one of those, so a crowd of
// large senders never stops a small call.
class HeldBytes
{
public:
    static constexpr qint64 SmallMessage = 64 * 1024;

    explicit HeldBytes(qint64 limit) : m_limit(limit) {}
    bool tryHold(qint64 bytes);
    void release(qint64 bytes) { m_held -= bytes; }
    qint64 held() const { return m_held; }

private:
    const qint64 m_limit;
    std::atomic<qint64> m_held{0};
};

// Collects one framed message at a time from a device, reading no further than the message
// needs, so a client's burst stays in the socket (and the kernel) until it is asked for.
class FrameReader
{
public:
    enum class Status
    {
        NeedMore,
        Ready,
        TooLarge,
        OverBudget
    };

    // Without a budget the reader holds whatever a message up to the cap needs.
    explicit FrameReader(std::shared_ptr<HeldBytes> budget = nullptr);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    Status read(QIODevice& device);
    // The completed message; the reader then waits for the next one.
    QByteArray take();

    // Whether a message has begun and is not complete yet.
    bool inMessage() const { return m_headerSize > 0 || m_expected >= 0; }
    // Bytes taken from the device so far: a change means the sender made progress.
    qint64 received() const { return m_received; }

private:
    void releaseHeld();

    std::shared_ptr<HeldBytes> m_budget;
    char m_header[4] = {};
    int m_headerSize = 0;
    qint64 m_expected = -1;
    qint64 m_held = 0;
    qint64 m_received = 0;
    QByteArray m_body;
};

} // namespace automation
