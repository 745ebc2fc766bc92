#pragma once

#include "workstation/gui/pagecontext.h"
#include "workstation/gui/userrightstable.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QToolButton;
class QProgressBar;

namespace Ui {
class TfrmMain;
}
namespace orvanta::session {
class Session;
}
namespace widgets {
class SizePanel;
}
namespace orvanta::registers {
class RegisterTabs;
}

namespace orvanta::gui {

class PageCommands;

// The workstation's working window (frmMain): the five pages and their commands, the user's
// rights over them, the department database's opening, and closing with the question of saving.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // placementFile: the ini file keeping the window's placement; the pages keep their settings
    // files (import templates, export choices) beside it.
    MainWindow(session::Session& session, const QString& placementFile, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The sign-in window: hidden whenever this window becomes active, closed when it closes.
    void setSignInWindow(QWidget* window) { m_signIn = window; }
    // Shows the window after a correct password, where it was last placed or maximised.
    void showSignedIn();

    // The session opens the chosen department (Session::openDepartment) while ProgressBar1 shows
    // how far it is; failures are told to the owner of the message (the calling window).
    void openDepartmentDatabase(QWidget* caller);
    void applyUserRights();

    PageContext& context() { return m_context; }
    UserRightsTable& rights() { return m_rights; }
    PageCommands& pageCommands() const { return *m_commands; }
    widgets::SizePanel* notesPanel() const { return m_notes; }
    widgets::SizePanel* groupBarPanel() const { return m_groupBar; }
    QProgressBar* progressBar() const { return m_progress; }
    QToolButton* duePane() const { return m_duePane; }
    // "График поверок" of the instrument page, which it selects first.
    void openSchedule();
    // The status bar's count of instruments overdue and due this month, read from the file.
    void updateDuePane();
    registers::RegisterTabs* registerTabs() const { return m_registerTabs; }

    // "Сменить пользователя": after the question of saving, the window hides with nothing of
    // the signed-in user's left in it, and userSwitchRequested follows; "Отмена" or a refused
    // save keep him signed in.
    void switchUser();

signals:
    // "О программе".
    void aboutRequested();
    // The window is hidden and emptied: the sign-in window is to take the next user.
    void userSwitchRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildGroupBar();
    void buildStatusBar();
    void buildDuePane();
    void installPages();
    void customizeToolbars();
    void openHistory();
    // A history field's title as the page showing its table titles the column.
    QString historyFieldTitle(const QString& table, const QString& field) const;
    // "Да" on closing: every register and every frame keeping a change log that the user may
    // change; false when a save was refused (the user has been told which and why).
    bool saveAll();
    // The frames and the windows opened over the pages go; the register page is shown again.
    void dropUserWork();
    // At sign-in: the question of the work a crash left, then the user's changes are journaled.
    void startJournals();
    void endJournals();

    std::unique_ptr<Ui::TfrmMain> ui;
    session::Session& m_session;
    QString m_placementFile;
    UserRightsTable m_rights;
    QProgressBar* m_progress;
    PageContext m_context;
    widgets::SizePanel* m_groupBar;
    widgets::SizePanel* m_notes;
    PageCommands* m_commands;
    registers::RegisterTabs* m_registerTabs = nullptr;
    QPointer<QWidget> m_signIn;
    QToolButton* m_duePane = nullptr;
};

} // namespace orvanta::gui
