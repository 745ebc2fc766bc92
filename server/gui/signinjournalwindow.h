#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class SignInJournalWindow;
}

namespace kelmarin {

class SignInJournal;

// "Журнал входов": the password checks the server answered, oldest first, read anew each time
// the window is shown and on "Обновить".
class SignInJournalWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SignInJournalWindow(const SignInJournal& journal, QWidget* parent = nullptr);
    ~SignInJournalWindow() override;

    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::SignInJournalWindow> ui;
    const SignInJournal& m_journal;
};

} // namespace kelmarin
