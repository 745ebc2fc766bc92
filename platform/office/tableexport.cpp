#include "platform/office/tableexport.h"

#include "platform/office/error.h"
#include "platform/office/private/exportfile.h"

#include <numeric>

using namespace Qt::StringLiterals;

namespace office {

const std::vector<ExportFormatInfo>& exportFormats()
{
    static const std::vector<ExportFormatInfo> formats = {
        {ExportFormat::Xlsx, u"xlsx"_s, u"Книга MS Excel (*.xlsx)"_s, u"xlsx"_s},
        {ExportFormat::Docx, u"docx"_s, u"Документ MS Word (*.docx)"_s, u"docx"_s},
        {ExportFormat::Rtf, u"rtf"_s, u"Документ RTF (*.rtf)"_s, u"rtf"_s},
        {ExportFormat::Csv, u"csv"_s, u"Текст CSV, разделитель «;» (*.csv)"_s, u"csv"_s},
    };
    return formats;
}

// A format absent from the table falls back to its first entry, Xlsx.
const ExportFormatInfo& formatInfo(ExportFormat format)
{
    for (const ExportFormatInfo& info : exportFormats()) {
        if (info.format == format)
            return info;
    }
    return exportFormats().front();
}

ExportFile::ExportFile(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        fail();
}

void ExportFile::fail()
{
    // Read first, so that cancelling cannot change the reason reported.
    const QString why = m_file.errorString();
    m_file.cancelWriting();
    throw Error(u"Файл \"%1\" не записан: %2"_s.arg(m_file.fileName(), why));
}

void ExportFile::write(QByteArrayView bytes)
{
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        fail();
}

void ExportFile::commit()
{
    if (!m_file.commit())
        fail();
}

// The last row is reported too: 600 rows give calls at 256, 512 and 600. A stop leaves the writer
// as an exception.
void ExportSteps::done(int rows)
{
    // Every 256 rows: often enough for the bar, rarely enough to cost nothing.
    if (m_progress && (rows % 256 == 0 || rows == m_total) && !m_progress(rows, m_total))
        throw Error(u"Экспорт прерван"_s);
}

std::vector<int> fittedWidths(const std::vector<ExportColumn>& columns, int width)
{
    std::vector<int> widths;
    const int characters = std::accumulate(columns.begin(), columns.end(), 0,
                                           [](int sum, const ExportColumn& c) { return sum + std::max(1, c.width); });
    // Shares are rounded down but stay at least 1: widths 10 and 30 in 1000 give 250 and 750. The
    // product is taken in 64 bits, as width times characters may not fit an int.
    for (const ExportColumn& c : columns)
        widths.push_back(std::max(1, int(qint64(width) * std::max(1, c.width) / std::max(1, characters))));
    return widths;
}

void exportTable(ExportFormat format, const ExportSource& source, const QString& path, const ExportOptions& options,
                 const ExportProgress& progress)
{
    ExportFile file(path);
    ExportSteps steps(progress, source.rowCount());
    switch (format) {
    case ExportFormat::Xlsx:
        writeXlsx(source, options, file, steps);
        break;
    case ExportFormat::Docx:
        writeDocx(source, options, file, steps);
        break;
    case ExportFormat::Rtf:
        writeRtf(source, options, file, steps);
        break;
    case ExportFormat::Csv:
        writeCsv(source, options, file, steps);
        break;
    }
    file.commit();
}

} // namespace office
