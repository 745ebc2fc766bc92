#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPasDlg;
}
namespace session {
class ConfigurationLists;
}

namespace gui {

// The password dialog (TPasDlg): checks the typed password against the chosen user's stored
// one, with no limit on tries. Accepted on a match.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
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

    std::unique_ptr<Ui::TPasDlg> ui;
    session::ConfigurationLists& m_lists;
};

} // namespace gui
