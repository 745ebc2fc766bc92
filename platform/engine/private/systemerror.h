#pragma once

#include <QIODevice>
#include <QString>

namespace engine {

// The cause the system gave for a failed file operation (an errno value), in the users' words
// for the causes a user can act on (no space, quota, file-size limit, read-only disk); the
// system's own text for the rest, and empty for 0.
QString systemErrorText(int errorNumber);

// Writes all of size bytes to out, or throws Error naming shownName and the cause. A short
// write (the disk filled up half way) is told by the system's cause, which Qt does not keep.
void writeAll(QIODevice& out, const char* data, qint64 size, const QString& shownName);

// Why out failed, the system's cause read right after the failing call preferred to the
// device's text (which is "Unknown error" after a short write).
QString failureReason(const QIODevice& out, int errorNumber);

} // namespace engine
