#pragma once

#include "platform/widgets/dialogs/searchoptions.h"

#include <QDialog>
#include <QPointer>

class QAbstractItemView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace dataset {
class WorkingCopy;
}

namespace widgets {

// Finds a row of a working copy by one field's value and makes it current. "Назад" finds the
// first match from the start, "Дальше" the next one after the current row; the dialog stays
// open for the next match, and its cancel button reads "Закрыть" once something was found.
// The choices are kept in the caller's memory for the next opening.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    // Throws widgets::Error when the options name a field the copy lacks.
    SearchDialog(dataset::WorkingCopy& copy, const SearchOptions& options, SearchChoices& memory,
                 QWidget* parent = nullptr);
    ~SearchDialog() override;

    // The row made current, or -1 after telling the user that nothing (more) matched.
    int findFirst();
    int findNext();
    // The view showing the copy's rows: the dialog moves off the row it found there.
    void keepClearOf(QAbstractItemView* rows) { m_rows = rows; }

public slots:
    void done(int result) override;

signals:
    void found(int row);

private:
    int find(bool fromStart);
    void remember();
    void updateButtons();
    void moveClearOfCurrentRow();

    dataset::WorkingCopy& m_copy;
    SearchOptions m_options;
    SearchChoices& m_memory;
    QComboBox* m_field = nullptr;
    QLineEdit* m_value = nullptr;
    QButtonGroup* m_match = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    QPointer<QAbstractItemView> m_rows;
};

} // namespace widgets
