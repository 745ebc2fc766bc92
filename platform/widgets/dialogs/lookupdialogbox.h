#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace dataset {
class WorkingCopy;
}

namespace widgets {

// A box showing one column of a working copy's chosen row; its list dialog (one column, OK and
// Cancel) makes the chosen entry the copy's current row. The box starts empty: showing a value
// means the user chose it. Typing neither edits nor drops the list; Alt+Down, F4, Enter or Space
// opens it.
class LookupDialogBox : public QWidget
{
    Q_OBJECT
public:
    struct ListDialog
    {
        QString caption;
        QString columnTitle;
        int columnWidthChars = 50;
        int maxHeight = 209;
    };

    explicit LookupDialogBox(QWidget* parent = nullptr);

    void setSource(dataset::WorkingCopy* copy, const QString& column);
    void setListDialog(const ListDialog& dialog) { m_dialog = dialog; }

    QString text() const;
    bool isEmpty() const { return text().isEmpty(); }
    void clear();

    // Shows the list dialog modally; true when an entry was chosen.
    bool openList();
    // What choosing the row in the list does: the copy's current row and the box's text.
    void choose(int row);

signals:
    // The chosen entry changed (not when the same entry is chosen again).
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    dataset::WorkingCopy* m_copy = nullptr;
    QString m_column;
    ListDialog m_dialog;
    int m_chosenRow = -1;
};

} // namespace widgets
