#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class NewPasswordDialog;
}

namespace kelmarin {

// The new-password dialog: the configurator password typed twice, stored hashed. "Применить"
// is its only way out: Escape and the window manager's close do nothing.
class NewPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewPasswordDialog(QWidget* parent = nullptr);
    ~NewPasswordDialog() override;

signals:
    // A new password was stored; storedValue is its stored form.
    void passwordStored(const QString& storedValue);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void firstEntryChanged();
    void secondEntryChanged();
    void apply();
    bool textsEqual() const;

    std::unique_ptr<Ui::NewPasswordDialog> ui;
};

} // namespace kelmarin
