#pragma once

#include "platform/engine/backup.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdio>

// kelmarin-backup: backs up, restores, verifies and lists engine backups from a script, and
// copies a department between a file and a database on a PostgreSQL server.
namespace backuptool {

enum class Action
{
    Help,
    Backup,
    Restore,
    Verify,
    List,
    Copy
};

struct Invocation
{
    Action action = Action::Help;
    QStringList files;
    engine::BackupOptions options{engine::CompressionMethod::Zlib, 6};
};

enum ExitCode
{
    Done = 0,
    Failed = 1,
    Usage = 2
};

QString usage();

// Reads the arguments after the program's name; returns the usage error, empty when valid.
QString parse(const QStringList& arguments, Invocation& invocation);

// Runs the invocation; a progress bar goes to err when it is a terminal. Stops, leaving
// nothing behind, once cancelled becomes true (an interrupt or a termination signal).
int run(const Invocation& invocation, std::FILE* out, std::FILE* err, const std::atomic<bool>& cancelled);

} // namespace backuptool
