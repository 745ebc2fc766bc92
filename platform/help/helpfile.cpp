#include "platform/help/helpfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace help {

namespace {

const auto helpElement = u"help"_s;
const auto topicElement = u"topic"_s;
const auto bodyElement = u"body"_s;

// Copies the body's children as HTML and collects their text, so searching needs no renderer.
void readBody(QXmlStreamReader& xml, HelpTopic& topic)
{
    QString html;
    QXmlStreamWriter writer(&html);
    writer.setAutoFormatting(false);
    int depth = 0;
    // Broken XML ends this loop before html is set; the reader keeps its error, and parse reports
    // it after its own loop.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            writer.writeStartElement(xml.name().toString());
            writer.writeAttributes(xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            // Depth counts elements opened inside the body, so an end tag at depth 0 is the body's
            // own. The reader is left on it, and parse goes on from there.
            if (depth == 0) {
                topic.html = html;
                topic.plainText = topic.plainText.simplified();
                return;
            }
            --depth;
            writer.writeEndElement();
            // Words of adjacent blocks must not run together in the searched text.
            topic.plainText += u' ';
            break;
        case QXmlStreamReader::Characters:
            // The reader hands over decoded text and writeCharacters escapes it again for the
            // HTML, while plainText takes it decoded, as a user would type it.
            writer.writeCharacters(xml.text().toString());
            topic.plainText += xml.text();
            break;
        case QXmlStreamReader::EntityReference:
            writer.writeEntityReference(xml.name().toString());
            break;
        default:
            break;
        }
    }
}

// Searching ignores case and the dots over Ё, as Russian readers do.
QString folded(const QString& text)
{
    // Folding comes first because it turns a capital Ё into ё, which the replacement then catches.
    return text.toCaseFolded().replace(u'ё', u'е');
}

std::optional<int> contextOf(const QXmlStreamReader& xml)
{
    bool ok = false;
    // A missing attribute gives an empty view, which toInt rejects just like a malformed number.
    const int context = xml.attributes().value(u"context"_s).toInt(&ok);
    if (!ok || context <= 0)
        return std::nullopt;
    return context;
}

} // namespace

HelpFile::LoadResult HelpFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    return parse(file.readAll());
}

HelpFile::LoadResult HelpFile::parse(const QByteArray& content)
{
    HelpFile help;
    QXmlStreamReader xml(content);
    std::vector<int> open; // indexes of the topics being read, outermost first
    // Returns an empty HelpFile with the message, so topics read before the failure do not reach
    // the caller.
    auto fail = [&xml](const QString& why) {
        return LoadResult{{}, u"строка %1: %2"_s.arg(xml.lineNumber()).arg(why)};
    };

    // Either broken XML or a different root element leads here; hasError() tells them apart.
    if (!xml.readNextStartElement() || xml.name() != helpElement)
        return fail(xml.hasError() ? xml.errorString() : u"нет элемента <help>"_s);
    help.m_title = xml.attributes().value(u"title"_s).toString();

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == topicElement) {
            const auto context = contextOf(xml);
            if (!context)
                return fail(u"номер раздела должен быть целым числом больше нуля"_s);
            // indexOf returns the first match, so a second topic with the same number could not be
            // reached by it.
            if (help.indexOf(*context) >= 0)
                return fail(u"раздел %1 встречается дважды"_s.arg(*context));
            HelpTopic topic;
            topic.context = *context;
            topic.title = xml.attributes().value(u"title"_s).toString().simplified();
            topic.parent = open.empty() ? -1 : open.back();
            topic.depth = int(open.size());
            // Taken before the push_back, when size() is the place the topic is about to get: 2
            // for the third topic. Indexes are kept rather than pointers because growing the
            // vector may move the topics.
            open.push_back(int(help.m_topics.size()));
            help.m_topics.push_back(std::move(topic));
        } else if (token == QXmlStreamReader::StartElement && xml.name() == bodyElement && !open.empty()) {
            readBody(xml, help.m_topics[std::size_t(open.back())]);
        } else if (token == QXmlStreamReader::StartElement) {
            // A body outside any topic ends here too, since the branch above needs an open one.
            // Elements inside a body do not, as readBody consumes them.
            return fail(u"неизвестный элемент <%1>"_s.arg(xml.name()));
        } else if (token == QXmlStreamReader::EndElement && xml.name() == topicElement) {
            // The stack cannot be empty: the reader reports unpaired end tags as errors, and every
            // topic start that got this far pushed an entry.
            open.pop_back();
        }
    }
    // The loop also stops on broken XML such as a missing end tag, so success is settled only
    // here.
    if (xml.hasError())
        return fail(xml.errorString());
    return {std::move(help), {}};
}

int HelpFile::indexOf(int context) const
{
    const auto found = std::find_if(m_topics.begin(), m_topics.end(),
                                    [context](const HelpTopic& topic) { return topic.context == context; });
    return found == m_topics.end() ? -1 : int(found - m_topics.begin());
}

std::vector<int> HelpFile::search(const QString& query) const
{
    static const QRegularExpression separators(u"[\\s,.;:!?«»\"()]+"_s);
    const QStringList words = folded(query).split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};

    struct Hit
    {
        int index;
        bool inTitle;
        qsizetype count;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < m_topics.size(); ++i) {
        const QString title = folded(m_topics[i].title);
        const QString text = folded(m_topics[i].plainText);
        bool all = true, inTitle = true;
        qsizetype count = 0;
        for (const QString& word : words) {
            const qsizetype titleCount = title.count(word);
            const qsizetype textCount = text.count(word);
            all = all && titleCount + textCount > 0;
            inTitle = inTitle && titleCount > 0;
            count += titleCount + textCount;
        }
        if (all)
            hits.push_back({int(i), inTitle, count});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.inTitle != b.inTitle ? a.inTitle : a.count > b.count; });
    std::vector<int> indexes;
    for (const Hit& hit : hits)
        indexes.push_back(hit.index);
    return indexes;
}

} // namespace help
