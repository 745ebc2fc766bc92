#pragma once

#include "platform/dataset/provider.h"
#include "platform/dataset/rebase.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <map>
#include <vector>

class QComboBox;
class QPushButton;

namespace orvanta::pagekit {

// The way out of a refused save: for each row changed or deleted elsewhere, what was read, what
// is stored now and what was typed, side by side, and the user's choice for the row.
class ConflictWindow : public QDialog
{
    Q_OBJECT
public:
    // fieldTitles: the grid's column titles by field name in lower case; a field without one
    // shows its name. storedBy: who stored each conflict's row last and when, by the conflict's
    // place; empty where unknown.
    ConflictWindow(const dataset::ChangeLog& log, const std::vector<dataset::Conflict>& conflicts,
                   const QHash<QString, QString>& fieldTitles, const std::vector<QString>& storedBy,
                   QWidget* parent = nullptr);

    // The choice for each conflicting change, by its index into the log.
    std::map<int, dataset::Rebase> choices() const;

private:
    void updateSaveButton();

    std::vector<std::pair<int, QComboBox*>> m_choices;
    QPushButton* m_save = nullptr;
};

} // namespace orvanta::pagekit
