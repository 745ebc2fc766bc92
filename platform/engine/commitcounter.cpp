/*
 * Reads counters straight from the header of a local SQLite file, without a database connection.
 * The constructor opens one descriptor, which the reading methods share and the destructor closes.
 * Without a descriptor, as for an empty or server location, the numbers are -1 and the identity is
 * empty.
 */
#include "platform/engine/commitcounter.h"

#include "platform/engine/database.h"

#include <QFile>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

CommitCounter::CommitCounter(const QString& location)
{
#ifdef Q_OS_UNIX
    if (!location.isEmpty() && !isServerLocation(location))
        m_descriptor = ::open(QFile::encodeName(location).constData(), O_RDONLY | O_CLOEXEC);
#else
    Q_UNUSED(location);
#endif
}

CommitCounter::~CommitCounter()
{
#ifdef Q_OS_UNIX
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
}

namespace {

// A big-endian 32-bit number of the file header.
qint64 headerNumber(int descriptor, off_t offset)
{
#ifdef Q_OS_UNIX
    uchar number[4];
    // pread leaves the descriptor's position alone, so concurrent reads do not disturb each other.
    // A short read counts as failure.
    if (descriptor < 0 || ::pread(descriptor, number, sizeof number, offset) != ssize_t(sizeof number))
        return -1;
    // Widened from 32 unsigned bits, so no real count can equal -1.
    return qFromBigEndian<quint32>(number);
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(offset);
    return -1;
#endif
}

} // namespace

qint64 CommitCounter::read() const
{
    // The change counter at offset 24, bumped by every commit.
    return headerNumber(m_descriptor, 24);
}

qint64 CommitCounter::schemaCookie() const
{
    return headerNumber(m_descriptor, 40);
}

QString CommitCounter::fileIdentity() const
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
#else
    return {};
#endif
}

} // namespace engine
