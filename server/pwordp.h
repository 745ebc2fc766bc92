#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPasDlgP;
}

// The configurator password dialog. It keeps the password stored when the server started:
// a password changed later counts from the next start on.
class TPasDlgP : public QDialog
{
    Q_OBJECT
public:
    explicit TPasDlgP(QWidget* parent = nullptr);
    ~TPasDlgP() override;

signals:
    void passwordAccepted(); // the configurator window may be shown
    void closedByUser();     // "Закрыть": the configurator is out of reach until a restart

private:
    void XPButton1Click();
    void XPButton2Click();

    std::unique_ptr<Ui::TPasDlgP> ui;
    QString m_storedPassword;
    QString m_unreadable; // why the stored password could not be read
};
