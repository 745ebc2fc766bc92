#pragma once

#include <QString>

namespace tools {

QString configurationFileName(); // "Start.adb"
QString templateFileName();      // "Шаблон.adb"

// Writes the template, the demo department databases and the configuration database into
// folder (created when missing), each replacing its old file only once it is complete.
// Throws UserError naming what failed.
void writeDeliveredDatabases(const QString& folder);

} // namespace tools
