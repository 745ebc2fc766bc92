#pragma once

#include <QString>
#include <vector>

// The rights of the two user tables of the configuration database. Every section is a pair of
// boolean columns: access (stem + "1") and change (stem + "2"); null grants nothing.
namespace datamodel {

struct RightsPair
{
    QString stem; // e.g. "УчетПриборов"

    QString accessColumn() const { return stem + QLatin1Char('1'); }
    QString changeColumn() const { return stem + QLatin1Char('2'); }
};

// Clients: the workstation's four sections, in stored order.
const std::vector<RightsPair>& workstationRights();
// Clients1: the metrologist's seven sections, in stored order.
const std::vector<RightsPair>& metrologistRights();

} // namespace datamodel
