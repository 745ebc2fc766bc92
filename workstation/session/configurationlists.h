#pragma once

#include "workstation/session/rights.h"

#include <QObject>
#include <QString>
#include <memory>

namespace automation {
class AppServer;
}
namespace dataset {
class WorkingCopy;
}

namespace orvanta::session {

class RemoteProvider;

// The department list (ClientDataSet1) and the user list of the current department
// (ClientDataSet10), both read only. The current row of each is the choice: nothing else
// carries the chosen department or user.
class ConfigurationLists : public QObject
{
    Q_OBJECT
public:
    explicit ConfigurationLists(QObject* parent = nullptr);
    ~ConfigurationLists() override;

    // Opens the department list, then the user list, which follows the department list's current
    // row from then on. Throws automation::AppServerError with the server's text.
    void open(automation::AppServer& server);

    dataset::WorkingCopy& departments() const { return *m_departments; }
    dataset::WorkingCopy& users() const { return *m_users; }

    bool hasDepartment() const;
    QString departmentName() const; // empty when there is none
    QString databasePath() const;
    bool hasUser() const;
    QString userName() const;
    // Asks the server whether the typed text, exactly as typed, matches the current user's
    // stored password. The server may hold a guessed user's answer up to 30 s. Throws
    // automation::AppServerError when the server cannot answer.
    bool passwordMatches(const QString& typed) const;
    UserRights rights() const; // nothing granted without a current user

signals:
    // The user list now holds the users of another department (or failed to: reason).
    void usersReloaded();
    void usersFailed(const QString& reason);

private:
    void followDepartment();

    automation::AppServer* m_server = nullptr;
    dataset::WorkingCopy* m_departments;
    dataset::WorkingCopy* m_users;
    std::unique_ptr<RemoteProvider> m_departmentProvider;
    std::unique_ptr<RemoteProvider> m_userProvider;
    bool m_following = false;
    QString m_followedDepartment;
};

} // namespace orvanta::session
