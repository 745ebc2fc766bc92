#pragma once

#include <QString>

// Names on the wire (docs/protocol.md): the keys of requests and answers and the seven calls.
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

} // namespace automation::protocol
