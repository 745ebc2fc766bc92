#pragma once

#include <QIcon>
#include <QString>

class QStyle;

namespace orvanta::pagekit {

// The picture of a toolbar button by the icon key its form names; a null icon for an
// unknown key.
QIcon toolbarIcon(const QStyle* style, const QString& key);

} // namespace orvanta::pagekit
