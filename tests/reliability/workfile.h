#pragma once

#include "platform/engine/database.h"
#include "platform/engine/schema.h"

#include <QString>
#include <QStringList>

// The file the reliability tests work on, and what they check it with.
namespace reliability {

// A register as a department file holds one: N, the process and number that made the row, and
// a text its saves change.
inline const QString RegisterTable = QStringLiteral("Register");
engine::TableSchema registerSchema();
// A new department file holding the register; its connection is closed on return.
void createWorkFile(const QString& fileName);

// "ok", or what the engine's integrity check found.
QString integrity(const QString& fileName);

// How many saves and kills a run makes: the test's default, or RELIABILITY_SCALE times it.
int scaled(int count);

// The arguments that start this test's executable again as a worker of the given kind.
QStringList workerArguments(const QString& mode, const QStringList& arguments);

} // namespace reliability
