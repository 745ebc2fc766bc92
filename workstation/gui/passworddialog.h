#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPasDlg;
}
namespace orvanta::session {
class ConfigurationLists;
}

namespace orvanta::gui {

// The password dialog (TPasDlg): has the server check the typed password against the chosen
// user's stored one, with no limit on tries. Accepted on a match.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    // Label1's text while the server is asked: it may hold the answer after wrong tries.
    static const QString WaitingText;

    explicit PasswordDialog(session::ConfigurationLists& lists, QWidget* parent = nullptr);
    ~PasswordDialog() override;

signals:
    // "Закрыть": the program is to end.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void check(); // "OK"
    bool serverMatches();

    std::unique_ptr<Ui::TPasDlg> ui;
    session::ConfigurationLists& m_lists;
};

} // namespace orvanta::gui
