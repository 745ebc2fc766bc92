#include "platform/automation/private/messagedecoder.h"

#include <QCborStreamReader>

namespace automation {

namespace {

QString syntaxError(QCborStreamReader& reader)
{
    return QStringLiteral("Неверное сообщение CBOR: %1").arg(reader.lastError().toString());
}

// Reads a string item to its end, chunk by chunk; false when it is damaged.
bool skipString(QCborStreamReader& reader)
{
    const bool text = reader.isString();
    for (;;) {
        const auto status = text ? reader.readString().status : reader.readByteArray().status;
        if (status == QCborStreamReader::EndOfString)
            return true;
        if (status == QCborStreamReader::Error)
            return false;
    }
}

// Walks the one item of the message without building it. Empty when it is well-formed and
// within the bounds, else the reason.
QString check(QCborStreamReader& reader, const MessageBounds& bounds)
{
    qsizetype items = 0;
    int depth = 0;
    do {
        if (reader.lastError() != QCborError::NoError)
            return syntaxError(reader);
        if (depth > 0 && !reader.hasNext()) {
            if (!reader.leaveContainer())
                return syntaxError(reader);
            --depth;
            continue;
        }
        if (!reader.isValid())
            return syntaxError(reader);
        // The protocol carries no tagged items, and the value decoder turns tags into dates,
        // addresses, patterns and identifiers that damaged input has no business reaching.
        if (reader.isTag())
            return QStringLiteral("Неверное сообщение CBOR: протокол не использует теги");
        if (++items > bounds.maxItems)
            return QStringLiteral("Неверное сообщение CBOR: больше %1 элементов").arg(bounds.maxItems);
        if (reader.isArray() || reader.isMap()) {
            if (++depth > bounds.maxDepth)
                return QStringLiteral("Неверное сообщение CBOR: вложенность глубже %1").arg(bounds.maxDepth);
            if (!reader.enterContainer())
                return syntaxError(reader);
        } else if (reader.isString() || reader.isByteArray()) {
            if (!skipString(reader))
                return syntaxError(reader);
        } else if (!reader.next()) {
            return syntaxError(reader);
        }
    } while (depth > 0);
    if (reader.lastError() != QCborError::NoError)
        return syntaxError(reader);
    return {};
}

} // namespace

DecodedMessage decodeMessage(const QByteArray& message, const MessageBounds& bounds)
{
    QCborStreamReader reader(message);
    if (QString error = check(reader, bounds); !error.isEmpty())
        return {QCborValue(), std::move(error)};
    if (reader.currentOffset() != message.size())
        return {QCborValue(), QStringLiteral("Неверное сообщение: после элемента CBOR остались лишние байты")};
    QCborParserError parsed;
    QCborValue value = QCborValue::fromCbor(message, &parsed);
    // The check above read the same bytes; a disagreement is still never looked into.
    if (parsed.error != QCborError::NoError)
        return {QCborValue(), QStringLiteral("Неверное сообщение CBOR: %1").arg(parsed.errorString())};
    return {std::move(value), {}};
}

} // namespace automation
