#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace help {

// One topic of a help file: its context number, title, body as HTML and the body's plain text
// for searching. parent is the index of the enclosing topic in the contents, -1 at the top.
struct HelpTopic
{
    int context = 0;
    QString title;
    QString html;
    QString plainText;
    int parent = -1;
    int depth = 0;
};

// A help file of the programs: numbered HTML topics in one UTF-8 XML file (docs/helpformat.md).
class HelpFile
{
public:
    struct LoadResult;
    static LoadResult load(const QString& path);
    static LoadResult parse(const QByteArray& content);

    QString title() const { return m_title; }
    // Topics in contents order: each topic is followed by the topics it encloses.
    const std::vector<HelpTopic>& topics() const { return m_topics; }
    // Index of the topic with this context number, -1 when the file has none.
    int indexOf(int context) const;
    // Indexes of the topics whose title or text holds every word of query (case folded),
    // topics with the words in their title first, then by how often the words occur.
    std::vector<int> search(const QString& query) const;

private:
    QString m_title;
    std::vector<HelpTopic> m_topics;
};

struct HelpFile::LoadResult
{
    HelpFile file;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

} // namespace help
