/*
 * Saves an import mapping as a JSON template and reads it back. Columns are kept in the file by
 * their sheet names and in memory by index from 0, so save() and load() convert in opposite
 * directions. load() checks what it reads before returning, and every refusal is an Error naming
 * the file.
 */
#include "platform/office/importmapping.h"

#include "platform/office/error.h"
#include "platform/office/private/sheetcell.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr int maxRow = 1048576;
constexpr qint64 maxTemplateSize = 1024 * 1024;

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw Error(u"Шаблон \"%1\" не читается: %2"_s.arg(path, why));
}

} // namespace

void ImportMapping::save(const QString& path) const
{
    QJsonObject mapped;
    for (const auto& [field, column] : columns)
        mapped.insert(field, columnName(column));
    const QJsonObject root{
        {u"sheet"_s, sheet}, {u"firstRow"_s, firstRow}, {u"lastRow"_s, lastRow}, {u"columns"_s, mapped}};
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. An existing template is replaced only
    // by commit(), so a failed save leaves it whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit())
        throw Error(u"Шаблон \"%1\" не записан: %2"_s.arg(path, file.errorString()));
}

ImportMapping ImportMapping::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, file.errorString());
    // Checked before readAll(), so a large file chosen by mistake is not loaded into memory.
    if (file.size() > maxTemplateSize)
        refuse(path, u"файл слишком велик для шаблона"_s);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers two cases: a parse error leaves the document empty, and valid JSON such as an array
    // has no error text, so it gets a message of its own.
    if (!document.isObject())
        refuse(path, error.error == QJsonParseError::NoError ? u"это не шаблон загрузки"_s : error.errorString());
    const QJsonObject root = document.object();
    ImportMapping mapping;
    mapping.sheet = root.value(u"sheet"_s).toString();
    // A missing or non-numeric entry falls back to the default: from row 1, to the end of the
    // sheet.
    mapping.firstRow = root.value(u"firstRow"_s).toInt(1);
    mapping.lastRow = root.value(u"lastRow"_s).toInt(0);
    if (mapping.firstRow < 1 || mapping.firstRow > maxRow || mapping.lastRow < 0 || mapping.lastRow > maxRow)
        refuse(path, u"номера строк вне листа"_s);
    const QJsonObject mapped = root.value(u"columns"_s).toObject();
    for (auto it = mapped.begin(); it != mapped.end(); ++it) {
        const int column = columnIndex(it.value().toString());
        // One bad column refuses the whole template, so no partly filled mapping is returned.
        if (column < 0)
            refuse(path, u"\"%1\" не является столбцом листа"_s.arg(it.value().toString()));
        mapping.columns[it.key()] = column;
    }
    return mapping;
}

} // namespace office
