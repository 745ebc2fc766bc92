/*
 * Shows the server's messages with fixed captions and icons. Notices, warnings and general errors
 * pass through show(), which writes them to standard error while an unattended UnattendedMessages
 * object exists and opens a box otherwise.
 */
#include "server/gui/messages.h"

#include "platform/widgets/shell/messageservice.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {

const QString attentionCaption = u"Внимание"_s;
// A count, not a flag, so that objects may overlap: with two alive, the end of one leaves 1 and
// messages still avoid the screen.
std::atomic<int> unattended{0};

void show(QWidget* parent, const widgets::Message& message)
{
    if (UnattendedMessages::active())
        reportOnStandardError(message.text);
    else
        widgets::showMessage(parent, message);
}

} // namespace

void notice(QWidget* parent, const QString& text)
{
    show(parent, {attentionCaption, text, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok});
}

void warning(QWidget* parent, const QString& text)
{
    show(parent, {attentionCaption, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

void reportError(QWidget* parent, const QString& text)
{
    show(parent,
         {QGuiApplication::applicationDisplayName(), text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

void reportOnStandardError(const QString& text)
{
    std::fputs(qPrintable(u"Kelmarin: "_s + text + u'\n'), stderr);
    std::fflush(stderr);
}

UnattendedMessages::UnattendedMessages(bool isUnattended) : m_unattended(isUnattended)
{
    // An object made with false changes nothing, and does not cancel another that is active. The
    // destructor tests the same member, keeping the count balanced.
    if (m_unattended)
        ++unattended;
}

UnattendedMessages::~UnattendedMessages()
{
    if (m_unattended)
        --unattended;
}

bool UnattendedMessages::active()
{
    return unattended > 0;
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
