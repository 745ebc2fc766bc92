#pragma once

#include <QString>

class QWidget;

// The server's message boxes, all through widgets::MessageService.
namespace kelmarin {

// Caption "Внимание", no icon, OK: the notices that end with a carriage return.
void notice(QWidget* parent, const QString& text);
// Caption "Внимание", warning icon, OK.
void warning(QWidget* parent, const QString& text);
// A failure no rule of the window names, shown with its own text as the program's general
// error report does.
void reportError(QWidget* parent, const QString& text);
// The archive dialogs' boxes: caption "Error" with the error icon, "Information" with the
// information icon, OK.
void errorBox(QWidget* parent, const QString& text);
void informationBox(QWidget* parent, const QString& text);

} // namespace kelmarin
