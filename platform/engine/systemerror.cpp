/*
 * Turns a failed write into an exception whose text names the cause in Russian. The write captures
 * errno, the code is translated where it is known, and the device's own message is used when errno
 * holds nothing.
 */
#include "platform/engine/private/systemerror.h"
#include "platform/engine/error.h"
#include "platform/engine/private/filebeside.h"

#include <cerrno>
#include <cstring>

namespace engine {

QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case 0:
        return {};
    case ENOSPC:
        return QStringLiteral("на диске нет свободного места");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота пользователя");
    case EFBIG:
        return QStringLiteral("файл больше допустимого размера (ограничение размера файла)");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода на диске");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QString failureReason(const QIODevice& out, int errorNumber)
{
    const QString cause = systemErrorText(errorNumber);
    return cause.isEmpty() ? out.errorString() : cause;
}

void writeAll(QIODevice& out, const char* data, qint64 size, const QString& shownName)
{
    // Cleared first because a successful call need not reset errno, and a stale code would then be
    // reported as the cause.
    errno = 0;
    if (out.write(data, size) != size) {
        // Saved at once, since building the message may itself change errno.
        const int cause = errno;
        throw Error(writeFailure(shownName, failureReason(out, cause)));
    }
}

} // namespace engine
