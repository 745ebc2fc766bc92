/*
 * Shows the sign-in journal as plain text, one entry a line, through a single reload path used by
 * both the button and the show event. The journal is held by reference and must outlive the
 * window.
 */
#include "server/gui/signinjournalwindow.h"

#include "server/core/signinjournal.h"
#include "ui_signinjournalwindow.h"

#include <QScrollBar>

namespace kelmarin {

SignInJournalWindow::SignInJournalWindow(const SignInJournal& journal, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SignInJournalWindow>()), m_journal(journal)
{
    ui->setupUi(this);
    connect(ui->refreshButton, &QPushButton::clicked, this, &SignInJournalWindow::reload);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
}

SignInJournalWindow::~SignInJournalWindow() = default;

void SignInJournalWindow::reload()
{
    // The whole text is replaced, so repeated reloads do not pile up entries.
    ui->journalText->setPlainText(m_journal.entries().join(u'\n'));
    // The latest entries are the ones asked about.
    ui->journalText->verticalScrollBar()->setValue(ui->journalText->verticalScrollBar()->maximum());
}

void SignInJournalWindow::showEvent(QShowEvent* event)
{
    reload();
    QDialog::showEvent(event);
}

} // namespace kelmarin
