#include "server/core/datamodule.h"

#include "server/core/databasepath.h"
#include "server/core/private/storedpasswords.h"
#include "server/core/signinjournal.h"
#include "server/core/signinthrottle.h"

#include "data-model/configuration.h"
#include "data-model/password.h"

#include "platform/automation/encodedmap.h"
#include "platform/automation/protocol.h"
#include "platform/dataset/tableprovider.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"

#include <QCborArray>

#include <algorithm>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {

// ACRTable1..3 with their providers, in the order the module opens them.
struct ComponentSetting
{
    QString providerName;
    QString tableName;
    QString indexName;
    bool detailOfDepartments; // nested under each Pred row and restricted by the parameter
    QString pathField;        // answered resolved against the configuration's folder
};

const std::vector<ComponentSetting>& componentSettings()
{
    static const std::vector<ComponentSetting> settings{
        {automation::protocol::DepartmentsProvider,
         datamodel::departmentsTable(),
         {},
         false,
         datamodel::databasePathColumn()},
        {automation::protocol::UsersProvider, datamodel::usersTable(), datamodel::byDepartmentIndex(), true, {}},
        {automation::protocol::MetrologistsProvider,
         datamodel::metrologistsTable(),
         datamodel::byDepartmentIndex(),
         true,
         {}},
    };
    return settings;
}

// The engine's failures reach the client as the failure of its call, with their text.
template <typename Call> auto guarded(Call&& call)
{
    try {
        return call();
    } catch (const UserError& error) {
        throw automation::AppServerError(error.message());
    }
}

// Only what the providers look at names an answer, and only the questions workstations ask are
// kept: the structure, or every row (of one department). Anything else is read afresh.
std::optional<QByteArray> cacheKey(const QString& providerName, bool byDepartment, int count, const QCborMap& params)
{
    constexpr qsizetype MaxKeyBytes = 1024;
    if (count != 0 && count != -1)
        return std::nullopt;
    QByteArray key = providerName.toUtf8() + '\0' + QByteArray::number(count);
    if (byDepartment && params.contains(datamodel::departmentColumn()))
        key += '\0' + params.value(datamodel::departmentColumn()).toCbor();
    if (key.size() > MaxKeyBytes)
        return std::nullopt;
    return key;
}

// A parameter the provider does not know (a name in another case, a misspelt one) would restrict
// nothing and hand out every department's users: it is refused, not ignored.
void refuseUnknownParams(const QString& providerName, bool byDepartment, const QCborMap& params)
{
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QString name = it.key().isString() ? it.key().toString() : it.key().toDiagnosticNotation();
        if (!byDepartment)
            throw automation::AppServerError(
                u"Поставщик данных «%1» не принимает параметров, получен «%2»"_s.arg(providerName, name));
        if (!it.key().isString() || name != datamodel::departmentColumn())
            throw automation::AppServerError(u"Поставщик данных «%1» не знает параметра «%2»: его параметр «%3»"_s.arg(
                providerName, name, datamodel::departmentColumn()));
        if (!it.value().isString())
            throw automation::AppServerError(u"Параметр «%1» должен быть текстом"_s.arg(datamodel::departmentColumn()));
    }
}

// A client opens the department database by the path it is given: a path stored relative to the
// configuration's folder is answered as the file it names.
void resolvePaths(dataset::DataPacket& packet, const QString& pathField, const QString& configurationFile)
{
    const auto field = std::find_if(packet.fields.begin(), packet.fields.end(),
                                    [&](const dataset::FieldDef& f) { return f.name == pathField; });
    if (field == packet.fields.end())
        return;
    const auto column = std::size_t(field - packet.fields.begin());
    for (std::vector<QVariant>& row : packet.rows) {
        if (row[column].isValid())
            row[column] = resolveDatabasePath(row[column].toString(), configurationFile);
    }
}

// A parameter of the password check: present and text, else refused naming it.
QString textParam(const QCborMap& params, const QString& name)
{
    const QCborValue value = params.value(name);
    if (!value.isString())
        throw automation::AppServerError(u"Проверка пароля: параметр «%1» должен быть текстом"_s.arg(name));
    return value.toString();
}

} // namespace

