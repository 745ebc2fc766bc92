#include "platform/office/private/exportfile.h"

using namespace Qt::StringLiterals;

namespace office {

namespace {

// RFC 4180 with ";" between fields, as a Russian spreadsheet program reads it. Written into room
// made once for the field: a quoted field grows at most to twice its size and its two quotes.
void appendField(QByteArray& out, QByteArrayView text)
{
    const auto special = [](char c) { return c == ';' || c == '"' || c == '\n' || c == '\r'; };
    const bool quote = std::any_of(text.begin(), text.end(), special);
    if (!quote) {
        out += text;
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + 2 * text.size() + 2);
    char* o = out.data() + at;
    *o++ = '"';
    for (const char c : text) {
        if (c == '"')
            *o++ = '"';
        *o++ = c;
    }
    *o++ = '"';
    out.truncate(o - out.constData());
}

} // namespace

void writeCsv(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps)
{
    // The byte order mark tells the spreadsheet program the text is UTF-8, not its code page.
    QByteArray out = "\xEF\xBB\xBF";
    const std::vector<ExportColumn>& columns = source.columns();
    if (options.header) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out += ';';
            appendField(out, QString(columns[c].title).replace(u'\n', u' ').toUtf8());
        }
        out += "\r\n";
    }
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out += ';';
            appendField(out, source.utf8(r, int(c)));
        }
        out += "\r\n";
        if (out.size() > 1 << 20) {
            file.write(out);
            out.truncate(0); // keeps its capacity for the next rows
        }
        steps.done(r + 1);
    }
    file.write(out);
}

} // namespace office
