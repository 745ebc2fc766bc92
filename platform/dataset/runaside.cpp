#include "platform/dataset/runaside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <exception>

namespace dataset {

namespace {

// One thread kept for every run, rather than one started for each read and store; it goes with
// the application object, and a later one gets a thread of its own.
QThreadPool& asideThread()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    return *pool;
}

} // namespace

void runAside(const std::function<void()>& work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::exception_ptr thrown;
    QEventLoop loop;
    asideThread().start([&work, &thrown, &loop] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Queued: a run that ends before exec() still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace dataset
