/*
 * Serves a packet held in memory as a read-only table.
 */
#include "platform/dataset/packetprovider.h"

using namespace Qt::Literals::StringLiterals;

namespace dataset {

DataPacket PacketProvider::getRecords(int count, const QVariantMap&)
{
    DataPacket packet;
    packet.fields = m_packet.fields;
    // A negative count asks for all rows, and one beyond the end is cut to what there is.
    const std::size_t rows = count < 0 ? m_packet.rows.size() : std::min(std::size_t(count), m_packet.rows.size());
    packet.rows.assign(m_packet.rows.begin(), m_packet.rows.begin() + std::ptrdiff_t(rows));
    return packet;
}

ApplyResult PacketProvider::applyUpdates(const ChangeLog& log, int)
{
    ApplyResult refused;
    refused.ok = log.isEmpty();
    if (!refused.ok) {
        // Blames the first change of the log, since a log with any change is refused as a whole.
        refused.refusedChange = 0;
        refused.reason = u"Эти данные только для просмотра"_s;
    }
    return refused;
}

} // namespace dataset