DataModule::DataModule(engine::Database configuration, ErrorReporter reportError, std::shared_ptr<AnswerCache> cache,
                       std::shared_ptr<SignInThrottle> throttle, std::shared_ptr<SignInJournal> journal)
    : m_configuration(std::move(configuration)), m_reportError(std::move(reportError)),
      m_throttle(throttle ? std::move(throttle) : std::make_shared<SignInThrottle>()), m_journal(std::move(journal))
{
    openProviders();
    // Answers are shared only between modules that see the same tables.
    const bool allOpen =
        std::all_of(m_components.begin(), m_components.end(), [](const Component& c) { return c.provider != nullptr; });
    if (allOpen)
        m_cache = std::move(cache);
}

DataModule::~DataModule() = default;

void DataModule::openProviders()
{
    for (const ComponentSetting& setting : componentSettings()) {
        Component component;
        component.providerName = setting.providerName;
        component.byDepartment = setting.detailOfDepartments;
        component.pathField = setting.pathField;
        try {
            component.table = std::make_unique<engine::Table>(m_configuration, setting.tableName, setting.indexName);
            component.provider = std::make_unique<dataset::TableProvider>(*component.table);
            // No client of this system writes the configuration, and a peer is not signed in.
            component.provider->setReadOnly(true);
            if (setting.detailOfDepartments)
                component.provider->setParamField(datamodel::departmentColumn(), datamodel::departmentColumn());
        } catch (const UserError& error) {
            component.provider.reset();
            component.table.reset();
            component.openError = error.message();
            if (m_reportError)
                m_reportError(error.message());
        }
        m_components.push_back(std::move(component));
    }

    // Each department row carries its users of both lists; a list that could not be opened is
    // left out rather than delivered empty.
    Component& departments = m_components.front();
    if (!departments.provider)
        return;
    for (std::size_t i = 0; i < componentSettings().size(); ++i) {
        const ComponentSetting& setting = componentSettings()[i];
        Component& users = m_components[i];
        if (setting.detailOfDepartments && users.table)
            departments.provider->addDetail(setting.tableName, *users.table, datamodel::departmentColumn(),
                                            datamodel::departmentColumn());
    }
}

DataModule::Component& DataModule::provider(const QString& name)
{
    for (Component& component : m_components) {
        if (component.providerName != name)
            continue;
        if (!component.provider)
            throw automation::AppServerError(component.openError);
        return component;
    }
    throw automation::AppServerError(u"Поставщик данных «%1» не найден"_s.arg(name));
}

QStringList DataModule::AS_GetProviderNames()
{
    QStringList names;
    for (const Component& component : m_components)
        names.append(component.providerName);
    return names;
}

QCborMap DataModule::AS_GetRecords(const QString& providerName, int count, int options, const QString& commandText,
                                   const QCborMap& params, const QCborValue& ownerData)
{
    return QCborValue::fromCbor(AS_GetRecordsEncoded(providerName, count, options, commandText, params, ownerData))
        .toMap();
}

QByteArray DataModule::AS_GetRecordsEncoded(const QString& providerName, int count, int /*options*/,
                                            const QString& commandText, const QCborMap& params,
                                            const QCborValue& ownerData)
{
    Component& source = provider(providerName);
    if (!commandText.isEmpty())
        throw automation::AppServerError(u"Поставщик данных «%1» не принимает текст команды"_s.arg(providerName));
    refuseUnknownParams(source.providerName, source.byDepartment, params);
    const std::optional<QByteArray> key =
        m_cache ? cacheKey(source.providerName, source.byDepartment, count, params) : std::nullopt;
    const AnswerCache::Stamp now = key ? m_cache->stamp() : -1;
    std::optional<AnswerCache::Answer> answer = key ? m_answers.find(*key, now) : std::nullopt;
    if (!answer && key) {
        answer = m_cache->find(*key, now);
        if (answer)
            m_answers.keep(*key, *answer, now);
    }
    if (!answer) {
        answer = guarded([&] {
            dataset::DataPacket packet = source.provider->getRecords(count, params.toVariantMap());
            removeStoredPasswords(packet);
            if (!source.pathField.isEmpty())
                resolvePaths(packet, source.pathField, m_configuration.fileName());
            return AnswerCache::Answer{qint64(packet.rows.size()), packet.toCbor().toCbor()};
        });
        if (key && m_cache->store(*key, *answer, now))
            m_answers.keep(*key, *answer, now);
    }
    return automation::EncodedMap()
        .add(automation::protocol::RecordsOut, answer->recsOut)
        .addEncoded(automation::protocol::Data, answer->data)
        .add(automation::protocol::Params, params)
        .add(automation::protocol::OwnerData, ownerData)
        .bytes();
}

