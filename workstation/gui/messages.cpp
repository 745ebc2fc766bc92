/*
 * Gives the workstation's windows one-line calls for messages, fixing the caption, icon and
 * buttons of each kind here and leaving the display to the platform's message service.
 */
#include "workstation/gui/messages.h"

#include "platform/widgets/messageservice.h"

namespace gui::messages {

void warn(QWidget* parent, const QString& text)
{
    widgets::warn(parent, text);
}

void notify(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {ApplicationTitle, text, QMessageBox::NoIcon, QMessageBox::Ok});
}

// Only Yes gives true; whatever else showMessage returns counts as No.
bool ask(QWidget* parent, const QString& text)
{
    return widgets::showMessage(parent, {QStringLiteral("СООБЩЕНИЕ"), text, QMessageBox::Information,
                                         QMessageBox::Yes | QMessageBox::No})
        == QMessageBox::Yes;
}

void reportError(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {ApplicationTitle, text, QMessageBox::Critical, QMessageBox::Ok});
}

} // namespace gui::messages
