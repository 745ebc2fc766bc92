#pragma once

#include <QProcess>
#include <QString>

// The text of a PDF's pages as a reader's text extraction gives it (poppler's pdftotext).
inline QString pdfText(const QString& path, int firstPage = 0, int lastPage = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        arguments << QStringLiteral("-l") << QString::number(lastPage);
    arguments << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The number of pages pdftotext separates with form feeds.
inline int pdfPageCount(const QString& path)
{
    return int(pdfText(path).count(QChar(u'\f')));
}
