#pragma once

#include "platform/dataset/fieldmatcher.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace widgets {

// How a caller sets up the search dialog (see docs/dialogs.md for the JSON form).
struct SearchOptions
{
    enum class Button
    {
        FindFirst,
        FindNext
    };
    QString caption = QStringLiteral("Поиск");
    QString field;      // chosen when the dialog first opens; empty: none
    QStringList fields; // offered, sorted by name; empty: every field of the copy
    dataset::MatchType match = dataset::MatchType::FromStart;
    bool caseSensitive = false;
    Button defaultButton = Button::FindNext; // the one Enter presses
    double tolerance = 0.0001;

    // Throws widgets::Error naming the key that is wrong.
    static SearchOptions fromJson(const QJsonObject& object);
};

// What the dialog remembers between openings; the caller keeps one per dialog.
struct SearchChoices
{
    bool opened = false; // false until the first opening takes the options' presets
    QString field;
    QString value;
    dataset::MatchType match = dataset::MatchType::FromStart;
    bool caseSensitive = false;
};

} // namespace widgets
