#pragma once

#include "workstation/gui/history/private/historytree.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace engine {
class Database;
}
namespace orvanta::session {
class PageStore;
}

namespace orvanta::gui {

// The department's whole history, as far as the user may view its pages, with filters by
// table, user, period, field and text; deleted rows can be put back ("Восстановить запись")
// and old values too ("Вернуть значение"), each as a pending change of its page, and what is
// shown is exported through the export dialog.
class DepartmentHistoryWindow : public QDialog
{
    Q_OBJECT
public:
    // Throws UserError when the history cannot be read.
    DepartmentHistoryWindow(const engine::Database& database, const session::PageStore& store,
                            HistoryTree::FieldTitle title, const QString& exportSettingsFile,
                            QWidget* parent = nullptr);

private:
    void applyFilters();
    // Putting back is greyed where the chosen entry's table may not be changed; the store
    // still refuses a press should the right be gone by then.
    void updateButtons();
    void restore();
    void putBack();
    void exportShown();

    const session::PageStore& m_store;
    HistoryTree::FieldTitle m_title;
    QString m_exportSettingsFile;
    std::vector<session::HistoryEntry> m_all;
    QComboBox* m_table;
    QComboBox* m_user;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QLineEdit* m_field;
    QLineEdit* m_text;
    HistoryTree* m_tree;
    QPushButton* m_restore = nullptr;
    QPushButton* m_putBack = nullptr;
};

} // namespace orvanta::gui
