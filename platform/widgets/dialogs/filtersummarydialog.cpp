/*
 * Shows filter criteria as a read-only table, one row for each, in a small window closed with OK.
 * The constructor copies what it needs into table items, so the list passed in may go away
 * afterwards. The static valueText forms the third column and can be used without a window.
 */
#include "platform/widgets/dialogs/private/filtersummarydialog.h"

#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/shell/private/packtexts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace widgets {

FilterSummaryDialog::FilterSummaryDialog(const std::vector<dataset::FilterCriterion>& criteria, QWidget* parent)
    : QDialog(parent), m_table(new QTableWidget(int(criteria.size()), 3, this))
{
    setObjectName(QStringLiteral("criteriaSummary"));
    setWindowTitle(QStringLiteral("Введенные критерии"));
    m_table->setObjectName(QStringLiteral("criteriaTable"));
    m_table->setAccessibleName(QStringLiteral("Введенные критерии"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Поле"), QStringLiteral("Тип поиска"), QStringLiteral("Значение")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < int(criteria.size()); ++row) {
        const dataset::FilterCriterion& criterion = criteria[std::size_t(row)];
        // A range is compared by its bounds, so the row names the range instead of the criterion's
        // match type.
        const QString match = criterion.kind == dataset::FilterCriterion::Kind::Range ? QStringLiteral("По диапазону")
                                                                                      : matchTypeText(criterion.match);
        m_table->setItem(row, 0, new QTableWidgetItem(criterion.field));
        m_table->setItem(row, 1, new QTableWidgetItem(match));
        m_table->setItem(row, 2, new QTableWidgetItem(valueText(criterion)));
    }
    // Column widths are measured from the cells, so this has to follow the loop that fills them.
    m_table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(packTexts().ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("summaryOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(480, 240);
}

// Gives a criterion's value as one line of text. A range shows just the bounds that are filled in:
// from " 1 " and an empty to give "от 1", and from "1" with to "5" gives "от 1 до 5". With both
// bounds blank the text is empty.
QString FilterSummaryDialog::valueText(const dataset::FilterCriterion& criterion)
{
    QString text;
    if (criterion.kind == dataset::FilterCriterion::Kind::Value) {
        text = criterion.value.trimmed();
    } else {
        QStringList bounds;
        if (!criterion.from.trimmed().isEmpty())
            bounds << QStringLiteral("от %1").arg(criterion.from.trimmed());
        if (!criterion.to.trimmed().isEmpty())
            bounds << QStringLiteral("до %1").arg(criterion.to.trimmed());
        text = bounds.join(QLatin1Char(' '));
    }
    // The prefix belongs to the negated branch only, so the value "null" becomes "НЕТ null" when
    // negated and stays "null" otherwise.
    return criterion.negated ? QStringLiteral("НЕТ ") + text : text;
}

} // namespace widgets
