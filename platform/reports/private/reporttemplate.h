#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <vector>

namespace reports {

// A font as a template names it; sizes in points.
struct FontSpec
{
    QString family = QStringLiteral("DejaVu Sans");
    double size = 8;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Align
{
    Left,
    Center,
    Right
};

// A band of free text: the report title (first page), the page header and footer (every page)
// and the summary (after the last row). Its text may hold the placeholders {page}, {pages},
// {rows}, {date} and any variable the caller supplies, such as {department}; nothing else in
// a template is ever evaluated. An empty text leaves the band out.
struct TextBand
{
    QString text;
    FontSpec font;
    Align align = Align::Left;
    bool operator==(const TextBand&) const = default;
};

// A column of the data band, bound to one field of the data source. In titles and group
// titles "~" is a line break; a group title stands once over each run of adjacent columns
// carrying it, as the grids draw them.
struct Column
{
    QString field;
    QString title;
    QString group;
    double width = 20; // millimetres
    Align align = Align::Left;
    bool wordWrap = true; // off: one line, cut with an ellipsis
    bool operator==(const Column&) const = default;
};

// A report template: page, bands and the columns over one named data source. Stored as JSON
// (docs/reports.md); a file of a newer version than this program reads is refused.
struct ReportTemplate
{
    static constexpr int FormatVersion = 1;

    QString dataSource;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{15, 10, 10, 10}; // millimetres: left, top, right, bottom
    TextBand title;
    TextBand pageHeader;
    TextBand pageFooter;
    TextBand summary;
    FontSpec headerFont{QStringLiteral("DejaVu Sans"), 7, true, false};
    FontSpec dataFont;
    std::vector<Column> columns;

    bool operator==(const ReportTemplate&) const = default;

    // Both throw reports::Error naming what is wrong (and the file, for load()).
    static ReportTemplate fromJson(const QByteArray& json);
    static ReportTemplate load(const QString& path);
    QByteArray toJson() const;
    // Through a save file: a failed write leaves the old file as it was. Throws reports::Error.
    void save(const QString& path) const;

    // The page in millimetres with the margins.
    QPageLayout pageLayout() const;
};

} // namespace reports
