#include "platform/dataset/namesort.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace dataset {

QStringList sortedNames(QStringList names)
{
    // The root order keeps Latin before Cyrillic; the Russian tailoring would put Cyrillic first.
    const QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

} // namespace dataset
