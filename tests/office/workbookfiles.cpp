/*
 * Builds the XML parts of a one-sheet workbook in memory and packs named parts into a zip file.
 * The two steps meet only in the list of name and bytes pairs, so a caller can change, drop or add
 * parts between them. The caller's fragments go into the XML exactly as given, without escaping or
 * checking, so malformed input gives a malformed workbook. Packing knows nothing of workbooks and
 * reports failures by throwing std::runtime_error.
 */
#include "tests/office/workbookfiles.h"

#include <QFile>
#include <zip.h>

#include <stdexcept>

Parts workbookParts(const SheetParts& s)
{
    // Prefix for the targets in the workbook's relationships. The styles target becomes
    // "/xl/styles.xml" from the package root when absolute, or "styles.xml" relative to xl/
    // otherwise; both name the same part.
    const QByteArray target = s.absoluteTargets ? "/xl/" : "";
    Parts parts;
    // Types is left empty: no part has a content type declared, so only the relationships lead
    // from the package to its sheet.
    parts.emplace_back(
        QStringLiteral("[Content_Types].xml"),
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
    parts.emplace_back(
        QStringLiteral("_rels/.rels"),
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target=")" +
            QByteArray(s.absoluteTargets ? "/" : "") + R"(xl/workbook.xml"/></Relationships>)");
    parts.emplace_back(
        QStringLiteral("xl/workbook.xml"),
        R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
            QByteArray(s.date1904 ? R"(<workbookPr date1904="1"/>)" : "") +
            R"(<sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    // The ids must stay in step with the workbook part, whose only sheet refers to rId1.
    QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target=")" +
        target +
        R"(worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target=")" +
        target + R"(styles.xml"/>)";
    // The relationship and its part are added together or not at all, so an empty sharedStrings
    // never leaves a target without a part.
    if (!s.sharedStrings.isEmpty()) {
        rels +=
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target=")" +
            target + R"(sharedStrings.xml"/>)";
        parts.emplace_back(QStringLiteral("xl/sharedStrings.xml"),
                           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                               s.sharedStrings + "</sst>");
    }
    parts.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>");
    // The styles part is written even when numFmts is empty, because its relationship above is
    // unconditional.
    parts.emplace_back(QStringLiteral("xl/styles.xml"),
                       R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts>)" +
                           s.numFmts + "</numFmts><cellXfs>" + s.cellXfs + "</cellXfs></styleSheet>");
    parts.emplace_back(
        QStringLiteral("xl/worksheets/sheet1.xml"),
        R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
            s.beforeSheetData + "<sheetData>" + s.sheetData + "</sheetData></worksheet>");
    return parts;
}

void writeZip(const QString& path, const Parts& parts, bool stored)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open");
    for (const auto& [name, data] : parts) {
        // The last argument 0 means libzip does not take over the bytes. It reads them only in
        // zip_close, so parts must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // Without ZIP_FL_OVERWRITE a second part of the same name is refused, which gives a
        // negative index and the throw below.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add");
        if (stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // libzip writes the archive here, so errors such as an unwritable folder may show up only now.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
}
