#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace kelmarin {

// A department as the configuration lists it.
struct DepartmentEntry
{
    QVariant number; // Number
    QString name;    // Предприятие
    QString path;    // ПутьКБазеДанных as stored
};

// The databases that a department's path must not name, because removing, making anew or
// replacing them would take data from someone else: the server's configuration and template,
// and the databases of the other departments.
struct DatabaseOwners
{
    QString configurationFile;
    QString templateFile;
    std::vector<DepartmentEntry> otherDepartments;

    // "action нельзя: "path" — это ..." naming who else keeps data in the database storedPath
    // names (a relative path counts from the folder of the configuration); empty when nobody
    // does, and for an empty path.
    QString refusal(const QString& action, const QString& storedPath) const;
};

} // namespace kelmarin
