#include "server/gui/archivejob.h"

#include "platform/errors/usererror.h"
#include "server/gui/progresswindow.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kelmarin {

ArchiveJob::ArchiveJob(ProgressWindow& window, QObject* parent) : QObject(parent), m_window(window)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ArchiveJob::ended);
}

ArchiveJob::~ArchiveJob()
{
    m_stopping = true;
    m_watcher.waitForFinished();
}

void ArchiveJob::start(const QString& title, Work work, Finished finished)
{
    m_running = true;
    m_finished = std::move(finished);
    m_window.begin(title);
    const engine::BackupProgress progress = [this](double percent, engine::BackupOperation, bool& abort) {
        report(percent, abort);
    };
    m_watcher.setFuture(QtConcurrent::run([work = std::move(work), progress] {
        Result result;
        try {
            work(progress);
        } catch (const engine::BackupAborted&) {
            result.outcome = Outcome::Cancelled;
        } catch (const UserError& error) {
            result = {Outcome::Failed, error.message()};
        } catch (const std::exception& error) {
            result = {Outcome::Failed, QString::fromLocal8Bit(error.what())};
        }
        return result;
    }));
}

// Called on the worker thread after every block.
void ArchiveJob::report(double percent, bool& abort)
{
    m_percent = percent;
    // One pending update at a time: a fast operation must not flood the event queue.
    if (!m_updatePending.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_updatePending = false;
                m_window.setPercent(m_percent);
            },
            Qt::QueuedConnection);
    }
    abort = m_window.isCancelled() || m_stopping;
}

void ArchiveJob::ended()
{
    const Result result = m_watcher.result();
    const Finished finished = std::move(m_finished);
    m_finished = {};
    if (finished)
        finished(result.outcome, result.errorText);
    // Still running while its messages are shown: nothing else may use the progress window.
    m_running = false;
    emit idle();
}

} // namespace kelmarin
