/*
 * Gives tests a place for their databases, a file or a new PostgreSQL database, as two environment
 * variables decide. serverDatabase creates a database through administer and notes its name in
 * created; dropCreated goes through that list when the program exits.
 */
#include "tests/support/testlocation.h"

#include <QDir>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <cstdlib>
#include <libpq-fe.h>
#include <mutex>
#include <unistd.h>

namespace testlocation {

namespace {

QString serverUrl()
{
    return qEnvironmentVariable("ORVANTA_TEST_POSTGRESQL");
}

// Runs one statement on the server's maintenance database; fails the test program otherwise.
void administer(const QByteArray& statement)
{
    // Each statement gets a connection of its own, opened to the database of the URL and not to
    // one being created or dropped.
    PGconn* connection = PQconnectdb(serverUrl().toUtf8().constData());
    if (PQstatus(connection) != CONNECTION_OK)
        qFatal("cannot reach the test server %s: %s", qPrintable(serverUrl()), PQerrorMessage(connection));
    PGresult* result = PQexec(connection, statement.constData());
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        qFatal("%s: %s", statement.constData(), PQerrorMessage(connection));
    PQclear(result);
    PQfinish(connection);
}

std::vector<QByteArray>& created()
{
    // Never destroyed: the exit handler that drops them runs after static destructors would.
    static auto* names = new std::vector<QByteArray>;
    return *names;
}

void dropCreated()
{
    // FORCE ends connections still open to the database, which would otherwise block the drop.
    for (const QByteArray& name : created())
        administer("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
}

} // namespace

bool onServer()
{
    return qEnvironmentVariable("ORVANTA_TEST_ENGINE") == QLatin1String("postgresql");
}

QString missingServer()
{
    if (!onServer() || !serverUrl().isEmpty())
        return {};
    return QStringLiteral("ORVANTA_TEST_POSTGRESQL is not set: no PostgreSQL server to run these tests on "
                          "(scripts/test.sh starts a private one)");
}

QString fresh(const QString& folder, const QString& fileName)
{
    return onServer() ? serverDatabase() : QDir(folder).filePath(fileName);
}

QString serverDatabase()
{
    if (serverUrl().isEmpty())
        return {};
    static int count = 0;
    static std::once_flag cleanup;
    // The handler is registered once, with the first database; a program that creates none never
    // connects at exit.
    std::call_once(cleanup, [] { std::atexit(dropCreated); });
    // The process id alone may come again, after a run killed before it dropped its databases.
    const QByteArray name = "orvanta_test_" + QByteArray::number(getpid()) + '_' +
                            QByteArray::number(QRandomGenerator::global()->generate(), 36) + '_' +
                            QByteArray::number(++count);
    // template0 allows an encoding other than that of the server's default template.
    administer("CREATE DATABASE \"" + name + "\" TEMPLATE template0 ENCODING 'UTF8'");
    // Noted only after the creation succeeded, as administer does not return from a failure.
    created().push_back(name);
    QUrl url(serverUrl());
    // Only the database name is exchanged; host, user and parameters stay those of the given URL.
    url.setPath(QLatin1Char('/') + QString::fromLatin1(name));
    return url.toString();
}

} // namespace testlocation
