#include "server/gui/progresswindow.h"

#include "ui_progresswindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kelmarin {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::ProgressWindow>())
{
    ui->setupUi(this);
    setFixedSize(273, 100);
    // The dialog beneath is modal: the window must take the clicks on "Отмена" itself.
    setWindowModality(Qt::ApplicationModal);
    move(screen()->availableGeometry().center() - rect().center());
    connect(ui->bnCancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::begin(const QString& title)
{
    setWindowTitle(title);
    ui->lbCaption->setText(u"Процесс пошел ..."_s);
    ui->Indicator->setValue(0);
    m_cancelled = false;
    show();
    raise();
    activateWindow();
}

void ProgressWindow::setPercent(double percent)
{
    ui->Indicator->setValue(qBound(0, qRound(percent), 100));
}

void ProgressWindow::finish()
{
    ui->Indicator->setValue(100);
    QCoreApplication::processEvents();
    hide();
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    m_cancelled = false;
    QDialog::showEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the keyboard's close command: the operation goes on without its window.
    ui->Indicator->setValue(100);
    QEventLoop shown;
    QTimer::singleShot(500, &shown, &QEventLoop::quit);
    shown.exec();
    event->accept();
}

void ProgressWindow::reject()
{
    // Escape means the window's cancel button, as in any dialog that has one.
    cancel();
}

void ProgressWindow::cancel()
{
    m_cancelled = true;
}

} // namespace kelmarin
