/*
 * Each function fills in a caption, icon and set of buttons for the platform's message box, so
 * callers pass just a parent and a text; refusedSave() only builds a text and shows nothing.
 */
#include "workstation/gui/messages.h"

#include "platform/dataset/outcome.h"
#include "platform/widgets/shell/messageservice.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui::messages {

void setApplicationTitle()
{
    widgets::setProgramTitle(ApplicationTitle);
}

void warn(QWidget* parent, const QString& text)
{
    widgets::warn(parent, text);
}

void notify(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {ApplicationTitle, text, QMessageBox::NoIcon, QMessageBox::Ok});
}

bool ask(QWidget* parent, const QString& text)
{
    widgets::Message question{QuestionCaption, text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No};
    question.answerRequired = true;
    return widgets::showMessage(parent, question) == QMessageBox::Yes;
}

Answer askOrCancel(QWidget* parent, const QString& text)
{
    const widgets::Message question{QuestionCaption, text, QMessageBox::Information,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel};
    switch (widgets::showMessage(parent, question)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Whatever is neither Yes nor No counts as Cancel, so no other result can be taken for consent
    // to act.
    default:
        return Answer::Cancel;
    }
}

QString refusedSave(const dataset::Outcome& refusal)
{
    // A negative row means that no single row is to blame. Rows count from 0 here and from 1 for
    // the user: row 0 reads "Строка 1". The reason goes in last, so a "%1" inside it stays plain
    // text.
    if (refusal.row < 0)
        return u"Изменения не сохранены.\n%1"_s.arg(refusal.reason);
    return u"Изменения не сохранены.\nСтрока %1: %2"_s.arg(refusal.row + 1).arg(refusal.reason);
}

void reportError(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {ApplicationTitle, text, QMessageBox::Critical, QMessageBox::Ok});
}

} // namespace orvanta::gui::messages
