#include "AnswerCache.h"

#include <QFile>
#include <QtEndian>

namespace {

// The engine's file keeps a count of committed transactions in its header, whoever made them.
// Read straight from the file, it costs no lock that the modules' reads would queue behind.
constexpr qint64 CommitCounterOffset = 24;

} // namespace

AnswerCache::AnswerCache(QString databaseFile) : m_fileName(std::move(databaseFile))
{
}

AnswerCache::Stamp AnswerCache::stamp() const
{
    if (m_fileName.isEmpty())
        return -1;
    QFile file(m_fileName);
    uchar counter[4];
    if (!file.open(QIODevice::ReadOnly) || !file.seek(CommitCounterOffset)
        || file.read(reinterpret_cast<char*>(counter), sizeof counter) != qint64(sizeof counter))
        return -1;
    return qFromBigEndian<quint32>(counter);
}

void AnswerCache::refresh(const Stamp& now)
{
    if (now == m_stamp)
        return;
    m_answers.clear();
    m_stamp = now;
}

std::optional<AnswerCache::Answer> AnswerCache::find(const QByteArray& key)
{
    const Stamp now = stamp();
    if (now < 0)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    refresh(now);
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

void AnswerCache::store(const QByteArray& key, const Answer& answer, const Stamp& readAt)
{
    // An unknown state of the database is never taken for an unchanged one.
    const Stamp now = stamp();
    if (readAt < 0 || now != readAt)
        return;
    QMutexLocker lock(&m_mutex);
    refresh(now);
    // Keys come from peers: a flood of unknown departments must not grow the server without end.
    if (m_answers.size() >= MaxAnswers)
        m_answers.clear();
    m_answers.insert(key, answer);
}
