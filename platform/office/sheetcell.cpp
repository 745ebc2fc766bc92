#include "platform/office/private/sheetcell.h"

namespace office {

QString columnName(int column)
{
    QString name;
    // Column 27 starts as 28: B, then 27 / 26 = 1: A, so "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

int columnIndex(QStringView name)
{
    // Sheets have at most 16 384 columns (XFD): three letters.
    if (name.isEmpty() || name.size() > 3)
        return -1;
    int index = 0;
    for (const QChar c : name) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return -1;
        index = index * 26 + (u - u'A' + 1);
    }
    return index - 1;
}

} // namespace office