QCborMap DataModule::AS_GetParams(const QString& providerName, const QCborValue& ownerData)
{
    provider(providerName);
    // The providers declare no parameters of their own; the department is the caller's to send.
    return QCborMap{{automation::protocol::Params, QCborMap()}, {automation::protocol::OwnerData, ownerData}};
}

QCborMap DataModule::AS_RowRequest(const QString& providerName, const QCborValue& /*row*/, int /*requestType*/,
                                   const QCborValue& ownerData)
{
    provider(providerName);
    // Nested lists travel with their rows and there are no large fields to fetch later.
    return QCborMap{{automation::protocol::Data, QCborValue(nullptr)}, {automation::protocol::OwnerData, ownerData}};
}

QCborValue DataModule::AS_DataRequest(const QString& providerName, const QCborValue& /*data*/)
{
    provider(providerName);
    return QCborValue(nullptr);
}

QCborMap DataModule::AS_ApplyUpdates(const QString& providerName, const QCborValue& /*delta*/, int /*maxErrors*/,
                                     const QCborValue& /*ownerData*/)
{
    provider(providerName);
    throw automation::AppServerError(
        u"Изменение конфигурации через поставщик данных «%1» запрещено"_s.arg(providerName));
}

QCborMap DataModule::AS_Execute(const QString& providerName, const QString& commandText, const QCborMap& params,
                                const QCborValue& ownerData)
{
    Component& source = provider(providerName);
    if (source.byDepartment && commandText == automation::protocol::CheckPassword)
        return checkPassword(source, params, ownerData);
    // A table provider has no statement to run, and a peer must not run its own.
    if (!commandText.isEmpty())
        throw automation::AppServerError(u"Поставщик данных «%1» не выполняет команд"_s.arg(providerName));
    return QCborMap{{automation::protocol::Params, params}, {automation::protocol::OwnerData, ownerData}};
}

QCborMap DataModule::checkPassword(Component& users, const QCborMap& params, const QCborValue& ownerData)
{
    const QString department = textParam(params, datamodel::departmentColumn());
    const QString userName = textParam(params, datamodel::userNameColumn());
    const QString typed = textParam(params, datamodel::passwordColumn());
    std::optional<qint64> number;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QString name = it.key().toString();
        if (name == datamodel::userNumberColumn() && it.value().isInteger())
            number = it.value().toInteger();
        else if (name != datamodel::departmentColumn() && name != datamodel::userNameColumn() &&
                 name != datamodel::passwordColumn())
            throw automation::AppServerError(
                u"Проверка пароля: неизвестный параметр «%1»"_s.arg(it.key().toDiagnosticNotation()));
    }

    const dataset::DataPacket rows = guarded([&] {
        return users.provider->getRecords(-1, {{datamodel::departmentColumn(), department}});
    });
    const std::optional<QString> stored = storedPasswordOf(rows, userName, number);
    bool matched = false;
    int waitedSeconds = 0;
    if (stored) {
        const QByteArray user = (users.providerName + QChar(0) + department + QChar(0) + userName).toUtf8();
        const auto asked = SignInThrottle::Clock::now();
        const auto answerAt = m_throttle->scheduleAnswer(user, asked);
        waitedSeconds = int(std::chrono::round<std::chrono::seconds>(answerAt - asked).count());
        // The connection's own thread waits; the other clients have threads of theirs.
        std::this_thread::sleep_until(answerAt);
        matched = datamodel::passwordMatches(typed, *stored);
        m_throttle->recordAnswer(user, matched);
    }
    if (m_journal) {
        using Outcome = SignInJournal::Outcome;
        const Outcome outcome = !stored ? Outcome::UnknownUser : matched ? Outcome::SignedIn : Outcome::Refused;
        const QString failure = m_journal->record(outcome, department, userName, m_clientOrigin, waitedSeconds);
        if (!failure.isEmpty() && m_reportError)
            m_reportError(failure);
    }
    return QCborMap{{automation::protocol::Params, QCborMap{{automation::protocol::PasswordMatched, matched}}},
                    {automation::protocol::OwnerData, ownerData}};
}

} // namespace kelmarin
