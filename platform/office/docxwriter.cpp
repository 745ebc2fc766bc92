/*
 * Builds a Word document holding one table and hands it to the export file. writeDocx grows the
 * document XML as UTF-8 in a single QByteArray: tableStart opens the body and the table,
 * appendCell and appendRuns add the rows, and documentEnd closes what tableStart opened. MemoryZip
 * then packs that text with two constant parts and gives back the package bytes. The file is
 * written last, so a failure while packing leaves it untouched by this code.
 */
#include "platform/office/error.h"
#include "platform/office/private/exportfile.h"

#include <zip.h>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// With the margin on both sides the table gets 16838 - 2 * 567 = 15704 twips of width.
constexpr int pageWidth = 16838; // A4 landscape, twips
constexpr int pageHeight = 11906;
constexpr int margin = 567;

// The part names here must match the names given to MemoryZip::add(), apart from the leading
// slash, or Word cannot open the package.
const char contentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The relationship by which a reader finds the main part; its target is relative to the package
// root.
const char packageRelationships[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// The runs of a paragraph from UTF-8 text: escaped for XML, line breaks and tabs as their
// elements, characters XML cannot carry (controls, U+FFFE and U+FFFF) dropped.
void appendRuns(QByteArray& out, QByteArrayView text, bool bold)
{
    // xml:space="preserve" keeps leading, trailing and repeated blanks, which Word would otherwise
    // trim.
    out += bold ? "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" : "<w:r><w:t xml:space=\"preserve\">";
    qsizetype plain = 0; // start of the bytes not yet copied
    // Copies the untouched bytes before the special one, then its replacement, and moves plain
    // past it. For "a<b" the call at 1 appends "a" and "&lt;" and sets plain to 2; the "b" follows
    // after the loop.
    const auto replace = [&](qsizetype at, qsizetype length, const char* with) {
        out += text.sliced(plain, at - plain);
        out += with;
        plain = at + length;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and pass unchanged; 0xEF alone
        // needs a closer look, since U+FFFE and U+FFFF start with it.
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != 0xEF)
            continue;
        switch (c) {
        case '&':
            replace(i, 1, "&amp;");
            break;
        case '<':
            replace(i, 1, "&lt;");
            break;
        case '>':
            replace(i, 1, "&gt;");
            break;
        case '\n':
            // A break is a sibling of w:t, not its content, so the text element is closed before
            // it and a new one opened after.
            replace(i, 1, "</w:t><w:br/><w:t xml:space=\"preserve\">");
            break;
        case '\t':
            replace(i, 1, "</w:t><w:tab/><w:t xml:space=\"preserve\">");
            break;
        case 0xEF:
            // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking the last bit matches both. Other
            // characters starting with EF are left alone and get copied with the plain bytes, as
            // plain has not moved.
            if (i + 2 < text.size() && uchar(text[i + 1]) == 0xBF && (uchar(text[i + 2]) & 0xFE) == 0xBE) {
                replace(i, 3, "");
                // With the loop's own step this passes all three bytes.
                i += 2;
            }
            break;
        default:
            // A carriage return ends here too, so "\r\n" gives one line break.
            replace(i, 1, "");
            break; // other control characters
        }
    }
    out += text.sliced(plain);
    out += "</w:t></w:r>";
}

// Appends one complete cell. The paragraph is written even for empty text, because a table cell
// must contain one. A header cell is centred and bold.
void appendCell(QByteArray& out, int width, QByteArrayView text, bool header)
{
    out += "<w:tc><w:tcPr><w:tcW w:w=\"";
    out += QByteArray::number(width);
    out += "\" w:type=\"dxa\"/></w:tcPr><w:p>";
    if (header)
        out += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    appendRuns(out, text, header);
    out += "</w:p></w:tc>";
}

// Leaves w:tbl and w:body open for the rows; documentEnd() has to follow. The fixed layout makes
// Word keep the given widths instead of fitting them to the content.
QByteArray tableStart(const std::vector<int>& widths)
{
    QByteArray out = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                     R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>)";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += QByteArray("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
    out += R"(</w:tblBorders><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>)";
    for (const int width : widths)
        out += "<w:gridCol w:w=\"" + QByteArray::number(width) + "\"/>";
    return out + "</w:tblGrid>";
}

