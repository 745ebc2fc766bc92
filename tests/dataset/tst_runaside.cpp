#include "platform/dataset/runaside.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "tests/dataset/workingcopyfake.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace Qt::Literals::StringLiterals;
using dataset::WorkingCopy;
using engine::FieldType;

namespace {

// The fake table, telling which threads read and wrote it.
class ThreadsSeen : public FakeProvider
{
public:
    std::vector<QThread*> threads;

    dataset::DataPacket getRecords(int count, const QVariantMap& params = {}) override
    {
        threads.push_back(QThread::currentThread());
        return FakeProvider::getRecords(count, params);
    }
    dataset::ApplyResult applyUpdates(const dataset::ChangeLog& log, int maxErrors) override
    {
        threads.push_back(QThread::currentThread());
        return FakeProvider::applyUpdates(log, maxErrors);
    }
};

QStringList names(const WorkingCopy& copy)
{
    QStringList result;
    for (int row = 0; row < copy.recordCount(); ++row)
        result << copy.value(row, 1).toString();
    return result;
}

} // namespace

class TestRunAside : public QObject
{
    Q_OBJECT

    ThreadsSeen m_table;
    std::unique_ptr<WorkingCopy> m_copy;

private slots:
    void init()
    {
        m_table = ThreadsSeen();
        m_table.fields = {{u"N"_s, FieldType::AutoInc, 0, dataset::FieldDef::Kind::Value, true},
                          {u"Имя"_s, FieldType::Char, 10}};
        m_table.rows = {{1, u"А"_s}, {2, u"Б"_s}};
        m_table.nextId = 3;
        m_copy = std::make_unique<WorkingCopy>();
        m_copy->setProvider(&m_table);
        m_copy->setRunner(dataset::runAside);
        m_copy->open();
    }

    // The caller's timers fire while the work runs: the work waits for one, so this would hang
    // (and then fail) if the caller's events waited for the work instead.
    void callersEventsGoOnWhileTheWorkRuns()
    {
        std::atomic<bool> fired = false;
        QThread* worker = nullptr;
        QTimer::singleShot(0, this, [&fired] { fired = true; });
        dataset::runAside([&] {
            worker = QThread::currentThread();
            const QDeadlineTimer enough(10000);
            while (!fired && !enough.hasExpired())
                QThread::msleep(1);
        });
        QVERIFY(fired);
        QVERIFY(worker && worker != QThread::currentThread());
    }

    void whatTheWorkThrowsReachesTheCaller()
    {
        try {
            dataset::runAside([] { throw engine::Error(u"Файл занят"_s); });
            QFAIL("nothing thrown");
        } catch (const engine::Error& e) {
            QCOMPARE(e.message(), u"Файл занят"_s);
        }
    }

    // Reading and storing run on the worker; the copy's rows change on its own thread, as
    // without a runner.
    void copyReadsAndStoresThroughItsRunner()
    {
        m_copy->first();
        m_copy->setValue(1, u"Альфа"_s);
        m_copy->post();
        m_copy->append();
        m_copy->setValue(1, u"В"_s);
        m_copy->post();
        QVERIFY(m_copy->applyUpdates().ok);
        m_copy->reload();
        QCOMPARE(names(*m_copy), (QStringList{u"Альфа"_s, u"Б"_s, u"В"_s}));
        QCOMPARE(m_copy->value(2, 0).toLongLong(), 3);
        QCOMPARE(m_table.threads.size(), std::size_t(3)); // open, store, reload
        for (QThread* thread : m_table.threads)
            QVERIFY(thread != QThread::currentThread());
    }

    // A store or a read that fails on the worker leaves the copy as it was, as in place.
    void failureOnTheWorkerLeavesTheCopyAsItWas()
    {
        m_copy->first();
        m_copy->setValue(1, u"Альфа"_s);
        m_copy->post();
        m_table.unreachable = true;
        QVERIFY_THROWS_EXCEPTION(engine::Error, m_copy->applyUpdates());
        QVERIFY(m_copy->hasChanges());
        m_table.unreachable = false;
        m_table.unreadable = true;
        QVERIFY_THROWS_EXCEPTION(engine::Error, m_copy->reload());
        QVERIFY(m_copy->hasChanges());
        QCOMPARE(names(*m_copy), (QStringList{u"Альфа"_s, u"Б"_s}));
        QCOMPARE(m_table.rows[0][1].toString(), u"А"_s);
    }
};

QTEST_GUILESS_MAIN(TestRunAside)
#include "tst_runaside.moc"
