#pragma once

#include "platform/engine/backup.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

namespace kelmarin {

class ProgressWindow;

// Runs one backup or restore at a time on a worker thread while the progress window shows
// how far it got, so the windows repaint and "Отмена" reacts; the data module threads are
// never held up. The outcome is handed back on the main thread.
class ArchiveJob : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Done,
        Cancelled,
        Failed
    };
    using Work = std::function<void(const engine::BackupProgress& progress)>;
    // errorText: the engine's text when the operation failed.
    using Finished = std::function<void(Outcome outcome, const QString& errorText)>;

    explicit ArchiveJob(ProgressWindow& window, QObject* parent = nullptr);
    // Stops a running operation at its next progress report and waits for it.
    ~ArchiveJob() override;

    bool isRunning() const { return m_running; }
    ProgressWindow& window() const { return m_window; }
    // Shows the progress window captioned title and runs work; finished is called once the work
    // ended, with the progress window still shown.
    void start(const QString& title, Work work, Finished finished);

signals:
    // An operation ended and its caller has been told.
    void idle();

private:
    struct Result
    {
        Outcome outcome = Outcome::Done;
        QString errorText;
    };

    void report(double percent, bool& abort);
    void ended();

    ProgressWindow& m_window;
    QFutureWatcher<Result> m_watcher;
    Finished m_finished;
    bool m_running = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<double> m_percent = 0;
    std::atomic<bool> m_updatePending = false;
};

} // namespace kelmarin
