#pragma once

#include "platform/engine/commitcounter.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

namespace kelmarin {

// Answers of the configuration providers, shared by every data module. The configuration
// changes seldom while every workstation asks the same few questions; an answer is kept only
// as long as the database has not changed since it was read.
class AnswerCache
{
public:
    // The state of the database an answer was read in: the file's own count of committed
    // transactions, whichever connection made them; -1 when it cannot be read.
    using Stamp = qint64;
    struct Answer
    {
        qint64 recsOut = 0;
        QByteArray data; // the packet as CBOR: it is written to each client as it is
    };

    static constexpr int MaxAnswers = 256;

    explicit AnswerCache(const QString& databaseFile);

    // Taken before reading, passed to store() after; no lock, no opening of the file.
    Stamp stamp() const;
    std::optional<Answer> find(const QByteArray& key, const Stamp& now);
    // Kept only when the database is still as it was at the stamp; false when not kept.
    bool store(const QByteArray& key, const Answer& answer, const Stamp& readAt);

private:
    // Forgets every answer when the database changed since they were read.
    void refresh(const Stamp& now);

    engine::CommitCounter m_counter;
    QMutex m_mutex;
    Stamp m_stamp = -1;
    QHash<QByteArray, Answer> m_answers;
};

// The shared answers one data module has already had, kept by the module for its connection's
// thread alone: a question asked again is answered without taking the shared cache's lock. The
// answers' data is shared with the cache, not copied.
class ModuleAnswers
{
public:
    std::optional<AnswerCache::Answer> find(const QByteArray& key, const AnswerCache::Stamp& now);
    void keep(const QByteArray& key, const AnswerCache::Answer& answer, const AnswerCache::Stamp& now);

private:
    AnswerCache::Stamp m_stamp = -1;
    QHash<QByteArray, AnswerCache::Answer> m_answers;
};

} // namespace kelmarin
