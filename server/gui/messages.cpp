#include "server/gui/messages.h"

#include "platform/widgets/messageservice.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {
const QString attentionCaption = u"Внимание"_s;
}

void notice(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {attentionCaption, text, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok});
}

void warning(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {attentionCaption, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

void reportError(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {QGuiApplication::applicationDisplayName(), text, QMessageBox::Critical,
                                  QMessageBox::Ok, QMessageBox::Ok});
}

void errorBox(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {u"Error"_s, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

void informationBox(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {u"Information"_s, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
}

} // namespace kelmarin
