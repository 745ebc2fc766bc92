/*
 * Draws a one-line progress bar and redraws it only when the rounded percentage changes. The
 * constructor decides once whether the stream is a terminal, show() keeps the last drawn value,
 * and the destructor uses that value to end the line.
 */
#include "tools/backup/private/terminalprogress.h"

#include <QByteArray>
#include <QString>
#include <unistd.h>

namespace backuptool {

namespace {

QString operationName(engine::BackupOperation kind)
{
    switch (kind) {
    case engine::BackupOperation::Backup:
        return QStringLiteral("Резервное копирование");
    case engine::BackupOperation::Restore:
        return QStringLiteral("Восстановление");
    case engine::BackupOperation::Verify:
        return QStringLiteral("Проверка");
    }
    return {};
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE* stream) : m_stream(stream), m_terminal(::isatty(fileno(stream)) == 1) {}

TerminalProgress::~TerminalProgress()
{
    if (m_terminal && m_shown >= 0)
        std::fputc('\n', m_stream);
}

void TerminalProgress::show(double percent, engine::BackupOperation kind)
{
    const int whole = int(percent + 0.5);
    if (!m_terminal || whole == m_shown)
        return;
    m_shown = whole;
    constexpr int width = 40;
    // Integer division rounds down, so 99% still leaves an empty cell: 99 * 40 / 100 is 39, and
    // only 100 fills all 40.
    const int filled = whole * width / 100;
    const QString line =
        QStringLiteral("\r%1 [%2%3] %4%")
            .arg(operationName(kind), QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('.')))
            .arg(whole, 3);
    std::fputs(line.toUtf8().constData(), m_stream);
    std::fflush(m_stream);
}

} // namespace backuptool
