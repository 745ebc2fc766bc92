#pragma once

#include "platform/office/exportsource.h"

#include <QString>
#include <functional>
#include <vector>

namespace office {

enum class ExportFormat
{
    Xlsx,
    Docx,
    Rtf,
    Csv
};

struct ExportFormatInfo
{
    ExportFormat format;
    QString key;    // as settings keep it
    QString title;  // as the dialog offers it
    QString suffix; // without the point
};
const std::vector<ExportFormatInfo>& exportFormats();
const ExportFormatInfo& formatInfo(ExportFormat format);

struct ExportOptions
{
    bool header = true; // a first row of column titles
    QString sheetName;  // of a workbook; cut and cleaned to what a sheet name may be
};

// Called as rows are written; returns false to stop. total is the source's row count.
using ExportProgress = std::function<bool(int done, int total)>;

// Writes the whole source to path in the format, through a temporary file that replaces path
// only when everything was written: a failed or stopped export leaves an existing file as it
// was. Throws office::Error telling what went wrong ("Экспорт прерван" when stopped).
void exportTable(ExportFormat format, const ExportSource& source, const QString& path, const ExportOptions& options,
                 const ExportProgress& progress = {});

} // namespace office
