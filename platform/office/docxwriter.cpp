#include "error.h"
#include "exportfile.h"

#include <zip.h>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr int pageWidth = 16838; // A4 landscape, twips
constexpr int pageHeight = 11906;
constexpr int margin = 567;

const char contentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

const char packageRelationships[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// The runs of a paragraph: text escaped for XML, line breaks and tabs as their elements,
// characters XML cannot carry (controls, lone surrogates, U+FFFE and U+FFFF) dropped.
void appendRuns(QByteArray& out, const QString& text, bool bold)
{
    out += bold ? "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" : "<w:r><w:t xml:space=\"preserve\">";
    QString chunk;
    chunk.reserve(text.size() + 16);
    const auto flush = [&] {
        out += chunk.toUtf8();
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&': chunk += u"&amp;"_s; continue;
        case u'<': chunk += u"&lt;"_s; continue;
        case u'>': chunk += u"&gt;"_s; continue;
        case u'\r': continue;
        case u'\n':
            flush();
            out += "</w:t><w:br/><w:t xml:space=\"preserve\">";
            continue;
        case u'\t':
            flush();
            out += "</w:t><w:tab/><w:t xml:space=\"preserve\">";
            continue;
        case 0xFFFE:
        case 0xFFFF: continue;
        default: break;
        }
        if (c.unicode() < 0x20)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            chunk += c;
            chunk += text[++i];
        } else if (!c.isSurrogate()) {
            chunk += c;
        }
    }
    flush();
    out += "</w:t></w:r>";
}

void appendRow(QByteArray& out, const std::vector<int>& widths, const std::vector<QString>& cells, bool header)
{
    out += header ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
    for (std::size_t c = 0; c < cells.size(); ++c) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"" + QByteArray::number(widths[c]) + "\" w:type=\"dxa\"/></w:tcPr><w:p>";
        if (header)
            out += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
        appendRuns(out, cells[c], header);
        out += "</w:p></w:tc>";
    }
    out += "</w:tr>";
}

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

QByteArray documentEnd()
{
    const QByteArray m = QByteArray::number(margin);
    return "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"" + QByteArray::number(pageWidth) + "\" w:h=\""
        + QByteArray::number(pageHeight) + "\" w:orient=\"landscape\"/><w:pgMar w:top=\"" + m + "\" w:right=\"" + m
        + "\" w:bottom=\"" + m + "\" w:left=\"" + m + "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>"
          "</w:body></w:document>";
}

// The package is put together in memory, then goes to the file in one write.
class MemoryZip
{
public:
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
        zip_source_keep(m_source);
    }
    ~MemoryZip()
    {
        if (m_zip)
            zip_discard(m_zip);
        zip_source_free(m_source);
    }

    void add(const char* name, const QByteArray& data)
    {
        zip_source_t* part = zip_source_buffer(m_zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!part || zip_file_add(m_zip, name, part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            throw Error(u"Документ MS Word не собирается: %1"_s.arg(QString::fromUtf8(zip_strerror(m_zip))));
        }
    }

    QByteArray close()
    {
        if (zip_close(m_zip) != 0)
            throw Error(u"Документ MS Word не собирается: %1"_s.arg(QString::fromUtf8(zip_strerror(m_zip))));
        m_zip = nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        QByteArray bytes;
        if (zip_source_stat(m_source, &stat) != 0 || zip_source_open(m_source) != 0)
            throw Error(u"Документ MS Word не собирается: ошибка библиотеки zip"_s);
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_source_read(m_source, bytes.data(), stat.size);
        zip_source_close(m_source);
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
    const std::vector<int> widths = fittedWidths(columns, pageWidth - 2 * margin);
    QByteArray document = tableStart(widths);
    std::vector<QString> cells(columns.size());
    if (options.header) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            cells[c] = columns[c].title;
        appendRow(document, widths, cells, true);
    }
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            cells[c] = cellText(source.value(r, int(c)));
        appendRow(document, widths, cells, false);
        steps.done(r + 1);
    }
    document += documentEnd();

    MemoryZip zip;
    const QByteArray types = QByteArray::fromRawData(contentTypes, sizeof contentTypes - 1);
    const QByteArray relationships = QByteArray::fromRawData(packageRelationships, sizeof packageRelationships - 1);
    zip.add("[Content_Types].xml", types);
    zip.add("_rels/.rels", relationships);
    zip.add("word/document.xml", document);
    file.write(zip.close());
}

} // namespace office
