#pragma once

#include "platform/dataset/fieldmatcher.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace widgets {

// Reads one JSON object of a dialog's options strictly: an unknown key or a value of the wrong
// kind throws widgets::Error naming the section and the key, so a mistyped form fails at once.
class JsonOptions
{
public:
    JsonOptions(const QJsonObject& object, QString section, const QStringList& known);

    QString text(const QString& key, const QString& fallback) const;
    bool flag(const QString& key, bool fallback) const;
    int count(const QString& key, int low, int high, int fallback) const;
    double number(const QString& key, double low, double high, double fallback) const;
    QStringList texts(const QString& key) const;
    // A key that must be there: a non-empty text, a list, an object; a list's element that must
    // be an object.
    QString required(const QString& key) const;
    QJsonArray list(const QString& key) const;
    QJsonObject section(const QString& key) const;
    QJsonObject element(const QString& key, const QJsonValue& value) const;
    // One of the named choices, by its JSON word.
    template <typename T>
    T choice(const QString& key, const std::vector<std::pair<QString, T>>& choices, T fallback) const
    {
        const QString word = text(key, {});
        if (word.isEmpty())
            return fallback;
        for (const auto& [name, value] : choices) {
            if (name == word)
                return value;
        }
        refuse(key, QStringLiteral("неизвестное значение \"%1\"").arg(word));
        return fallback;
    }
    const QJsonObject& object() const { return m_object; }
    [[noreturn]] void refuse(const QString& key, const QString& what) const;

private:
    QJsonObject m_object;
    QString m_section;
};

// "exact", "fromStart" or "anywhere".
dataset::MatchType readMatch(const JsonOptions& options, const QString& key, dataset::MatchType fallback);

// The object a file holds; throws widgets::Error naming the file when it cannot be read.
QJsonObject readJsonObject(const QString& path);

} // namespace widgets
