#include "exportfile.h"

using namespace Qt::StringLiterals;

namespace office {

namespace {

// RFC 4180 with ";" between fields, as a Russian spreadsheet program reads it.
void appendField(QString& line, const QString& text)
{
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        line += u'"';
        line += QString(text).replace(u"\""_s, u"\"\""_s);
        line += u'"';
    } else {
        line += text;
    }
}

} // namespace

void writeCsv(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps)
{
    // The byte order mark tells the spreadsheet program the text is UTF-8, not its code page.
    file.write("\xEF\xBB\xBF");
    const std::vector<ExportColumn>& columns = source.columns();
    QString line;
    QByteArray pending;
    const auto endLine = [&] {
        line += u"\r\n"_s;
        pending += line.toUtf8();
        line.clear();
        if (pending.size() > 1 << 20) {
            file.write(pending);
            pending.clear();
        }
    };
    if (options.header) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += u';';
            appendField(line, QString(columns[c].title).replace(u'\n', u' '));
        }
        endLine();
    }
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += u';';
            appendField(line, cellText(source.value(r, int(c))));
        }
        endLine();
        steps.done(r + 1);
    }
    file.write(pending);
}

} // namespace office
