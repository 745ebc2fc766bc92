#pragma once

#include "server/core/answercache.h"

#include "platform/automation/appserver.h"
#include "platform/engine/database.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Table;
}
namespace dataset {
class TableProvider;
}

namespace kelmarin {

class AnswerCache;
class SignInJournal;
class SignInThrottle;

// The data module a client gets for its connection: three read-only providers over the
// configuration tables on the connection every module shares. Created and used on the
// connection's own thread.
class DataModule : public automation::AppServer
{
public:
    // Called with the engine's text when a table cannot be opened; the module stays usable.
    using ErrorReporter = std::function<void(const QString& text)>;

    // cache: answers shared by the modules of a process; none reads the tables every time.
    // throttle: wrong passwords counted across the modules of a process; none: this module's own.
    // journal: where each password check is recorded; none: not recorded.
    DataModule(engine::Database configuration, ErrorReporter reportError, std::shared_ptr<AnswerCache> cache = {},
               std::shared_ptr<SignInThrottle> throttle = {}, std::shared_ptr<SignInJournal> journal = {});
    ~DataModule() override;

    void setClientOrigin(const QString& origin) override { m_clientOrigin = origin; }

    QStringList AS_GetProviderNames() override;
    QCborMap AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                           const QCborMap& params, const QCborValue& ownerData) override;
    QByteArray AS_GetRecordsEncoded(const QString& provider, int count, int options, const QString& commandText,
                                    const QCborMap& params, const QCborValue& ownerData) override;
    QCborMap AS_GetParams(const QString& provider, const QCborValue& ownerData) override;
    QCborMap AS_RowRequest(const QString& provider, const QCborValue& row, int requestType,
                           const QCborValue& ownerData) override;
    QCborValue AS_DataRequest(const QString& provider, const QCborValue& data) override;
    QCborMap AS_ApplyUpdates(const QString& provider, const QCborValue& delta, int maxErrors,
                             const QCborValue& ownerData) override;
    QCborMap AS_Execute(const QString& provider, const QString& commandText, const QCborMap& params,
                        const QCborValue& ownerData) override;

private:
    struct Component
    {
        QString providerName;      // DataSetProvider1..3
        bool byDepartment = false; // restricted by the Предприятие parameter
        QString pathField;         // answered resolved against the configuration's folder
        std::unique_ptr<engine::Table> table;
        std::unique_ptr<dataset::TableProvider> provider;
        QString openError; // the engine's text when the table could not be opened
    };

    void openProviders();
    // The provider by name, ready to answer; throws AppServerError naming what is wrong.
    Component& provider(const QString& name);
    QCborMap checkPassword(Component& users, const QCborMap& params, const QCborValue& ownerData);

    engine::Database m_configuration;
    ErrorReporter m_reportError;
    std::shared_ptr<AnswerCache> m_cache; // null while a table of the module is closed
    ModuleAnswers m_answers;              // what this module already had from m_cache
    std::vector<Component> m_components;
    std::shared_ptr<SignInThrottle> m_throttle;
    std::shared_ptr<SignInJournal> m_journal;
    QString m_clientOrigin;
};

} // namespace kelmarin
