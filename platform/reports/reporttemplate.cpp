/*
 * Turns a report template into JSON and back. Reading runs from load through fromJson, which
 * settles the format name and version first and then fills a default template piece by piece; each
 * nested JSON object is read through a Reader that adds its place to the error text. A missing key
 * leaves a default, while a bad value throws Error, so the caller gets a complete template or
 * none. toJson writes the same keys the reading side looks up, so a key renamed on one side must
 * be renamed on the other.
 */
#include "platform/reports/private/reporttemplate.h"

#include "platform/reports/error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

// toJson writes this name and fromJson compares it exactly; with another value here, templates
// already saved would be refused.
const QString FormatName = u"orvanta-report"_s;

// Being noreturn lets Reader::align and pageSizeOf end on this call without returning a value.
[[noreturn]] void damaged(const QString& what)
{
    throw Error(what);
}

// Serves both directions: toJson writes these names and Reader::align finds a value by comparing
// against them. A new alignment needs a case here and a place in the list Reader::align walks.
const char16_t* alignName(Align align)
{
    switch (align) {
    case Align::Center:
        return u"center";
    case Align::Right:
        return u"right";
    case Align::Left:
        break;
    }
    return u"left";
}

// Reads one key of an object, refusing a value of the wrong kind; a missing key keeps fallback.
struct Reader
{
    // Held by reference, so the object must outlive the Reader. That is why fromJson keeps page
    // and margins in named variables.
    const QJsonObject& object;
    QString where;

    // An absent key comes back as Undefined, which the callers turn into their fallback. An
    // explicit null is a present value of another type, so it is refused.
    QJsonValue value(const QString& key, QJsonValue::Type type) const
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined())
            return v;
        if (v.type() != type)
            damaged(u"%1: неверное значение «%2»"_s.arg(where, key));
        return v;
    }
    QString text(const QString& key, const QString& fallback = {}) const
    {
        const QJsonValue v = value(key, QJsonValue::String);
        return v.isUndefined() ? fallback : v.toString();
    }
    bool flag(const QString& key, bool fallback) const
    {
        const QJsonValue v = value(key, QJsonValue::Bool);
        return v.isUndefined() ? fallback : v.toBool();
    }
    // Both bounds are allowed values. They apply to what the file holds; fallback is returned
    // without a check.
    double number(const QString& key, double fallback, double low, double high) const
    {
        const QJsonValue v = value(key, QJsonValue::Double);
        if (v.isUndefined())
            return fallback;
        const double n = v.toDouble();
        if (!std::isfinite(n) || n < low || n > high)
            damaged(u"%1: «%2» вне пределов от %3 до %4"_s.arg(where, key).arg(low).arg(high));
        return n;
    }
    // An absent key gives an empty object, so reads from it get their fallbacks and a whole
    // section may be left out of the file.
    QJsonObject child(const QString& key) const { return value(key, QJsonValue::Object).toObject(); }
    Align align(const QString& key) const
    {
        // A missing key means left. The comparison is case-sensitive, so "Center" is refused while
        // "center" is read.
        const QString name = text(key, u"left"_s);
        for (Align a : {Align::Left, Align::Center, Align::Right}) {
            if (name == QString::fromUtf16(alignName(a)))
                return a;
        }
        damaged(u"%1: неизвестное выравнивание «%2»"_s.arg(where, name));
    }
};

// Falls back key by key: {"size": 12} changes the size and keeps the family, bold and italic of
// fallback.
FontSpec readFont(const QJsonObject& object, const QString& where, const FontSpec& fallback)
{
    const Reader r{object, where};
    FontSpec font;
    font.family = r.text(u"family"_s, fallback.family);
    font.size = r.number(u"size"_s, fallback.size, 1, 72);
    font.bold = r.flag(u"bold"_s, fallback.bold);
    font.italic = r.flag(u"italic"_s, fallback.italic);
    return font;
}

