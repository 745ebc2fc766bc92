#include "server/core/answercache.h"

#include "platform/engine/database.h"

namespace kelmarin {

AnswerCache::AnswerCache(QString databaseFile) : m_fileName(std::move(databaseFile))
{
}

AnswerCache::Stamp AnswerCache::stamp() const
{
    return m_fileName.isEmpty() ? -1 : engine::Database::commitCounter(m_fileName);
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

} // namespace kelmarin
