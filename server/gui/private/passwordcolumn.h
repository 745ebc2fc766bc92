#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

namespace dataset {
class WorkingCopy;
}

namespace kelmarin {

// Keeps the password column of a user table in the stored password form. What is typed into the
// cell is replaced by its hashed form (fresh salt) before the row can be saved; a plain value
// left by an older configuration is replaced by its hashed form as soon as its row is edited,
// so that saving the row stores it hashed. A row nobody edits keeps its stored value.
class PasswordColumn : public QObject
{
public:
    // window: where a failure is shown.
    PasswordColumn(dataset::WorkingCopy& copy, QString field, QWidget* window);

private:
    void rowEdited();
    void stateChanged();
    void storeHashed();

    dataset::WorkingCopy& m_copy;
    QString m_field;
    QWidget* m_window;
    QVariant m_produced; // the hashed value this object set on the row being edited
    bool m_busy = false;
};

} // namespace kelmarin
