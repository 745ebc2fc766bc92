/*
 * Puts messages into length-prefixed frames and collects them again from a device, piece by piece.
 * FrameReader keeps a partial header or body between calls, so read() can be repeated as bytes
 * arrive until it reports Ready; take() then hands over the body and readies the reader for the
 * next header. What a body takes beyond a small message is charged to a HeldBytes budget.
 */
#include "platform/automation/private/framing.h"

#include <QIODevice>
#include <QtEndian>

namespace automation {

QByteArray frame(const QByteArray& message)
{
    QByteArray framed(4, Qt::Uninitialized);
    qToBigEndian(quint32(message.size()), framed.data());
    framed.append(message);
    return framed;
}

bool HeldBytes::tryHold(qint64 bytes)
{
    // A failed exchange reloads held, so the limit is checked again against the total another
    // thread has just changed.
    qint64 held = m_held.load();
    do {
        if (held + bytes > m_limit)
            return false;
    } while (!m_held.compare_exchange_weak(held, held + bytes));
    return true;
}

FrameReader::FrameReader(std::shared_ptr<HeldBytes> budget) : m_budget(std::move(budget)) {}

FrameReader::~FrameReader()
{
    releaseHeld();
}

void FrameReader::releaseHeld()
{
    if (m_budget)
        m_budget->release(m_held);
    m_held = 0;
}

FrameReader::Status FrameReader::read(QIODevice& device)
{
    if (m_expected < 0) {
        if (device.bytesAvailable() == 0)
            return Status::NeedMore;
        const qint64 got = device.read(m_header + m_headerSize, 4 - m_headerSize);
        if (got > 0) {
            m_headerSize += int(got);
            m_received += got;
        }
        if (m_headerSize < 4)
            return Status::NeedMore;
        m_expected = qFromBigEndian<quint32>(m_header);
        m_headerSize = 0;
        if (m_expected > MaxMessageSize)
            return Status::TooLarge;
        m_body.clear();
    }
    // Grow with what actually arrives: a claimed length alone never reserves memory.
    while (m_body.size() < m_expected && device.bytesAvailable() > 0) {
        // Ask only for what is there: a read allocates as much as it is asked for.
        const qint64 wanted = qMin(m_expected - m_body.size(), device.bytesAvailable());
        // Only the growth is charged: with the body about to reach 10 bytes past SmallMessage and
        // 4 already held, 6 more are asked for.
        const qint64 beyondSmall = qMax<qint64>(0, m_body.size() + wanted - HeldBytes::SmallMessage) - m_held;
        if (m_budget && beyondSmall > 0) {
            // Charging comes before reading, so a refused chunk stays in the device.
            if (!m_budget->tryHold(beyondSmall))
                return Status::OverBudget;
            m_held += beyondSmall;
        }
        const QByteArray chunk = device.read(wanted);
        if (chunk.isEmpty())
            break;
        m_received += chunk.size();
        m_body.append(chunk);
    }
    // A length of zero skips the loop and is Ready with an empty body.
    return m_body.size() == m_expected ? Status::Ready : Status::NeedMore;
}

QByteArray FrameReader::take()
{
    m_expected = -1;
    releaseHeld();
    return std::exchange(m_body, QByteArray());
}

} // namespace automation
