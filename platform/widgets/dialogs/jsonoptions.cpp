/*
 * Gives checked access to the keys of one JSON object and loads such an object from a file. The
 * constructor turns away unknown keys, then each reader checks the kind of the value it is asked
 * for. A failed check ends in refuse, which throws, so the code after a check can rely on it. The
 * optional readers treat a missing key and a JSON null alike.
 */
#include "platform/widgets/dialogs/jsonoptions.h"
#include "platform/widgets/error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace widgets {

// The section name is stored before the loop runs, because refuse puts it into the message.
JsonOptions::JsonOptions(const QJsonObject& object, QString section, const QStringList& known)
    : m_object(object), m_section(std::move(section))
{
    for (const QString& key : object.keys()) {
        if (!known.contains(key))
            refuse(key, QStringLiteral("неизвестный ключ"));
    }
}

// Section "Фильтр" and key "wildcard" give a message that begins with: Фильтр, "wildcard". The
// three texts are filled in by one arg call, so a percent sign inside a key is not taken for a
// placeholder.
void JsonOptions::refuse(const QString& key, const QString& what) const
{
    throw widgets::Error(QStringLiteral("%1, \"%2\": %3").arg(m_section, key, what));
}

QString JsonOptions::text(const QString& key, const QString& fallback) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        refuse(key, QStringLiteral("должно быть строкой"));
    return value.toString();
}

bool JsonOptions::flag(const QString& key, bool fallback) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        refuse(key, QStringLiteral("должно быть true или false"));
    return value.toBool();
}

double JsonOptions::number(const QString& key, double low, double high, double fallback) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // The limits are inclusive. They apply to a value that is present; the fallback is returned
    // above without a range check.
    if (!value.isDouble() || value.toDouble() < low || value.toDouble() > high)
        refuse(key, QStringLiteral("должно быть числом от %1 до %2").arg(low).arg(high));
    return value.toDouble();
}

int JsonOptions::count(const QString& key, int low, int high, int fallback) const
{
    // JSON has a single number type, so wholeness is tested here: 3.0 is accepted as 3, while 2.5
    // passes the range check and is then refused. The int limits keep the final cast within range.
    const double value = number(key, low, high, fallback);
    if (value != std::floor(value))
        refuse(key, QStringLiteral("должно быть целым числом от %1 до %2").arg(low).arg(high));
    return int(value);
}

QStringList JsonOptions::texts(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        refuse(key, QStringLiteral("должно быть списком строк"));
    QStringList result;
    // One element that is not a string refuses the whole list; empty strings are kept.
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            refuse(key, QStringLiteral("должно быть списком строк"));
        result << item.toString();
    }
    return result;
}

QString JsonOptions::required(const QString& key) const
{
    // A missing key, a null and "" all arrive here as an empty text and get the same refusal. A
    // value of another kind is already refused by text.
    const QString value = text(key, {});
    if (value.isEmpty())
        refuse(key, QStringLiteral("не задано"));
    return value;
}

QJsonArray JsonOptions::list(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    // A missing key gives an undefined value, which is no array, so it is refused too. An empty
    // array passes.
    if (!value.isArray())
        refuse(key, QStringLiteral("должно быть списком"));
    return value.toArray();
}

QJsonObject JsonOptions::section(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isObject())
        refuse(key, QStringLiteral("должно быть объектом"));
    return value.toObject();
}

// The value comes from the caller, usually while it walks a list; the key serves only to name that
// list in the message.
QJsonObject JsonOptions::element(const QString& key, const QJsonValue& value) const
{
    if (!value.isObject())
        refuse(key, QStringLiteral("элементы должны быть объектами"));
    return value.toObject();
}

dataset::MatchType readMatch(const JsonOptions& options, const QString& key, dataset::MatchType fallback)
{
    using dataset::MatchType;
    // The words are compared exactly, including case. A missing or empty word gives the fallback,
    // and an unlisted one is refused by choice.
    return options.choice<MatchType>(key,
                                     {{QStringLiteral("exact"), MatchType::Exact},
                                      {QStringLiteral("fromStart"), MatchType::FromStart},
                                      {QStringLiteral("anywhere"), MatchType::Anywhere}},
                                     fallback);
}

QJsonObject readJsonObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw widgets::Error(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Well-formed JSON with an array at the top is refused as well, since callers are promised an
    // object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw widgets::Error(QStringLiteral("%1: неверный JSON (%2)").arg(path, error.errorString()));
    return document.object();
}

} // namespace widgets
