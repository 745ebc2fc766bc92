#pragma once

#include <QDialog>
#include <atomic>
#include <memory>

namespace Ui {
class ProgressWindow;
}

namespace kelmarin {

// The progress of a backup or a restore with its "Отмена". One window serves both dialogs.
// isCancelled() may be read from the thread running the operation.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    // Shows the window over everything else of the server, captioned title, at 0 per cent.
    void begin(const QString& title);
    // Rounded to the nearest whole per cent.
    void setPercent(double percent);
    // The bar full, pending paints done, the window hidden.
    void finish();
    bool isCancelled() const { return m_cancelled.load(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void cancel();

    std::unique_ptr<Ui::ProgressWindow> ui;
    std::atomic<bool> m_cancelled = false;
};

} // namespace kelmarin
