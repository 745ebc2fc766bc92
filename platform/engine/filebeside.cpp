/*
 * Lets a file be written under a temporary name beside its final one and renamed into place when
 * complete. The usual order is to construct a FileBeside, write through its file, call sync and
 * then putInPlace; without the last step the temporary file is removed with the object. A lock
 * held for the object's life marks the file as in use, and removeAbandoned deletes old temporary
 * files whose lock is free.
 */
#include "platform/engine/private/filebeside.h"
#include "platform/engine/error.h"
#include "platform/engine/private/systemerror.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

namespace {

std::filesystem::path nativePath(const QString& fileName)
{
    return std::filesystem::path(fileName.toStdU16String());
}

struct PurposeName
{
    BesidePurpose purpose;
    const char* name;
};
// Serves both to build the temporary names and to search for them, so each BesidePurpose in use
// needs an entry here.
constexpr PurposeName kPurposeNames[] = {
    {BesidePurpose::Restore, "restore"},
    {BesidePurpose::Part, "part"},
    {BesidePurpose::Snapshot, "snapshot"},
    {BesidePurpose::Export, "export"},
};

QLatin1String purposeName(BesidePurpose purpose)
{
    for (const PurposeName& entry : kPurposeNames) {
        if (entry.purpose == purpose)
            return QLatin1String(entry.name);
    }
    Q_UNREACHABLE();
}

// A file is created a moment before its writer locks it; one that young is never taken for
// a left-over.
constexpr int kYoungestAbandonedSeconds = 10;

// The six characters QTemporaryFile puts in place of XXXXXX; other names are the users' own.
bool temporaryName(const QString& fileName)
{
    // "base.db.part-a1B2c3" passes with "a1B2c3"; "base.db.part-a1_2c3" does not.
    const QStringView suffix = QStringView(fileName).right(6);
    return std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

bool abandoned(const QFileInfo& file)
{
    // The lock test comes last because it opens the file. A modification time in the future gives
    // a negative age, which counts as young.
    return temporaryName(file.fileName()) && !file.isSymLink() && file.isFile() &&
           file.lastModified().secsTo(QDateTime::currentDateTime()) >= kYoungestAbandonedSeconds &&
           !heldByWriter(file.filePath());
}

} // namespace

bool heldByWriter(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened counts as held, so it is not removed.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // A lock belongs to one opening of the file, so this also notices a writer in the same
    // process. If the lock is won here, it goes when file closes on return.
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
}

QString writeFailure(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(fileName, reason);
}

FileBeside::FileBeside(const QFileInfo& final, BesidePurpose purpose)
    : m_file(final.absoluteFilePath() + QLatin1Char('.') + purposeName(purpose) + QStringLiteral("-XXXXXX"))
{
    if (!m_file.open()) {
        throw Error(QStringLiteral("Не удаётся создать временный файл в папке \"%1\": %2")
                        .arg(QDir::toNativeSeparators(final.absolutePath()), m_file.errorString()));
    }
    // A descriptor of its own keeps the lock after sync or putInPlace closes m_file. O_CLOEXEC
    // keeps a started program from inheriting it and holding the lock longer.
    m_lock = ::open(QFile::encodeName(m_file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    if (m_lock >= 0)
        ::flock(m_lock, LOCK_EX | LOCK_NB);
}

FileBeside::~FileBeside()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

void FileBeside::removeAbandoned(const QString& folder)
{
    QStringList patterns;
    for (const PurposeName& entry : kPurposeNames)
        patterns << QStringLiteral("*.%1-??????").arg(QLatin1String(entry.name));
    // Hidden files are included because a final name that begins with a dot gives a temporary name
    // that does too.
    const QFileInfoList candidates = QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : candidates) {
        if (abandoned(file))
            QFile::remove(file.filePath());
    }
}

void FileBeside::sync(const QString& shownName)
{
    errno = 0;
    // flush hands Qt's buffer to the system, and only then can fsync bring all of it to the disk.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
        const int cause = errno;
        throw Error(writeFailure(shownName, failureReason(m_file, cause)));
    }
    m_file.close();
}

void FileBeside::putInPlace(const QString& target, QFile::Permissions permissions)
{
    m_file.close();
    // Set before the rename, so the target does not first appear with the temporary file's
    // narrower permissions.
    QFile::setPermissions(m_file.fileName(), permissions);
    std::error_code error;
    std::filesystem::rename(nativePath(m_file.fileName()), nativePath(target), error);
    if (error)
        throw Error(writeFailure(target, QString::fromLocal8Bit(error.message())));
    // Switched off only after the rename succeeded; until then a failure still leaves the
    // temporary file to be removed.
    m_file.setAutoRemove(false);
}

} // namespace engine
