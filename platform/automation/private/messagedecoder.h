#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>

namespace automation {

// What one message may expand to once decoded. A CBOR item of a few bytes can stand for a
// container that costs a hundred bytes of memory, so bytes alone do not bound a message.
struct MessageBounds
{
    qsizetype maxItems;
    int maxDepth;
};

// A request never needs more than this: the calls take a few arguments and small packets.
inline constexpr MessageBounds RequestBounds{1 << 18, 64};
// An answer may carry whole tables.
inline constexpr MessageBounds AnswerBounds{1 << 22, 64};

struct DecodedMessage
{
    QCborValue value; // undefined unless error is empty
    QString error;
};

// Decodes a message that must hold exactly one CBOR item within the bounds. The item is checked
// by a streaming pass before any value is built, so a damaged or oversized message never leaves
// a half-built value behind and never costs more than its bounds allow.
DecodedMessage decodeMessage(const QByteArray& message, const MessageBounds& bounds);

} // namespace automation
