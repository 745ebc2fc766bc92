// Data packets as they might arrive damaged: decoding either refuses them with the engine's
// error or yields a packet that encodes and decodes again to the same rows.
#include "platform/dataset/packet.h"
#include "platform/engine/error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    dataset::DataPacket packet;
    try {
        packet = dataset::DataPacket::decode(bytes);
    } catch (const engine::Error&) {
        return 0;
    }
    try {
        const QByteArray again = packet.encode();
        const dataset::DataPacket back = dataset::DataPacket::decode(again);
        if (back.rows != packet.rows || back.fields.size() != packet.fields.size() || back.encode() != again)
            std::abort();
    } catch (const engine::Error&) {
        std::abort(); // a packet that was accepted must survive its own round trip
    }
    return 0;
}
