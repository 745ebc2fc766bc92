/*
 * Holds two linked lists from the configuration server: the departments, and the users of the
 * chosen department. open() gives each list a provider and loads the departments; after that, each
 * change of the current department runs followDepartment(), which fetches its users and emits
 * usersReloaded or usersFailed. The getters read the current rows, and passwordMatches() has the
 * server check what was typed. Only a pointer to the server is kept, so it must outlive its use
 * here.
 */
#include "workstation/session/configurationlists.h"

#include "data-model/configuration.h"
#include "data-model/schema.h"
#include "platform/automation/appserver.h"
#include "platform/automation/protocol.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "workstation/session/private/remoteprovider.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

namespace {

// The columns the lists keep, in their order, as the configuration's tables lay them out. The
// user list holds no password: the server checks a typed one.
dataset::Fields readOnlyFields(const QString& table, const QStringList& names)
{
    dataset::Fields fields;
    for (const engine::Field& f : datamodel::fieldsInOrder(table, names))
        fields.push_back({f.name, f.type, f.size, dataset::FieldDef::Kind::Value, true});
    return fields;
}

dataset::Fields departmentFields()
{
    return readOnlyFields(
        datamodel::departmentsTable(),
        {datamodel::departmentColumn(), datamodel::departmentCodeColumn(), datamodel::databasePathColumn()});
}

dataset::Fields userFields()
{
    QStringList names{datamodel::userNameColumn(), datamodel::userNumberColumn(), datamodel::departmentColumn()};
    // One column per right, so a right added to allRights() is fetched without a change here.
    for (const Right right : allRights())
        names.append(rightColumn(right));
    return readOnlyFields(datamodel::usersTable(), names);
}

QString text(const dataset::WorkingCopy& copy, const QString& column)
{
    // A closed list or one without a current row gives empty text, which is what the name and path
    // getters then return.
    if (!copy.isOpen() || copy.currentRow() < 0)
        return {};
    return copy.value(column).toString();
}

} // namespace

ConfigurationLists::ConfigurationLists(QObject* parent)
    : QObject(parent), m_departments(new dataset::WorkingCopy(this)), m_users(new dataset::WorkingCopy(this))
{
    m_departments->setObjectName(u"ClientDataSet1"_s);
    m_departments->setFields(departmentFields());
    m_users->setObjectName(u"ClientDataSet10"_s);
    m_users->setFields(userFields());
}

// The providers are members and go before the QObject base deletes the copies, its children.
// Detaching here keeps the copies from reaching a provider that is already gone.
ConfigurationLists::~ConfigurationLists()
{
    // The copies may still ask their providers while they close.
    m_users->setProvider(nullptr);
    m_departments->setProvider(nullptr);
}

void ConfigurationLists::open(automation::AppServer& server)
{
    // On a second open the assignments below destroy the earlier providers, so the copies let go
    // of them first.
    m_users->setProvider(nullptr);
    m_departments->setProvider(nullptr);
    m_server = &server;
    m_departmentProvider = std::make_unique<RemoteProvider>(server, automation::protocol::DepartmentsProvider);
    m_userProvider =
        std::make_unique<RemoteProvider>(server, automation::protocol::UsersProvider, datamodel::departmentColumn());
    m_departments->setProvider(m_departmentProvider.get());
    m_users->setProvider(m_userProvider.get());

    m_departments->open();
    // The structure first: the rows of a department come when the department is chosen.
    m_users->setParams({});
    m_users->open();
    // Forces a fetch even if the new connection starts on a department of the same name as the one
    // followed before.
    m_following = false;
    // The unique connection keeps a repeated open from fetching the users twice per row change.
    connect(m_departments, &dataset::WorkingCopy::currentRowChanged, this, &ConfigurationLists::followDepartment,
            Qt::UniqueConnection);
    // The first time, the signal is connected only after the departments were opened, so the users
    // of the initial row are fetched by this direct call.
    followDepartment();
}

void ConfigurationLists::followDepartment()
{
    const QString department = hasDepartment() ? departmentName() : QString();
    // Departments of one name share their users: nothing to fetch again.
    if (m_following && department == m_followedDepartment)
        return;
    // Without a chosen department the parameters are empty, as in the first opening of the user
    // list.
    m_users->setParams(hasDepartment() ? QVariantMap{{datamodel::departmentColumn(), department}} : QVariantMap{});
    try {
        m_users->reload();
        // Recorded only once the reload has succeeded, so a department counts as followed only
        // when its users are really in the list.
        m_following = true;
        m_followedDepartment = department;
        emit usersReloaded();
    } catch (const UserError& e) {
        // Never leave another department's users to choose from.
        m_users->close();
        // Lets the next row change try again, even for the same department.
        m_following = false;
        emit usersFailed(e.message());
    }
}

bool ConfigurationLists::hasDepartment() const
{
    return m_departments->isOpen() && m_departments->currentRow() >= 0;
}

QString ConfigurationLists::departmentName() const
{
    return text(*m_departments, datamodel::departmentColumn());
}

QString ConfigurationLists::databasePath() const
{
    return text(*m_departments, datamodel::databasePathColumn());
}

bool ConfigurationLists::hasUser() const
{
    return m_users->isOpen() && m_users->currentRow() >= 0;
}

QString ConfigurationLists::userName() const
{
    return text(*m_users, datamodel::userNameColumn());
}

bool ConfigurationLists::passwordMatches(const QString& typed) const
{
    if (!hasUser() || !m_server)
        return false;
    // The server keeps the stored passwords and checks the typed one against the current row.
    const QCborMap params{{datamodel::departmentColumn(), text(*m_users, datamodel::departmentColumn())},
                          {datamodel::userNameColumn(), userName()},
                          {datamodel::userNumberColumn(), m_users->value(datamodel::userNumberColumn()).toLongLong()},
                          {datamodel::passwordColumn(), typed}};
    const QCborMap answer =
        m_server->AS_Execute(automation::protocol::UsersProvider, automation::protocol::CheckPassword, params, {});
    // An answer without these keys reads as false, so a match needs an explicit true from the
    // server.
    return answer.value(automation::protocol::Params).toMap().value(automation::protocol::PasswordMatched).toBool();
}

UserRights ConfigurationLists::rights() const
{
    return UserRights::ofCurrentRow(*m_users);
}

} // namespace orvanta::session
