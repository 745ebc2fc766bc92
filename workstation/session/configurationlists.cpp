#include "workstation/session/configurationlists.h"

#include "platform/automation/appserver.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "workstation/session/private/remoteprovider.h"

using namespace Qt::Literals::StringLiterals;

namespace session {

namespace {

const QString DepartmentColumn = u"Предприятие"_s;

dataset::FieldDef field(const QString& name, engine::FieldType type, int size = 0)
{
    dataset::FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.readOnly = true;
    return def;
}

dataset::Fields departmentFields()
{
    using engine::FieldType;
    return {field(DepartmentColumn, FieldType::Char, 50), field(u"Number"_s, FieldType::Integer),
            field(u"ПутьКБазеДанных"_s, FieldType::Char, 100)};
}

dataset::Fields userFields()
{
    using engine::FieldType;
    dataset::Fields fields = {field(u"Пользователь"_s, FieldType::Char, 50), field(u"НомерПП"_s, FieldType::Integer),
                              field(DepartmentColumn, FieldType::Char, 50)};
    for (const Right right : allRights())
        fields.push_back(field(rightColumn(right), FieldType::Boolean));
    return fields;
}

QString text(const dataset::WorkingCopy& copy, const QString& column)
{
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

ConfigurationLists::~ConfigurationLists()
{
    // The copies may still ask their providers while they close.
    m_users->setProvider(nullptr);
    m_departments->setProvider(nullptr);
}

void ConfigurationLists::open(automation::AppServer& server)
{
    m_users->setProvider(nullptr);
    m_departments->setProvider(nullptr);
    m_server = &server;
    m_departmentProvider = std::make_unique<RemoteProvider>(server, u"DataSetProvider1"_s);
    m_userProvider = std::make_unique<RemoteProvider>(server, u"DataSetProvider2"_s, DepartmentColumn);
    m_departments->setProvider(m_departmentProvider.get());
    m_users->setProvider(m_userProvider.get());

    m_departments->open();
    // The structure first: the rows of a department come when the department is chosen.
    m_users->setParams({});
    m_users->open();
    m_following = false;
    connect(m_departments, &dataset::WorkingCopy::currentRowChanged, this, &ConfigurationLists::followDepartment,
            Qt::UniqueConnection);
    followDepartment();
}

void ConfigurationLists::followDepartment()
{
    const QString department = hasDepartment() ? departmentName() : QString();
    // Departments of one name share their users: nothing to fetch again.
    if (m_following && department == m_followedDepartment)
        return;
    m_users->setParams(hasDepartment() ? QVariantMap{{DepartmentColumn, department}} : QVariantMap{});
    try {
        m_users->reload();
        m_following = true;
        m_followedDepartment = department;
        emit usersReloaded();
    } catch (const engine::Error& e) {
        // Never leave another department's users to choose from.
        m_users->close();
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
    return text(*m_departments, DepartmentColumn);
}

QString ConfigurationLists::databasePath() const
{
    return text(*m_departments, u"ПутьКБазеДанных"_s);
}

bool ConfigurationLists::hasUser() const
{
    return m_users->isOpen() && m_users->currentRow() >= 0;
}

QString ConfigurationLists::userName() const
{
    return text(*m_users, u"Пользователь"_s);
}

bool ConfigurationLists::passwordMatches(const QString& typed) const
{
    if (!hasUser() || !m_server)
        return false;
    // The server keeps the stored passwords and checks the typed one against the current row.
    const QCborMap params{{DepartmentColumn, text(*m_users, DepartmentColumn)},
                          {u"Пользователь"_s, userName()},
                          {u"НомерПП"_s, m_users->value(u"НомерПП"_s).toLongLong()},
                          {u"Пароль"_s, typed}};
    const QCborMap answer = m_server->AS_Execute(u"DataSetProvider2"_s, u"ПроверитьПароль"_s, params, {});
    return answer.value(u"params"_s).toMap().value(u"Совпадает"_s).toBool();
}

UserRights ConfigurationLists::rights() const
{
    return UserRights::ofCurrentRow(*m_users);
}

} // namespace session
