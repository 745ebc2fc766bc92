#pragma once

#include "platform/engine/backup.h"

#include <cstdio>

namespace backuptool {

// A progress bar redrawn in place on a terminal; silent when the stream is not one, so that
// a job run by cron mails nothing but failures.
class TerminalProgress
{
public:
    explicit TerminalProgress(std::FILE* stream);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void show(double percent, engine::BackupOperation kind);

private:
    std::FILE* m_stream;
    bool m_terminal;
    int m_shown = -1;
};

} // namespace backuptool
