#include "platform/widgets/shell/standardicon.h"

#include <QHash>
#include <QPair>

namespace widgets {

QIcon standardIcon(const QStyle* style, QStyle::StandardPixmap picture)
{
    // By the style's name, not its address: a style made later may reuse a freed one's.
    static QHash<QPair<QString, int>, QIcon> made;
    const QPair<QString, int> key(style->name(), int(picture));
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    const QIcon icon = style->standardIcon(picture);
    made.insert(key, icon);
    return icon;
}

} // namespace widgets
