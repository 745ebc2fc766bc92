#pragma once

#include "platform/engine/database.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tools {

struct DemoDepartment
{
    int number;
    QString name;
    QString fileName; // in the delivered folder
    bool withRows;    // the demo registers; otherwise a plain copy of the template
};
const std::vector<DemoDepartment>& demoDepartments();

struct DemoUser
{
    QString department;
    QString name;
    QString password;
    QStringList granted; // rights columns set to true; the others are false
};
// Users of the workstation (Clients) and of the metrologist's workstation (Clients1).
const std::vector<DemoUser>& demoUsers();
const std::vector<DemoUser>& demoMetrologists();

// Fills a fresh configuration database: the demo departments, whose paths are their file names
// relative to the folder of Start.adb (so that a copied data folder points at its own files), and
// their users with hashed passwords.
void fillConfiguration(engine::Database& database);

} // namespace tools
