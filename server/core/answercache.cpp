/*
 * Keeps encoded provider answers in two levels, each valid for a single commit count of the
 * configuration database. A caller takes a stamp before reading, asks its module's own table, then
 * the shared one, and on a miss reads the database and offers the result back. The shared table
 * works under a mutex; the module's table has no lock and must stay on one thread.
 */
#include "server/core/answercache.h"

namespace kelmarin {

AnswerCache::AnswerCache(const QString& databaseFile) : m_counter(databaseFile) {}

AnswerCache::Stamp AnswerCache::stamp() const
{
    return m_counter.read();
}

void AnswerCache::refresh(const Stamp& now)
{
    // The caller must hold m_mutex, because the answers and their stamp have to change together.
    if (now == m_stamp)
        return;
    m_answers.clear();
    m_stamp = now;
}

std::optional<AnswerCache::Answer> AnswerCache::find(const QByteArray& key, const Stamp& now)
{
    if (now < 0)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    refresh(now);
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

bool AnswerCache::store(const QByteArray& key, const Answer& answer, const Stamp& readAt)
{
    // An unknown state of the database is never taken for an unchanged one.
    const Stamp now = stamp();
    // A commit during the read makes the answer doubtful: read at 41, now 42, so it is dropped.
    if (readAt < 0 || now != readAt)
        return false;
    QMutexLocker lock(&m_mutex);
    refresh(now);
    // Keys come from peers: a flood of unknown departments must not grow the server without end.
    if (m_answers.size() >= MaxAnswers)
        m_answers.clear();
    m_answers.insert(key, answer);
    return true;
}

std::optional<AnswerCache::Answer> ModuleAnswers::find(const QByteArray& key, const AnswerCache::Stamp& now)
{
    if (now < 0 || now != m_stamp)
        return std::nullopt;
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

void ModuleAnswers::keep(const QByteArray& key, const AnswerCache::Answer& answer, const AnswerCache::Stamp& now)
{
    if (now < 0)
        return;
    // One table holds answers of one stamp, so a new stamp empties it just as reaching 256 answers
    // does.
    if (now != m_stamp || m_answers.size() >= AnswerCache::MaxAnswers) {
        m_answers.clear();
        m_stamp = now;
    }
    m_answers.insert(key, answer);
}

} // namespace kelmarin
