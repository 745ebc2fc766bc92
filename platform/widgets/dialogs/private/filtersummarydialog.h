#pragma once

#include "platform/dataset/recordfilter.h"

#include <QDialog>
#include <vector>

class QTableWidget;

namespace widgets {

// "Введенные критерии": one line per criterion with its field, match type and value; a negated
// criterion's value begins with "НЕТ".
class FilterSummaryDialog : public QDialog
{
    Q_OBJECT
public:
    FilterSummaryDialog(const std::vector<dataset::FilterCriterion>& criteria, QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

    // "Иванов", "от 1 до 5", "НЕТ null"...
    static QString valueText(const dataset::FilterCriterion& criterion);

private:
    QTableWidget* m_table;
};

} // namespace widgets
