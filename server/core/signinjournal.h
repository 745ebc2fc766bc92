#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

namespace kelmarin {

// Who signed in, was refused or was kept waiting, when and from which machine: one line an
// answer of the password check, in a file of the data folder that only its owner may read.
// When the file passes MaxBytes it becomes the one older file (".1") and a new one is begun, so
// the journal never holds more than about twice that. Any thread.
class SignInJournal
{
public:
    static constexpr qint64 MaxBytes = 1024 * 1024;
    static const QString FileName; // in the data folder

    enum class Outcome
    {
        SignedIn,
        Refused,
        UnknownUser
    };

    explicit SignInJournal(QString file, qint64 maxBytes = MaxBytes);

    // waitedSeconds: how long the answer was held for earlier wrong tries (0: not held).
    // Returns the failure's text when the entry could not be written, else empty.
    QString record(Outcome outcome, const QString& department, const QString& user, const QString& machine,
                   int waitedSeconds);
    // The entries of both files, oldest first; empty when there are none yet.
    QStringList entries() const;

    const QString& file() const { return m_file; }

private:
    QString m_file;
    qint64 m_maxBytes;
    mutable std::mutex m_mutex;
};

} // namespace kelmarin
