#include "platform/office/private/exportfile.h"

#include <charconv>
#include <cstring>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// A4 landscape with 1 cm margins, in twips.
constexpr int pageWidth = 16838;
constexpr int pageHeight = 11906;
constexpr int margin = 567;

// Writes \uN? for one UTF-16 unit (N as a signed 16-bit number); at most 8 characters.
char* putUnit(char* out, char16_t u)
{
    *out++ = '\\';
    *out++ = 'u';
    out = std::to_chars(out, out + 6, int(qint16(u))).ptr;
    *out++ = '?';
    return out;
}

// Every character beyond ASCII as \uN? (each half of a surrogate pair on its own), so no reader
// depends on a code page; control characters are dropped. Read straight from the UTF-8 the text
// arrives in and written into room made once for the text, not a character at a time.
void appendText(QByteArray& out, QByteArrayView text)
{
    // The most a byte of UTF-8 grows to is a line break's 6 characters.
    constexpr qsizetype growth = 6;
    const qsizetype at = out.size();
    out.resize(at + text.size() * growth);
    char* o = out.data() + at;
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const auto* end = p + text.size();
    const auto put = [&](const char* literal, std::size_t size) {
        std::memcpy(o, literal, size);
        o += size;
    };
    while (p < end) {
        const uchar c = *p;
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}') {
            *o++ = char(c);
            ++p;
            continue;
        }
        if (c < 0x80) {
            ++p;
            if (c == '\\' || c == '{' || c == '}') {
                *o++ = '\\';
                *o++ = char(c);
            } else if (c == '\n') {
                put("\\line ", 6);
            } else if (c == '\t') {
                put("\\tab ", 5);
            }
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (end - p < length) // a cut sequence: the text ends here
            break;
        char32_t code = c & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        p += length;
        if (code >= 0x10000) {
            o = putUnit(o, char16_t(0xD800 + ((code - 0x10000) >> 10)));
            o = putUnit(o, char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            o = putUnit(o, char16_t(code));
        }
    }
    out.truncate(o - out.constData());
}

QByteArray rowStart(const std::vector<int>& widths, bool header)
{
    QByteArray out = "\\trowd\\trgaph57\\trleft0";
    if (header)
        out += "\\trhdr";
    int right = 0;
    for (const int width : widths) {
        right += width;
        out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\c"
               "ellx";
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
                     "\\paperw" +
                     QByteArray::number(pageWidth) + "\\paperh" + QByteArray::number(pageHeight) + "\\margl" +
                     QByteArray::number(margin) + "\\margr" + QByteArray::number(margin) + "\\margt" +
                     QByteArray::number(margin) + "\\margb" + QByteArray::number(margin) + "\\landscape\n" +
                     "\\f0\\fs16\n";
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