// The section properties must be the last element of the body, so nothing can be appended after
// this text.
QByteArray documentEnd()
{
    const QByteArray m = QByteArray::number(margin);
    return "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"" + QByteArray::number(pageWidth) + "\" w:h=\"" +
           QByteArray::number(pageHeight) + "\" w:orient=\"landscape\"/><w:pgMar w:top=\"" + m + "\" w:right=\"" + m +
           "\" w:bottom=\"" + m + "\" w:left=\"" + m +
           "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>"
           "</w:body></w:document>";
}

// The package is put together in memory, then goes to the file in one write.
class MemoryZip
{
public:
    // Opens an empty archive over a growing memory buffer.
    MemoryZip()
    {
        zip_error_t error;
        zip_error_init(&error);
        m_source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (m_source)
            m_zip = zip_open_from_source(m_source, ZIP_TRUNCATE, &error);
        zip_error_fini(&error);
        if (!m_zip)
            throw Error(u"Документ MS Word не собирается: ошибка библиотеки zip"_s);
        // The archive owns the source once opened, and zip_close() releases that reference. This
        // second one keeps the buffer alive so close() can read it back.
        zip_source_keep(m_source);
    }
    // m_zip is still set only when close() was not reached or failed; the archive is then dropped
    // without being written. The reference taken in the constructor is released in either case.
    ~MemoryZip()
    {
        if (m_zip)
            zip_discard(m_zip);
        zip_source_free(m_source);
    }

    // The bytes are not copied: data must stay alive and unchanged until close() has run, since
    // libzip reads it only then.
    void add(const char* name, const QByteArray& data)
    {
        zip_source_t* part = zip_source_buffer(m_zip, data.constData(), zip_uint64_t(data.size()), 0);
        // After a successful zip_file_add() the archive owns the part; after a failure it is still
        // ours to free. Freeing null does nothing.
        if (!part || zip_file_add(m_zip, name, part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            throw Error(u"Документ MS Word не собирается: %1"_s.arg(QString::fromUtf8(zip_strerror(m_zip))));
        }
    }

    // Writes the archive into the buffer and returns the buffer's bytes. To be called once, after
    // the last add().
    QByteArray close()
    {
        if (zip_close(m_zip) != 0)
            throw Error(u"Документ MS Word не собирается: %1"_s.arg(QString::fromUtf8(zip_strerror(m_zip))));
        // A successful zip_close() has freed the archive, so the destructor must not discard it.
        // After a failed one the pointer stays, for the error text and for the destructor.
        m_zip = nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        QByteArray bytes;
        if (zip_source_stat(m_source, &stat) != 0 || zip_source_open(m_source) != 0)
            throw Error(u"Документ MS Word не собирается: ошибка библиотеки zip"_s);
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_source_read(m_source, bytes.data(), stat.size);
        zip_source_close(m_source);
        // Catches a read error (-1) as well as a short read.
        if (got != zip_int64_t(stat.size))
            throw Error(u"Документ MS Word не собирается: ошибка библиотеки zip"_s);
        return bytes;
    }

private:
    zip_source_t* m_source = nullptr;
    zip_t* m_zip = nullptr;
};

} // namespace

void writeDocx(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps)
{
    const std::vector<ExportColumn>& columns = source.columns();
    // One width per column is relied on: the grid and the cells both take widths[c].
    const std::vector<int> widths = fittedWidths(columns, pageWidth - 2 * margin);
    QByteArray document = tableStart(widths);
    if (options.header) {
        // w:tblHeader repeats this row at the top of every page the table runs over.
        document += "<w:tr><w:trPr><w:tblHeader/></w:trPr>";
        for (std::size_t c = 0; c < columns.size(); ++c)
            appendCell(document, widths[c], columns[c].title.toUtf8(), true);
        document += "</w:tr>";
    }
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        document += "<w:tr>";
        // The view from utf8() lasts only until the next call; appendCell() copies its bytes into
        // the document before that.
        for (std::size_t c = 0; c < columns.size(); ++c)
            appendCell(document, widths[c], source.utf8(r, int(c)), false);
        document += "</w:tr>";
        steps.done(r + 1);
    }
    document += documentEnd();

    MemoryZip zip;
    // Wraps the constant without copying; the 1 taken off is the terminating zero, which must not
    // get into the part.
    const QByteArray types = QByteArray::fromRawData(contentTypes, sizeof contentTypes - 1);
    const QByteArray relationships = QByteArray::fromRawData(packageRelationships, sizeof packageRelationships - 1);
    zip.add("[Content_Types].xml", types);
    zip.add("_rels/.rels", relationships);
    zip.add("word/document.xml", document);
    // document, types and relationships are still in scope here, as close() needs.
    file.write(zip.close());
}

} // namespace office
