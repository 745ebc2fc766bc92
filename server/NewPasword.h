#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPasNew;
}

// The new-password dialog: the configurator password typed twice, stored hashed.
class TPasNew : public QDialog
{
    Q_OBJECT
public:
    explicit TPasNew(QWidget* parent = nullptr);
    ~TPasNew() override;

private:
    void Edit1Change();
    void Edit2Change();
    void OKBtnClick();
    bool textsEqual() const;

    std::unique_ptr<Ui::TPasNew> ui;
};
