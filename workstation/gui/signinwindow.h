#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TFormPred;
}
namespace orvanta::session {
class ConfigurationLists;
}

namespace orvanta::gui {

// The sign-in window (TFormPred): the department and the user are chosen here. Closing it ends
// the program.
class SignInWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SignInWindow(session::ConfigurationLists& lists, QWidget* parent = nullptr);
    ~SignInWindow() override;

    // Shown again for the next user: the department stays chosen, the user is to be chosen.
    void showForNextUser();

signals:
    // The chosen department changed: its database is to be opened now.
    void departmentChanged();
    // Both are chosen: the password is to be asked.
    void passwordRequested();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openDatabase(); // "Открыть БД"
    void tellUsersFailure(const QString& reason);

    std::unique_ptr<Ui::TFormPred> ui;
    session::ConfigurationLists& m_lists;
    QString m_usersFailure; // why the user list is empty, when the server failed to give it
};

} // namespace orvanta::gui
