#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class NewPasswordDialog;
}

namespace kelmarin {

// The new-password dialog: the configurator password typed twice, stored hashed.
class NewPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewPasswordDialog(QWidget* parent = nullptr);
    ~NewPasswordDialog() override;

private:
    void firstEntryChanged();
    void secondEntryChanged();
    void apply();
    bool textsEqual() const;

    std::unique_ptr<Ui::NewPasswordDialog> ui;
};

} // namespace kelmarin
