#pragma once

#include "server/core/databaseowners.h"

#include "platform/engine/database.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class ConfiguratorWindow;
}

namespace kelmarin {

struct DepartmentDatabaseContext;

// The configurator window: departments, their users and rights, department databases.
// Its connection to the configuration database serves the whole process.
class ConfiguratorWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Opens dataFolder/Start.adb and dataFolder/Шаблон.adb, then Clients, Pred and Clients1.
    // An engine error is shown with its own text and the window is created with its tables closed.
    explicit ConfiguratorWindow(const QString& dataFolder, QWidget* parent = nullptr);
    ~ConfiguratorWindow() override;

    // The configuration connection, shared with every data module.
    engine::Database configuration() const;
    // Closes the window, which ends the server ("Выход", "Закрыть окно конфигуратора", the icon's
    // "Закрыть сервер") once the rows being edited are saved and the close guard agrees. Any
    // other close only hides the window, as "Закрыть" does.
    void endServer();
    // Consulted when the window is about to end the server; false keeps it open.
    void setCloseGuard(std::function<bool()> guard);
    // Saves the row being edited in each grid, as leaving it would; false when one is refused
    // (the grid has told the user).
    bool saveEditedRows();
    // The refusal of a restore onto target, naming the configuration or the template it would
    // replace under the server; empty when target is neither.
    QString restoreRefusal(const QString& target) const;

signals:
    void closed();
    void changePasswordRequested();
    // "Допуск" → "Журнал входов".
    void signInJournalRequested();
    void backupRequested();
    void restoreRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpGrids();
    void setUpCommands();
    void setUpSystemMenu();
    void placeWindow();
    void openDatabases();
    kelmarin::DepartmentDatabaseContext departmentContext();
    // The configuration, the template and every department but the current one.
    DatabaseOwners databaseOwners() const;
    // The refusal of the current department's path as typed; empty when it may be saved.
    QString departmentPathRefusal() const;

    bool refusedWhileReadOnly(); // tells why when the configuration cannot be changed
    void createDatabase();       // "Создать БД"
    void deleteDatabase();       // "Удалить БД"
    void hideWindow();           // "Закрыть"
    void departmentGridDoubleClicked();

    bool m_endRequested = false;
    struct Private;
    std::unique_ptr<Ui::ConfiguratorWindow> ui;
    std::unique_ptr<Private> d;
};

} // namespace kelmarin
