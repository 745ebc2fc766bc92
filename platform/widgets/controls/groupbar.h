#pragma once

#include <QWidget>

class QAction;
class QVBoxLayout;

namespace widgets {

// Groups of entries under captions, one below the other; each entry is a flat button bound to
// an action, so it takes on the action's text, hint, enabled state and tick.
class GroupBar : public QWidget
{
    Q_OBJECT
public:
    explicit GroupBar(QWidget* parent = nullptr);

    // Starts a group under the caption; entries and dividers go to the last group started.
    void addGroup(const QString& objectName, const QString& caption);
    void addEntry(QAction* action);
    void addDivider();
    void finish(); // pushes the groups to the top

private:
    QVBoxLayout* m_layout;
    QWidget* m_group = nullptr;
};

} // namespace widgets
