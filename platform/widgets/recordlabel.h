#pragma once

#include <QLabel>

namespace dataset {
class WorkingCopy;
}

namespace widgets {

// Shows the copy's position and row count, "5/120", keeping up with its cursor.
class RecordLabel : public QLabel
{
    Q_OBJECT
public:
    explicit RecordLabel(QWidget* parent = nullptr);
    void setWorkingCopy(dataset::WorkingCopy* copy);

private:
    void refresh();
    dataset::WorkingCopy* m_copy = nullptr;
};

} // namespace widgets
