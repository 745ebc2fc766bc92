#include "platform/engine/commitcounter.h"

#include "platform/engine/database.h"

#include <QFile>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <fcntl.h>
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

qint64 CommitCounter::read() const
{
#ifdef Q_OS_UNIX
    // The file header keeps a big-endian change counter at offset 24, bumped by every commit.
    uchar counter[4];
    if (m_descriptor < 0 || ::pread(m_descriptor, counter, sizeof counter, 24) != ssize_t(sizeof counter))
        return -1;
    return qFromBigEndian<quint32>(counter);
#else
    return -1;
#endif
}

} // namespace engine
