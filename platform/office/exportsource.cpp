#include "exportsource.h"

#include "../dataset/workingcopy.h"

#include <QDate>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace office {

namespace {

int defaultWidth(const dataset::FieldDef& field)
{
    switch (field.type) {
    case engine::FieldType::Char: return std::clamp(field.size, 4, 60);
    case engine::FieldType::Date: return 10;
    case engine::FieldType::DateTime: return 19;
    default: return 8;
    }
}

} // namespace

WorkingCopySource::WorkingCopySource(const dataset::WorkingCopy& copy, const std::map<QString, QString>& titles,
                                     const std::map<QString, int>& widths)
    : m_copy(copy)
{
    const dataset::Fields& fields = copy.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dataset::FieldDef& field = fields[i];
        if (field.kind != dataset::FieldDef::Kind::Value)
            continue;
        ExportColumn column;
        const auto title = titles.find(field.name);
        column.title = title == titles.end() ? field.name : QString(title->second).replace(u'~', u'\n');
        const auto width = widths.find(field.name);
        column.width = width == widths.end() ? defaultWidth(field) : width->second;
        column.type = field.type;
        m_columns.push_back(column);
        m_fields.push_back(int(i));
    }
}

int WorkingCopySource::rowCount() const
{
    return m_copy.recordCount();
}

QVariant WorkingCopySource::value(int row, int column) const
{
    return m_copy.value(row, m_fields[std::size_t(column)]);
}

QString cellText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(u"dd.MM.yyyy"_s);
    case QMetaType::QDateTime: return value.toDateTime().toString(u"dd.MM.yyyy HH:mm:ss"_s);
    case QMetaType::Bool: return value.toBool() ? u"Да"_s : u"Нет"_s;
    case QMetaType::Double:
    case QMetaType::Float: {
        static const QLocale russian = [] {
            QLocale locale(QLocale::Russian, QLocale::Russia);
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale;
        }();
        return russian.toString(value.toDouble(), 'g', 15);
    }
    default: return value.isNull() ? QString() : value.toString();
    }
}

} // namespace office
