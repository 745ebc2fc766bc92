#pragma once

#include <QIcon>
#include <QString>

class QStyle;

namespace registers {

// The picture of a register toolbar button by the icon key its form names; a null icon for an
// unknown key.
QIcon toolbarIcon(const QStyle* style, const QString& key);

} // namespace registers
