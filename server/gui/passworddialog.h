#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class PasswordDialog;
}

namespace kelmarin {

// The configurator password dialog. It keeps the password read when the server started, and
// the one stored by the new-password dialog from then on: a changed password counts at once.
// Escape and the window manager's close do nothing: "OK" and "Закрыть" are the ways out.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // A password just stored (its stored form) replaces the one kept.
    void useStoredPassword(const QString& storedValue);

signals:
    void passwordAccepted(); // the configurator window may be shown
    void closedByUser();     // "Закрыть": the configurator is out of reach until a restart

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void checkEntry();
    void giveUp();

    std::unique_ptr<Ui::PasswordDialog> ui;
    QString m_storedPassword;
    QString m_unreadable; // why the stored password could not be read
};

} // namespace kelmarin
