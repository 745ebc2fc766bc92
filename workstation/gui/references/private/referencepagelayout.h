#pragma once

#include <QString>
#include <array>
#include <vector>

namespace orvanta::references {

// Where the reference page puts its thirty lists: six tabs, each of an upper and a lower band
// of three slots (left, middle, right), and the widths of the lists' columns. Read from the form.
struct ReferencePageLayout
{
    struct Tab
    {
        QString name;
        QString caption;
        std::array<QString, 3> upper; // table names; empty: the slot stays empty
        std::array<QString, 3> lower;
    };

    int designHeight = 708;
    int lowerBandHeight = 303;
    int leftSlotWidth = 345;
    int rightSlotWidth = 336;
    int sequenceWidth = 6;            // characters
    std::array<int, 3> valueWidths{}; // by slot: left, middle, right
    int singleColumnWidth = 48;       // a list without a sequence column
    std::vector<Tab> tabs;

    // Throws gui::Error naming what is wrong: an unknown key or table, a list placed twice
    // or not at all.
    static ReferencePageLayout fromJson(const QByteArray& json);
    static ReferencePageLayout load(const QString& path);
};

} // namespace orvanta::references
