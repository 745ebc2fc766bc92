#include "exportfile.h"

#include <charconv>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// A4 landscape with 1 cm margins, in twips.
constexpr int pageWidth = 16838;
constexpr int pageHeight = 11906;
constexpr int margin = 567;

// Every character beyond ASCII as \uN? (N as a signed 16-bit number, each half of a surrogate
// pair on its own), so no reader depends on a code page; control characters are dropped.
void appendText(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20 || u == 0x7F) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            char digits[16] = {'\\', 'u'};
            char* end = std::to_chars(digits + 2, digits + sizeof digits - 1, int(qint16(u))).ptr;
            *end++ = '?';
            out.append(digits, end - digits);
        }
    }
}

QByteArray rowStart(const std::vector<int>& widths, bool header)
{
    QByteArray out = "\\trowd\\trgaph57\\trleft0";
    if (header)
        out += "\\trhdr";
    int right = 0;
    for (const int width : widths) {
        right += width;
        out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx";
        out += QByteArray::number(right);
    }
    return out + "\n";
}

} // namespace

void writeRtf(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps)
{
    const std::vector<ExportColumn>& columns = source.columns();
    const std::vector<int> widths = fittedWidths(columns, pageWidth - 2 * margin);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n"
                     "\\paperw" + QByteArray::number(pageWidth) + "\\paperh" + QByteArray::number(pageHeight)
        + "\\margl" + QByteArray::number(margin) + "\\margr" + QByteArray::number(margin)
        + "\\margt" + QByteArray::number(margin) + "\\margb" + QByteArray::number(margin) + "\\landscape\n"
        + "\\f0\\fs16\n";
    if (options.header) {
        out += rowStart(widths, true);
        for (const ExportColumn& column : columns) {
            out += "\\pard\\intbl\\qc\\b ";
            appendText(out, column.title);
            out += "\\b0\\cell\n";
        }
        out += "\\row\n";
    }
    const QByteArray start = rowStart(widths, false);
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        out += start;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            out += "\\pard\\intbl ";
            appendText(out, cellText(source.value(r, int(c))));
            out += "\\cell\n";
        }
        out += "\\row\n";
        if (out.size() > 1 << 20) {
            file.write(out);
            out.clear();
        }
        steps.done(r + 1);
    }
    out += "\\pard\\par\n}\n";
    file.write(out);
}

} // namespace office
