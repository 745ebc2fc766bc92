#include "platform/widgets/controls/passwordmask.h"

#include <QLineEdit>

namespace widgets {

void maskWithAsterisks(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The style decides the mask character; a style sheet is the one per-widget way to set it.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

} // namespace widgets
