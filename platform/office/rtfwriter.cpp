#include "exportfile.h"

#include <charconv>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// A4 landscape with 1 cm margins, in twips.
constexpr int pageWidth = 16838;
constexpr int pageHeight = 11906;
constexpr int margin = 567;

QByteArray unitText(char16_t u)
{
    char digits[16] = {'\\', 'u'};
    char* end = std::to_chars(digits + 2, digits + sizeof digits - 1, int(qint16(u))).ptr;
    *end++ = '?';
    return QByteArray(digits, end - digits);
}

void appendUnit(QByteArray& out, char16_t u)
{
    // Cyrillic and the other two-byte characters come from a table made once.
    static const std::vector<QByteArray> common = [] {
        std::vector<QByteArray> table(0x800);
        for (char16_t c = 0x80; c < 0x800; ++c)
            table[c] = unitText(c);
        return table;
    }();
    out += u < 0x800 ? common[u] : unitText(u);
}

// Every character beyond ASCII as \uN? (N as a signed 16-bit number, each half of a surrogate
// pair on its own), so no reader depends on a code page; control characters are dropped.
// Read straight from UTF-8, which the text arrives in.
void appendText(QByteArray& out, QByteArrayView text)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const auto* end = p + text.size();
    const auto* plain = p; // start of the printable ASCII not yet copied
    const auto flush = [&] {
        out.append(reinterpret_cast<const char*>(plain), p - plain);
    };
    while (p < end) {
        const uchar c = *p;
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}') {
            ++p;
            continue;
        }
        flush();
        if (c < 0x80) {
            ++p;
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += char(c);
            } else if (c == '\n') {
                out += "\\line ";
            } else if (c == '\t') {
                out += "\\tab ";
            }
            plain = p;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (end - p < length) { // a cut sequence: the text ends here
            plain = p = end;
            break;
        }
        char32_t code = c & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        p += length;
        plain = p;
        if (code >= 0x10000) {
            appendUnit(out, char16_t(0xD800 + ((code - 0x10000) >> 10)));
            appendUnit(out, char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            appendUnit(out, char16_t(code));
        }
    }
    flush();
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
            appendText(out, column.title.toUtf8());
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
            appendText(out, source.utf8(r, int(c)));
            out += "\\cell\n";
        }
        out += "\\row\n";
        if (out.size() > 1 << 20) {
            file.write(out);
            out.truncate(0); // keeps its capacity for the next rows
        }
        steps.done(r + 1);
    }
    out += "\\pard\\par\n}\n";
    file.write(out);
}

} // namespace office
