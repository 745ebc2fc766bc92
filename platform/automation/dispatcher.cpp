/*
 * Turns one received message into one encoded answer. The message is decoded within the request
 * bounds, checked against a table of calls and their argument kinds, and then passed to the
 * matching method of the client's AppServer instance. The invokers index and narrow arguments
 * without checks of their own, so validation has to come first. Failures at each of these stages
 * become an error answer under the request's id, or under null when no integer id could be read.
 */
#include "platform/automation/private/dispatcher.h"

#include "platform/automation/appserver.h"
#include "platform/automation/encodedmap.h"
#include "platform/automation/private/messagedecoder.h"
#include "platform/automation/protocol.h"

#include <functional>
#include <limits>
#include <vector>

namespace automation {

namespace {

enum class Kind
{
    Text,
    Integer,
    Map,
    Any
};

struct Argument
{
    const char* name;
    Kind kind;
};

struct Call
{
    // Only refers to the protocol's name, so that string must outlive the table.
    const QString& name;
    std::vector<Argument> arguments;
    std::function<QByteArray(AppServer&, const QCborArray&)> invoke; // the result, encoded
};

// Narrows without a check; matches() has already refused values outside the range of int.
int integer(const QCborValue& v)
{
    return int(v.toInteger());
}

QByteArray encoded(const QCborValue& result)
{
    return result.toCbor();
}

const std::vector<Call>& calls()
{
    using namespace protocol;
    // Built once, on first use, and only read afterwards, so the connections' threads can share
    // it. The order of the arguments in an entry is their order in the request's array, and the
    // indexes in its invoker must follow it.
    static const std::vector<Call> table{
        {GetProviderNames,
         {},
         [](AppServer& s, const QCborArray&) { return encoded(QCborArray::fromStringList(s.AS_GetProviderNames())); }},
        {GetRecords,
         {{"provider", Kind::Text},
          {"count", Kind::Integer},
          {"options", Kind::Integer},
          {"commandText", Kind::Text},
          {"params", Kind::Map},
          {"ownerData", Kind::Any}},
         [](AppServer& s, const QCborArray& a) {
             // This method returns CBOR already, so its result skips encoded(), which would need a
             // decoded value.
             return s.AS_GetRecordsEncoded(a[0].toString(), integer(a[1]), integer(a[2]), a[3].toString(), a[4].toMap(),
                                           a[5]);
         }},
        {GetParams,
         {{"provider", Kind::Text}, {"ownerData", Kind::Any}},
         [](AppServer& s, const QCborArray& a) { return encoded(s.AS_GetParams(a[0].toString(), a[1])); }},
        {RowRequest,
         {{"provider", Kind::Text}, {"row", Kind::Any}, {"requestType", Kind::Integer}, {"ownerData", Kind::Any}},
         [](AppServer& s, const QCborArray& a) {
             return encoded(s.AS_RowRequest(a[0].toString(), a[1], integer(a[2]), a[3]));
         }},
        {DataRequest,
         {{"provider", Kind::Text}, {"data", Kind::Any}},
         [](AppServer& s, const QCborArray& a) { return encoded(s.AS_DataRequest(a[0].toString(), a[1])); }},
        {ApplyUpdates,
         {{"provider", Kind::Text}, {"delta", Kind::Any}, {"maxErrors", Kind::Integer}, {"ownerData", Kind::Any}},
         [](AppServer& s, const QCborArray& a) {
             return encoded(s.AS_ApplyUpdates(a[0].toString(), a[1], integer(a[2]), a[3]));
         }},
        {Execute,
         {{"provider", Kind::Text}, {"commandText", Kind::Text}, {"params", Kind::Map}, {"ownerData", Kind::Any}},
         [](AppServer& s, const QCborArray& a) {
             return encoded(s.AS_Execute(a[0].toString(), a[1].toString(), a[2].toMap(), a[3]));
         }},
    };
    return table;
}

bool matches(const QCborValue& value, Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return value.isString();
    case Kind::Integer:
        // The kind is tested first because toInteger() would also convert a double such as 2.5.
        // The range test stops 2147483648 from turning into another number when it is cast to int.
        return value.isInteger() && value.toInteger() >= std::numeric_limits<int>::min() &&
               value.toInteger() <= std::numeric_limits<int>::max();
    case Kind::Map:
        return value.isMap();
    case Kind::Any:
        // The argument still needs its slot: a client without ownerData has to send some value
        // there, or the count in validate() does not fit.
        return true;
    }
    return false;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("строкой");
    case Kind::Integer:
        return QStringLiteral("целым числом");
    case Kind::Map:
        return QStringLiteral("картой");
    case Kind::Any:
        // Any matches every value, so no error text ever asks for its wording.
        break;
    }
    return {};
}

