/*
 * Turns the JSON form of the filter dialog's setup into a FilterOptions, starting from a
 * default-built one so that a key left out keeps its default. A single JsonOptions reader does the
 * checking and throws on the first bad key, so the caller gets either a complete object or an
 * exception.
 */
#include "platform/widgets/dialogs/filteroptions.h"

#include "platform/widgets/dialogs/jsonoptions.h"

namespace widgets {

FilterOptions FilterOptions::fromJson(const QJsonObject& object)
{
    const JsonOptions json(object, QStringLiteral("Фильтр"),
                           {QStringLiteral("caption"), QStringLiteral("field"), QStringLiteral("fields"),
                            QStringLiteral("match"), QStringLiteral("caseSensitive"), QStringLiteral("orWord"),
                            QStringLiteral("andWord"), QStringLiteral("nullWord"), QStringLiteral("wildcard"),
                            QStringLiteral("tolerance")});
    FilterOptions options;
    options.caption = json.text(QStringLiteral("caption"), options.caption);
    options.field = json.text(QStringLiteral("field"), {});
    options.fields = json.texts(QStringLiteral("fields"));
    options.match = readMatch(json, QStringLiteral("match"), options.match);
    options.caseSensitive = json.flag(QStringLiteral("caseSensitive"), options.caseSensitive);
    dataset::MatchSyntax& syntax = options.syntax;
    // Trimming comes before the checks, so " or " is taken as "or", while "" and "a b" are
    // refused. The default words pass through the same checks.
    const auto word = [&json](const QString& key, const QString& fallback) {
        const QString value = json.text(key, fallback).trimmed();
        if (value.isEmpty() || value.contains(QLatin1Char(' ')))
            json.refuse(key, QStringLiteral("должно быть одним словом"));
        return value;
    };
    syntax.orWord = word(QStringLiteral("orWord"), syntax.orWord);
    syntax.andWord = word(QStringLiteral("andWord"), syntax.andWord);
    syntax.nullWord = word(QStringLiteral("nullWord"), syntax.nullWord);
    // An explicit "" differs from a missing key: it stores a null QChar, whereas a missing key
    // keeps the default character.
    const QString wildcard = json.text(QStringLiteral("wildcard"), QString(syntax.wildcard));
    if (wildcard.size() > 1)
        json.refuse(QStringLiteral("wildcard"), QStringLiteral("должно быть одним символом или пустым"));
    syntax.wildcard = wildcard.isEmpty() ? QChar() : wildcard.front();
    // Both bounds are inclusive, so 0 is accepted and a negative tolerance is refused.
    syntax.tolerance = json.number(QStringLiteral("tolerance"), 0, 1e9, syntax.tolerance);
    return options;
}

} // namespace widgets
