/*
 * Takes the right to write away in the constructor and gives it back in the destructor, where
 * m_mounted tells a mount from a changed mode. The first step that fails leaves its reason in
 * m_failure and ends the attempt.
 */
#include "tests/support/readonlyfolder.h"

#include <QFile>
#include <QFileInfo>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder(QString folder) : m_folder(std::move(folder))
{
    const QByteArray path = QFile::encodeName(m_folder);
    // Modes do not bind root. MS_PRIVATE keeps the mounts made here from spreading to the rest of
    // the system.
    if (::geteuid() != 0) {
        if (!QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner))
            m_failure = QStringLiteral("the folder's mode cannot be changed");
    } else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_failure = QStringLiteral("no mount namespace of its own for the test (no CAP_SYS_ADMIN)");
    } else if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_failure = QStringLiteral("the folder cannot be bound onto itself");
    } else {
        // Set before the remount, so that the destructor detaches the bind even if that fails.
        m_mounted = true;
        // The first bind mount ignores MS_RDONLY, hence the second call.
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m_failure = QStringLiteral("the folder cannot be remounted read-only");
    }
    if (m_failure.isEmpty() && QFileInfo(m_folder).isWritable())
        m_failure = QStringLiteral("the folder is still writable");
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    else
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
