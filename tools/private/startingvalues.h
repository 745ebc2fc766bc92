#pragma once

#include "platform/engine/database.h"

#include <QString>
#include <QStringList>

namespace tools {

// The values every new department starts with in one reference list (the value column of a
// two-column list, NameMarki of Marki, the manufacturers of Factory).
const QStringList& startingValues(const QString& table);

// A kind of measurement of the starting set.
struct Kind
{
    int code;  // N
    int group; // Namber: 1 is the group this workstation shows
    QString name;
};
const std::vector<Kind>& startingKinds();

// Fills the reference tables of a freshly created department database.
void fillStartingLists(engine::Database& database);

} // namespace tools
