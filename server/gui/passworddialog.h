#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class PasswordDialog;
}

namespace kelmarin {

// The configurator password dialog. It keeps the password stored when the server started:
// a password changed later counts from the next start on.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    ~PasswordDialog() override;

signals:
    void passwordAccepted(); // the configurator window may be shown
    void closedByUser();     // "Закрыть": the configurator is out of reach until a restart

private:
    void checkEntry();
    void giveUp();

    std::unique_ptr<Ui::PasswordDialog> ui;
    QString m_storedPassword;
    QString m_unreadable; // why the stored password could not be read
};

} // namespace kelmarin
