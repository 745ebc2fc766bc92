#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutWindow;
}

namespace orvanta::gui {

// The "Об авторе" window: the program's picture, the author's contacts (links open in the
// desktop's mail program and browser) and "Выход". Made once at start-up and kept.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::AboutWindow> m_ui;
};

} // namespace orvanta::gui
