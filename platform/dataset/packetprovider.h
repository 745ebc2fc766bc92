#pragma once

#include "platform/dataset/provider.h"

namespace dataset {

// Rows made in memory for a working copy to show: read only, every change refused.
class PacketProvider : public Provider
{
public:
    void setPacket(DataPacket packet) { m_packet = std::move(packet); }
    DataPacket getRecords(int count, const QVariantMap& params = {}) override;
    ApplyResult applyUpdates(const ChangeLog& log, int maxErrors = 0) override;

private:
    DataPacket m_packet;
};

} // namespace dataset