// The key also serves as the place in messages, so a bad size in the title's font is reported
// under "title.font". A missing band yields empty text, left aligned, in the default font of
// TextBand.
TextBand readBand(const Reader& parent, const QString& key)
{
    const QJsonObject object = parent.child(key);
    const Reader r{object, key};
    TextBand band;
    band.text = r.text(u"text"_s);
    band.align = r.align(u"align"_s);
    band.font = readFont(r.child(u"font"_s), key + u".font"_s, band.font);
    return band;
}

// number counts from 1 and is used in messages only. The field is the one required key; a name
// made of spaces alone counts as missing.
Column readColumn(const QJsonValue& value, int number)
{
    const QString where = u"столбец %1"_s.arg(number);
    if (!value.isObject())
        damaged(u"%1: ожидается объект"_s.arg(where));
    const QJsonObject object = value.toObject();
    const Reader r{object, where};
    Column column;
    column.field = r.text(u"field"_s);
    if (column.field.trimmed().isEmpty())
        damaged(u"%1: не указано поле"_s.arg(where));
    // The field name stands in only when the key is absent: "title": "" stays empty and gives a
    // column without a heading text.
    column.title = r.text(u"title"_s, column.field);
    column.group = r.text(u"group"_s);
    column.width = r.number(u"width"_s, column.width, 1, 1000);
    column.align = r.align(u"align"_s);
    column.wordWrap = r.flag(u"wordWrap"_s, column.wordWrap);
    return column;
}

QPageSize::PageSizeId pageSizeOf(const QString& key)
{
    // Looks the id up by Qt's own key, the same text toJson writes, such as "A4". Custom is passed
    // over because a QPageSize built from that id alone, as pageLayout does, is not valid.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (id != int(QPageSize::Custom) && QPageSize::key(size) == key)
            return size;
    }
    damaged(u"page: неизвестный размер листа «%1»"_s.arg(key));
}

QJsonObject fontJson(const FontSpec& font)
{
    return {{u"family"_s, font.family}, {u"size"_s, font.size}, {u"bold"_s, font.bold}, {u"italic"_s, font.italic}};
}

QJsonObject bandJson(const TextBand& band)
{
    return {{u"text"_s, band.text},
            {u"align"_s, QString::fromUtf16(alignName(band.align))},
            {u"font"_s, fontJson(band.font)}};
}

} // namespace

