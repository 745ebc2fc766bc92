#pragma once

#include <QString>
#include <QTest>

// Where a test keeps its databases. A test registered for both engines runs twice: as itself
// on files, and with ORVANTA_TEST_ENGINE=postgresql on the server ORVANTA_TEST_POSTGRESQL names
// (a URL of a database there from which fresh ones are created; scripts/test.sh starts one).
namespace testlocation {

bool onServer();
// Why the run cannot go on: on the server with no server named. Empty otherwise.
QString missingServer();
// A location for a new, empty database: fileName in folder, or a fresh empty database on the
// server, dropped when the test program ends.
QString fresh(const QString& folder, const QString& fileName);
// A fresh empty database on the server whichever engine the run is on; empty when no server is
// named, for the cases about databases on a server alone.
QString serverDatabase();

} // namespace testlocation

// In initTestCase: the run on the server is skipped, saying why, when no server is named.
#define REQUIRE_TEST_SERVER()                                                                                          \
    do {                                                                                                               \
        if (const QString why = testlocation::missingServer(); !why.isEmpty())                                         \
            QSKIP(qPrintable(why));                                                                                    \
    } while (false)

// A case about databases on a server: skipped, saying why, when no server is named.
#define REQUIRE_SERVER_DATABASE(location)                                                                              \
    const QString location = testlocation::serverDatabase();                                                           \
    if (location.isEmpty())                                                                                            \
        QSKIP("ORVANTA_TEST_POSTGRESQL is not set: no PostgreSQL server for this case");

// A case about files themselves (their bytes, locks, permissions, journals).
#define FILE_ENGINE_ONLY()                                                                                             \
    do {                                                                                                               \
        if (testlocation::onServer())                                                                                  \
            QSKIP("about database files: the file engine's own behaviour");                                            \
    } while (false)
