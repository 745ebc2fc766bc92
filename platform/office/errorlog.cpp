/*
 * Writes the import's error log as tab-separated UTF-8 lines. The constructor opens the file in
 * the first folder that accepts it and writes the heading and the column names, add() appends a
 * line per problem, and finish() adds the summary and commits. Until that commit QSaveFile keeps
 * the text in a temporary file, so a log never finished leaves an earlier one of the same name as
 * it was.
 */
#include "platform/office/private/errorlog.h"

#include "platform/office/error.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr qsizetype maxLoggedValue = 1000;

// Keeps a value within its line and column. "\r\n" is replaced first so that the pair gives one
// mark, not two.
QString oneLine(QString text)
{
    if (text.size() > maxLoggedValue)
        text = text.left(maxLoggedValue) + u"…"_s;
    return text.replace(u"\r\n"_s, u"\\n"_s).replace(u'\n', u"\\n"_s).replace(u'\r', u"\\n"_s).replace(u'\t', u' ');
}

} // namespace

ErrorLog::ErrorLog(const QString& name, const QString& heading)
{
    QString why;
    for (const QString& folder : {QDir::currentPath(), QDir::homePath()}) {
        // A current folder removed meanwhile has no path; it must not become the root.
        if (folder.isEmpty() || !QDir(folder).exists())
            continue;
        auto file = std::make_unique<QSaveFile>(QDir(folder).absoluteFilePath(name));
        if (file->open(QIODevice::WriteOnly)) {
            m_file = std::move(file);
            m_path = m_file->fileName();
            break;
        }
        // Only the last folder's reason gets into the message.
        why = file->errorString();
    }
    if (!m_file)
        throw Error(u"Журнал ошибок \"%1\" не создаётся ни в текущей папке, ни в домашней: %2"_s.arg(name, why));
    write(heading);
    write(u"Строка листа\tСтолбец\tПоле\tЗначение\tПричина"_s);
}

void ErrorLog::write(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    if (m_file->write(bytes) != bytes.size())
        throw Error(u"Журнал ошибок \"%1\" не записан: %2"_s.arg(m_path, m_file->errorString()));
}

void ErrorLog::add(int sheetRow, const QString& column, const QString& field, const QString& value,
                   const QString& reason)
{
    // The texts are put in by one arg() call, so a "%4" inside a value is not taken for a
    // placeholder.
    write(u"%1\t%2\t%3\t%4\t%5"_s.arg(sheetRow).arg(column, field, oneLine(value), oneLine(reason)));
}

void ErrorLog::finish(const QString& summary)
{
    write(summary);
    if (!m_file->commit())
        throw Error(u"Журнал ошибок \"%1\" не записан: %2"_s.arg(m_path, m_file->errorString()));
}

} // namespace office