// The request's id, for the answer; null for anything but an integer.
QCborValue requestId(const QCborValue& request)
{
    const QCborValue id = request.isMap() ? request.toMap().value(protocol::Id) : QCborValue();
    return id.isInteger() ? id : QCborValue(nullptr);
}

// Only an integer id is repeated; an answer to a request without one carries null.
QCborMap errorAnswer(const QCborValue& id, const QString& text)
{
    return QCborMap{{protocol::Id, id.isInteger() ? id : QCborValue(nullptr)}, {protocol::Error, text}};
}

// Returns the error text, or an empty string once the request fits its table entry. The caller
// passes call as null, which is how an unknown name is noticed; call can be set even when an error
// is returned.
QString validate(const QCborValue& request, const Call*& call)
{
    const QCborMap map = request.toMap();
    if (!request.isMap() || !map.value(protocol::Id).isInteger() || !map.value(protocol::Call).isString() ||
        !map.value(protocol::Args).isArray())
        return QStringLiteral("Запрос должен быть картой с целым id, строкой call и массивом args");
    const QString name = map.value(protocol::Call).toString();
    for (const Call& candidate : calls()) {
        if (candidate.name == name)
            call = &candidate;
    }
    if (!call)
        return QStringLiteral("Неизвестный вызов «%1»").arg(name);
    const QCborArray args = map.value(protocol::Args).toArray();
    // The count must be exact, as the loop below indexes the table entry by the request's
    // positions.
    if (args.size() != qsizetype(call->arguments.size()))
        return QStringLiteral("Вызов %1 ожидает аргументов: %2, получено: %3")
            .arg(name)
            .arg(call->arguments.size())
            .arg(args.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const Argument& argument = call->arguments[size_t(i)];
        // Clients are told positions from 1: a text sent as count in GetRecords is reported as
        // argument 2.
        if (!matches(args[i], argument.kind))
            return QStringLiteral("Вызов %1: аргумент %2 (%3) должен быть %4")
                .arg(name)
                .arg(i + 1)
                .arg(QLatin1StringView(argument.name), kindText(argument.kind));
    }
    return {};
}

} // namespace

QByteArray answerRequest(AppServer& instance, const QByteArray& message)
{
    const DecodedMessage decoded = decodeMessage(message, RequestBounds);
    // Without a decoded request there is no id to repeat, so the answer carries null.
    if (!decoded.error.isEmpty())
        return encoded(errorAnswer(QCborValue(), decoded.error));
    const QCborValue& request = decoded.value;
    const QCborValue id = requestId(request);
    const Call* call = nullptr;
    const QString error = validate(request, call);
    if (!error.isEmpty())
        return encoded(errorAnswer(id, error));
    // What a call throws becomes an error answer under the same id, so the connection goes on to
    // its next message.
    try {
        const QByteArray result = call->invoke(instance, request.toMap().value(protocol::Args).toArray());
        // The result's bytes go into the answer as they are, which spares a large record set a
        // second decoding and encoding.
        return EncodedMap().add(protocol::Id, id).addEncoded(protocol::Result, result).bytes();
    } catch (const AppServerError& e) {
        return encoded(errorAnswer(id, e.text()));
    } catch (const std::exception& e) {
        return encoded(errorAnswer(id, QString::fromUtf8(e.what())));
    } catch (...) {
        return encoded(errorAnswer(id, QStringLiteral("Неизвестная ошибка при вызове %1").arg(call->name)));
    }
}

// Refuses without calling an instance, so it also serves clients that never got one. The message
// is decoded just for its id, letting the client match the refusal to its call.
QCborMap refuseRequest(const QByteArray& message, const QString& text)
{
    return errorAnswer(requestId(decodeMessage(message, RequestBounds).value), text);
}

} // namespace automation
