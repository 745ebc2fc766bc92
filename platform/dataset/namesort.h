#pragma once

#include <QStringList>

namespace dataset {

// Field names in alphabetical order as a list of columns reads: Latin names before Cyrillic
// ones, Ё with Е, case less weighty than letters.
QStringList sortedNames(QStringList names);

} // namespace dataset
