/*
 * Appends one tab-separated UTF-8 line for each password-check answer and reads the lines back. A
 * line is composed before the mutex is taken; under the mutex the file is rotated if needed,
 * opened, narrowed to its owner and written, so entries from several threads do not mix. Reading
 * takes the same mutex and so does not meet the files halfway through a rotation.
 */
#include "server/core/signinjournal.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// A name typed by a client must not begin a line of its own or shift the columns.
QString oneLine(const QString& text)
{
    // Tab, CR and LF are control characters, but U+2028 and U+2029 belong to other Unicode
    // categories and have to be named. Each one becomes a space, so the length stays the same.
    QString cleaned = text;
    for (QChar& c : cleaned) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return cleaned;
}

QString outcomeText(SignInJournal::Outcome outcome)
{
    switch (outcome) {
    case SignInJournal::Outcome::SignedIn:
        return u"вход"_s;
    case SignInJournal::Outcome::Refused:
        return u"неверный пароль"_s;
    case SignInJournal::Outcome::UnknownUser:
        return u"нет такого пользователя"_s;
    }
    return {};
}

QStringList linesOf(const QString& file)
{
    QFile f(file);
    // A file that is not there yet simply gives no entries.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

const QString SignInJournal::FileName = u"signins.log"_s;

SignInJournal::SignInJournal(QString file, qint64 maxBytes) : m_file(std::move(file)), m_maxBytes(maxBytes) {}

QString SignInJournal::record(Outcome outcome, const QString& department, const QString& user, const QString& machine,
                              int waitedSeconds)
{
    QString line = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u'\t' + outcomeText(outcome);
    if (waitedSeconds > 0)
        line += u", ответ задержан на %1 с"_s.arg(waitedSeconds);
    line += u'\t' + oneLine(department) + u'\t' + oneLine(user) + u'\t' + oneLine(machine) + u'\n';
    const QByteArray bytes = line.toUtf8();

    std::lock_guard lock(m_mutex);
    QFile f(m_file);
    // The new line counts too: with a limit of 1000, a file of 950 bytes takes a 40-byte line, but
    // a 60-byte line would make 1010 and rotates first.
    if (f.size() + bytes.size() > m_maxBytes) {
        const QString older = m_file + u".1"_s;
        // QFile::rename does not overwrite an existing file, so the older journal has to go first.
        QFile::remove(older);
        if (!f.rename(older))
            return u"Журнал входов %1 не перенесён в %2: %3"_s.arg(m_file, older, f.errorString());
        // After a successful rename the QFile carries the new name; without this the entry would
        // go into the older file.
        f.setFileName(m_file);
    }
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, OwnerOnly))
        return u"Журнал входов %1 не открыт: %2"_s.arg(m_file, f.errorString());
    // A file left by hand with wider rights is closed again before anything is added.
    if (!f.setPermissions(OwnerOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return u"Запись в журнал входов %1 не выполнена: %2"_s.arg(m_file, f.errorString());
    return {};
}

QStringList SignInJournal::entries() const
{
    std::lock_guard lock(m_mutex);
    return linesOf(m_file + u".1"_s) + linesOf(m_file);
}

} // namespace kelmarin
