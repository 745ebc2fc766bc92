// Bytes as a client might send them, arriving in pieces: the server's frame reader collects the
// messages, the dispatcher answers each, and the client's decoder reads the answers and the
// raw messages alike. Nothing may crash, read out of bounds or answer in a form the client
// cannot read.
#include "platform/automation/appserver.h"
#include "platform/automation/private/dispatcher.h"
#include "platform/automation/private/framing.h"
#include "platform/automation/private/messagedecoder.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

// Answers every call from its arguments, as a data module would, without a database.
class EchoServer : public automation::AppServer
{
public:
    QStringList AS_GetProviderNames() override { return {QStringLiteral("P")}; }
    QCborMap AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                           const QCborMap& params, const QCborValue& ownerData) override
    {
        if (provider.isEmpty())
            throw automation::AppServerError(QStringLiteral("Поставщик данных не найден"));
        return {{QStringLiteral("recsOut"), count},
                {QStringLiteral("data"), QCborArray{options, commandText}},
                {QStringLiteral("params"), params},
                {QStringLiteral("ownerData"), ownerData}};
    }
    QCborMap AS_GetParams(const QString&, const QCborValue& ownerData) override
    {
        return {{QStringLiteral("params"), QCborMap()}, {QStringLiteral("ownerData"), ownerData}};
    }
    QCborMap AS_RowRequest(const QString&, const QCborValue& row, int, const QCborValue& ownerData) override
    {
        return {{QStringLiteral("data"), row}, {QStringLiteral("ownerData"), ownerData}};
    }
    QCborValue AS_DataRequest(const QString&, const QCborValue& data) override { return data; }
    QCborMap AS_ApplyUpdates(const QString&, const QCborValue&, int, const QCborValue&) override
    {
        throw automation::AppServerError(QStringLiteral("Изменение запрещено"));
    }
    QCborMap AS_Execute(const QString&, const QString&, const QCborMap& params, const QCborValue& ownerData) override
    {
        return {{QStringLiteral("params"), params}, {QStringLiteral("ownerData"), ownerData}};
    }
};

void checkAnswer(const QByteArray& bytes)
{
    const automation::DecodedMessage read = automation::decodeMessage(bytes, automation::AnswerBounds);
    // Every answer the server writes must be one its clients can read, with an id or null.
    if (!read.error.isEmpty() || !read.value.isMap() || !read.value.toMap().contains(QStringLiteral("id")))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static EchoServer server;
    // The first byte says how the rest arrives: in pieces of 1 to 256 bytes.
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    automation::FrameReader reader(std::make_shared<automation::HeldBytes>(1 << 20));
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        QBuffer device;
        device.setData(bytes.mid(at, piece));
        device.open(QIODevice::ReadOnly);
        for (;;) {
            const auto status = reader.read(device);
            if (status == automation::FrameReader::Status::TooLarge ||
                status == automation::FrameReader::Status::OverBudget)
                return 0; // the connection would be closed here
            if (status == automation::FrameReader::Status::NeedMore)
                break;
            const QByteArray message = reader.take();
            checkAnswer(automation::answerRequest(server, message));
            checkAnswer(QCborValue(automation::refuseRequest(message, QStringLiteral("отказ"))).toCbor());
            automation::decodeMessage(message, automation::AnswerBounds);
        }
    }
    // The whole input as one message, unframed: what a client makes of a damaged answer.
    automation::decodeMessage(bytes, automation::AnswerBounds);
    return 0;
}
