/*
 * Writes a file under a temporary name in the target's own folder and renames it into place.
 * Callers write through the open file, call sync() while it is still open, because fsync() needs
 * its handle, and then putInPlace().
 */
#include "filebeside.h"
#include "error.h"

#include <QDir>
#include <filesystem>
#include <unistd.h>

namespace engine {

namespace {

std::filesystem::path nativePath(const QString& fileName)
{
    return std::filesystem::path(fileName.toStdU16String());
}

} // namespace

QString writeFailure(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(fileName, reason);
}

FileBeside::FileBeside(const QFileInfo& final, const char* purpose)
    : m_file(final.absoluteFilePath() + QLatin1Char('.') + QLatin1String(purpose) + QStringLiteral("-XXXXXX"))
{
    if (!m_file.open()) {
        throw Error(QStringLiteral("Не удаётся создать временный файл в папке \"%1\": %2")
                        .arg(QDir::toNativeSeparators(final.absolutePath()), m_file.errorString()));
    }
}

void FileBeside::sync(const QString& shownName)
{
    // flush() hands Qt's own buffer to the system first, so that fsync() covers those bytes too.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
        throw Error(writeFailure(shownName, m_file.errorString()));
    m_file.close();
}

void FileBeside::putInPlace(const QString& target, QFile::Permissions permissions)
{
    m_file.close();
    QFile::setPermissions(m_file.fileName(), permissions);
    std::error_code error;
    std::filesystem::rename(nativePath(m_file.fileName()), nativePath(target), error);
    if (error)
        throw Error(writeFailure(target, QString::fromLocal8Bit(error.message())));
    // Reached only after a successful rename; after a failed one auto-removal stays on and the
    // destructor deletes the temporary file.
    m_file.setAutoRemove(false);
}

} // namespace engine
