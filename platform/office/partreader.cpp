/*
 * Pulls the XML tokens of one zip entry, giving the parser another piece only when it runs dry.
 * text() and skip() advance through next(), so they share its parser position, refilling and
 * errors. Both expect the parser on a start element and leave it on the matching end.
 */
#include "platform/office/private/partreader.h"

#include "platform/office/error.h"
#include "platform/office/private/ziparchive.h"

using namespace Qt::StringLiterals;

namespace office {

PartReader::PartReader(const ZipArchive& archive, const QString& part) : m_entry(archive.open(part)), m_part(part) {}

PartReader::~PartReader() = default;

void PartReader::fail() const
{
    throw Error(
        u"Файл повреждён: часть \"%1\" (строка %2): %3"_s.arg(m_part).arg(m_xml.lineNumber()).arg(m_xml.errorString()));
}

bool PartReader::next()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::DTD)
            throw Error(
                u"Файл отклонён: часть \"%1\" объявляет тип документа (DTD), чего в книгах не бывает"_s.arg(m_part));
        if (token == QXmlStreamReader::EndDocument)
            return false;
        if (token != QXmlStreamReader::Invalid)
            return true;
        // Running out of input is the one error the parser recovers from, once addData() brings
        // more; any other is final.
        if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_ended)
            fail();
        const QByteArray more = m_entry->next();
        if (more.isEmpty())
            m_ended = true; // the next read reports the document cut short
        else
            m_xml.addData(more);
    }
}

QStringView PartReader::text()
{
    m_text.resize(0); // keeps its room
    int depth = 0;
    while (next()) {
        // Depth counts open children, so only the element's own end meets zero: <a>x<b>y</b>z</a>
        // gives "xz".
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement() && depth-- == 0)
            break;
        else if (m_xml.isCharacters() && depth == 0)
            m_text += m_xml.text();
    }
    return m_text;
}

void PartReader::skip()
{
    int depth = 0;
    while (next()) {
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement() && depth-- == 0)
            return;
    }
}

} // namespace office
