#pragma once

#include <QString>

// Names on the wire (docs/protocol.md): the keys of requests and answers, the seven calls and
// what Kelmarin's providers are called.
namespace automation::protocol {

inline const QString Id = QStringLiteral("id");
inline const QString Call = QStringLiteral("call");
inline const QString Args = QStringLiteral("args");
inline const QString Result = QStringLiteral("result");
inline const QString Error = QStringLiteral("error");

inline const QString GetProviderNames = QStringLiteral("AS_GetProviderNames");
inline const QString GetRecords = QStringLiteral("AS_GetRecords");
inline const QString GetParams = QStringLiteral("AS_GetParams");
inline const QString RowRequest = QStringLiteral("AS_RowRequest");
inline const QString DataRequest = QStringLiteral("AS_DataRequest");
inline const QString ApplyUpdates = QStringLiteral("AS_ApplyUpdates");
inline const QString Execute = QStringLiteral("AS_Execute");

// The keys of the calls' results.
inline const QString RecordsOut = QStringLiteral("recsOut");
inline const QString Data = QStringLiteral("data");
inline const QString Params = QStringLiteral("params");
inline const QString OwnerData = QStringLiteral("ownerData");

// Kelmarin's providers and the command of its user lists that checks a typed password. The
// parameters of both are named after the columns they match (data-model/configuration.h).
inline const QString DepartmentsProvider = QStringLiteral("DataSetProvider1");
inline const QString UsersProvider = QStringLiteral("DataSetProvider2");
inline const QString MetrologistsProvider = QStringLiteral("DataSetProvider3");
inline const QString CheckPassword = QStringLiteral("ПроверитьПароль");
inline const QString PasswordMatched = QStringLiteral("Совпадает"); // the answer's one parameter

} // namespace automation::protocol
