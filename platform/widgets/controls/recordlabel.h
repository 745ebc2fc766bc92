#pragma once

#include <QLabel>

namespace dataset {
class WorkingCopy;
}

namespace widgets {

// Shows the copy's position and row count, "5/120", keeping up with its cursor; under a filter
// the position goes into the filter's text ("%1 (фильтр)"), so that a count of rows left by a
// filter is not taken for all of them.
// The label keeps a fixed size, grown when a text no longer fits and fitted anew when the font
// changes: a label free to change its size lays out its window again on every new text, and a
// tab widget over the page repaints all of itself for that, on every move of the cursor.
class RecordLabel : public QLabel
{
    Q_OBJECT
public:
    explicit RecordLabel(QWidget* parent = nullptr);
    void setWorkingCopy(dataset::WorkingCopy* copy);
    void setFilteredText(const QString& text); // %1: the position
    // Hides QLabel's, so that the label's size follows the text.
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void fitText(bool shrink);
    dataset::WorkingCopy* m_copy = nullptr;
    QString m_filteredText = QStringLiteral("%1");
    int m_padding = -1; // the label's hint beyond its text's advance; unknown until fitted
};

} // namespace widgets
