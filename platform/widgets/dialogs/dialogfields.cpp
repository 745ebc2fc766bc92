/*
 * Turns field names from dialog options into the names the working copy itself uses, so later code
 * can compare them as plain strings. An empty name stays empty, while an unknown one throws.
 */
#include "platform/widgets/dialogs/private/dialogfields.h"

#include "platform/dataset/workingcopy.h"
#include "platform/widgets/error.h"

namespace widgets {

QString resolveField(const dataset::WorkingCopy& copy, const QString& wanted)
{
    if (wanted.isEmpty())
        return {};
    const int index = copy.fieldIndex(wanted);
    if (index < 0)
        throw widgets::Error(QStringLiteral("Поле %1 не найдено").arg(wanted));
    return copy.fields()[std::size_t(index)].name;
}

QStringList resolveFields(const dataset::WorkingCopy& copy, const QStringList& wanted)
{
    QStringList names;
    // No list means all fields of the Value kind; fields named explicitly are taken whatever their
    // kind.
    if (wanted.isEmpty()) {
        for (const dataset::FieldDef& field : copy.fields()) {
            if (field.kind == dataset::FieldDef::Kind::Value)
                names << field.name;
        }
        return names;
    }
    for (const QString& name : wanted)
        names << resolveField(copy, name);
    return names;
}

} // namespace widgets
