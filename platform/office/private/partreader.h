#pragma once

#include <QXmlStreamReader>
#include <memory>

namespace office {

class ZipArchive;
class ZipEntry;

// The XML of one part of a workbook, pulled from the zip as the parser needs it. A document
// type declaration is refused: the parts of a workbook have none, and one is how entity
// expansion bombs come.
class PartReader
{
public:
    PartReader(const ZipArchive& archive, const QString& part);
    ~PartReader();

    // The next token; false at the end of the part. Throws office::Error when the XML is not
    // well formed or the zip data is damaged.
    bool next();
    QXmlStreamReader& xml() { return m_xml; }
    bool isStart(QStringView localName) const { return m_xml.isStartElement() && sameName(m_xml.name(), localName); }
    bool isEnd(QStringView localName) const { return m_xml.isEndElement() && sameName(m_xml.name(), localName); }
    // The text of the current element up to its end, child elements skipped; valid until the
    // next call (it is kept in one buffer, not made anew for every element).
    QStringView text();
    // Leaves the current element with everything inside it.
    void skip();

private:
    // Names are short ("c", "v", "row"): compared in place, a million times a sheet.
    static bool sameName(QStringView a, QStringView b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    [[noreturn]] void fail() const;
    std::unique_ptr<ZipEntry> m_entry;
    QString m_part;
    QXmlStreamReader m_xml;
    bool m_ended = false;
    QString m_text;
};

} // namespace office
