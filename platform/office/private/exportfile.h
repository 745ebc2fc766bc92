#pragma once

#include "platform/office/tableexport.h"

#include <QSaveFile>

namespace office {

// The file an export writes, through QSaveFile. Every failure throws office::Error naming the
// file; nothing replaces the target before commit().
class ExportFile
{
public:
    explicit ExportFile(const QString& path);
    void write(QByteArrayView bytes);
    void commit();

private:
    [[noreturn]] void fail();
    QSaveFile m_file;
};

// Tells the progress every so many rows and throws when it asks to stop.
class ExportSteps
{
public:
    ExportSteps(const ExportProgress& progress, int total) : m_progress(progress), m_total(total) {}
    void done(int rows);

private:
    const ExportProgress& m_progress;
    int m_total;
};

// The writers behind exportTable(), each for its format.
void writeCsv(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps);
void writeRtf(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps);
void writeDocx(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps);
void writeXlsx(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps);

// Column widths in twips, in proportion to the widths in characters and fitted to width.
std::vector<int> fittedWidths(const std::vector<ExportColumn>& columns, int width);

} // namespace office
