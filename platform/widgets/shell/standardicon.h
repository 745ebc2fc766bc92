#pragma once

#include <QIcon>
#include <QStyle>

namespace widgets {

// A standard picture of the style, made once per style and picture. The style decodes every
// size of the picture's files each time it is asked, which costs more than making the button
// that shows it: eight register pages with their navigators asked for hundreds.
QIcon standardIcon(const QStyle* style, QStyle::StandardPixmap picture);

} // namespace widgets