ReportTemplate ReportTemplate::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        damaged(u"ошибка разбора в позиции %1: %2"_s.arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        damaged(u"ожидается объект JSON"_s);
    const QJsonObject root = document.object();
    const Reader r{root, u"шаблон"_s};
    // A missing format reads as empty text and so fails here too, with the same message as a
    // foreign name.
    if (r.text(u"format"_s) != FormatName)
        damaged(u"это не шаблон отчета (нет \"format\": \"%1\")"_s.arg(FormatName));
    // Read directly rather than through Reader, so a missing version, one of the wrong type, 1.5
    // (its floor is 1) and 0 all end in one message.
    const QJsonValue version = root.value(u"version"_s);
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1)
        damaged(u"не указана версия формата"_s);
    // Checked before the remaining keys, so a newer file is reported as newer instead of failing
    // on some value this reader doesn't know. Lower versions go on through the same reading code.
    if (version.toDouble() > FormatVersion) {
        throw Error(u"шаблон записан более новой версией программы (версия формата %1, эта программа читает до %2)"_s
                        .arg(version.toInteger())
                        .arg(FormatVersion));
    }

    ReportTemplate t;
    t.dataSource = r.text(u"dataSource"_s);
    const QJsonObject page = r.child(u"page"_s);
    const Reader p{page, u"page"_s};
    // The default size is passed as its key and looked up again, so one path handles both a given
    // and a missing size.
    t.pageSize = pageSizeOf(p.text(u"size"_s, QPageSize::key(t.pageSize)));
    const QString orientation = p.text(u"orientation"_s, u"portrait"_s);
    if (orientation != u"portrait"_s && orientation != u"landscape"_s)
        damaged(u"page: неизвестная ориентация «%1»"_s.arg(orientation));
    t.orientation = orientation == u"landscape"_s ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QJsonObject margins = p.child(u"margins"_s);
    const Reader m{margins, u"page.margins"_s};
    // Each side falls back on its own. The numbers are millimetres, the unit pageLayout hands them
    // over in.
    t.margins =
        QMarginsF(m.number(u"left"_s, t.margins.left(), 0, 100), m.number(u"top"_s, t.margins.top(), 0, 100),
                  m.number(u"right"_s, t.margins.right(), 0, 100), m.number(u"bottom"_s, t.margins.bottom(), 0, 100));
    t.title = readBand(r, u"title"_s);
    t.pageHeader = readBand(r, u"pageHeader"_s);
    t.pageFooter = readBand(r, u"pageFooter"_s);
    t.summary = readBand(r, u"summary"_s);
    t.headerFont = readFont(r.child(u"headerFont"_s), u"headerFont"_s, t.headerFont);
    t.dataFont = readFont(r.child(u"dataFont"_s), u"dataFont"_s, t.dataFont);
    // A missing list reads as an empty one, so a template without columns is accepted. Columns
    // keep the order of the array.
    const QJsonArray columns = r.value(u"columns"_s, QJsonValue::Array).toArray();
    for (qsizetype i = 0; i < columns.size(); ++i)
        t.columns.push_back(readColumn(columns.at(i), int(i) + 1));
    return t;
}

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Не удалось открыть шаблон отчета «%1»: %2"_s.arg(path, file.errorString()));
    // fromJson knows nothing of the path, so its message is wrapped here with the file's name. The
    // failure to open is thrown outside the try and is not wrapped twice.
    try {
        return fromJson(file.readAll());
    } catch (const Error& e) {
        throw Error(u"Шаблон отчета «%1» не прочитан: %2"_s.arg(path, e.message()));
    }
}

// Writes every setting, defaults included, so a saved template doesn't change if the defaults do
// later. The version is always the current one, whatever the file it was read from had, and keys
// the reader ignored are not carried over.
QByteArray ReportTemplate::toJson() const
{
    QJsonArray columnArray;
    for (const Column& c : columns) {
        columnArray.append(QJsonObject{{u"field"_s, c.field},
                                       {u"title"_s, c.title},
                                       {u"group"_s, c.group},
                                       {u"width"_s, c.width},
                                       {u"align"_s, QString::fromUtf16(alignName(c.align))},
                                       {u"wordWrap"_s, c.wordWrap}});
    }
    const QJsonObject page{
        {u"size"_s, QPageSize::key(pageSize)},
        {u"orientation"_s, orientation == QPageLayout::Landscape ? u"landscape"_s : u"portrait"_s},
        {u"margins"_s, QJsonObject{{u"left"_s, margins.left()},
                                   {u"top"_s, margins.top()},
                                   {u"right"_s, margins.right()},
                                   {u"bottom"_s, margins.bottom()}}},
    };
    const QJsonObject root{
        {u"format"_s, FormatName},
        {u"version"_s, FormatVersion},
        {u"dataSource"_s, dataSource},
        {u"page"_s, page},
        {u"title"_s, bandJson(title)},
        {u"pageHeader"_s, bandJson(pageHeader)},
        {u"pageFooter"_s, bandJson(pageFooter)},
        {u"summary"_s, bandJson(summary)},
        {u"headerFont"_s, fontJson(headerFont)},
        {u"dataFont"_s, fontJson(dataFont)},
        {u"columns"_s, columnArray},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile collects the data aside and replaces the target only in commit. The chain stops at the
// first failure, so a failed open or write never reaches commit and an existing file keeps its
// contents.
void ReportTemplate::save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit())
        throw Error(u"Шаблон отчета «%1» не сохранен: %2"_s.arg(path, file.errorString()));
}

QPageLayout ReportTemplate::pageLayout() const
{
    return QPageLayout(QPageSize(pageSize), orientation, margins, QPageLayout::Millimeter);
}

} // namespace reports
