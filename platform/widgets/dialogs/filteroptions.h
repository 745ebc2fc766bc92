#pragma once

#include "platform/dataset/fieldmatcher.h"
#include "platform/dataset/recordfilter.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace widgets {

// How a caller sets up the filter dialog (see docs/dialogs.md for the JSON form).
struct FilterOptions
{
    QString caption = QStringLiteral("Фильтр");
    QString field;      // chosen when the dialog first opens; empty: none
    QStringList fields; // offered, in this order; empty: every field of the copy in column order
    dataset::MatchType match = dataset::MatchType::FromStart; // of a new criterion
    bool caseSensitive = false;
    dataset::MatchSyntax syntax; // operator words, wildcard, tolerance

    // Throws widgets::Error naming the key that is wrong.
    static FilterOptions fromJson(const QJsonObject& object);
};

// What the dialog remembers between openings; the caller keeps one per dialog for as long as
// the program runs.
struct FilterChoices
{
    bool opened = false;                            // false until the first opening takes the options' presets
    bool applied = false;                           // the copy's filter is the one these criteria made
    std::vector<dataset::FilterCriterion> criteria; // only set ones
    QString field;
    dataset::MatchType match = dataset::MatchType::FromStart;
    bool caseSensitive = false;
    bool alphabetical = false;
    bool onlyWithCriteria = false;
};

} // namespace widgets
