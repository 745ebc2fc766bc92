/*
 * Checks that a class description turns into the expected hive entries and goes away again, and
 * that hives persist, stay private and report failures by throwing Error. Data runs from
 * sampleClass() through registerClass() or unregisterClass() into a Registry, and is often read
 * back through a second Registry on the same hive. For the order of writes, an observer collects
 * the operations and stepsOf() reduces them to a short list of steps. The tests share one
 * configuration folder through XDG_CONFIG_HOME, so init() must restore it and drop both hive files
 * before each of them.
 */
#include "platform/automation/classregistration.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace automation;
using namespace Qt::StringLiterals;

namespace {

// Also serves as the AppID in sampleClass(), so the keys under CLSID and under AppID end in the
// same GUID and only their prefix tells them apart.
const QString Clsid = u"{0EFD24C9-5260-11D3-8DD0-006097319291}"_s;
const QString LibId = u"{0EFD24C6-5260-11D3-8DD0-006097319291}"_s;
const QString Iid = u"{0EFD24C7-5260-11D3-8DD0-006097319291}"_s;

ClassDescription sampleClass(const QString& serverPath)
{
    ClassDescription d;
    d.clsid = Clsid;
    d.progId = u"SimpleServ.DDGSimple"_s;
    d.description = u"DDGSimple Object"_s;
    d.version = u"1.0"_s;
    d.serverPath = serverPath;
    d.appId = Clsid;
    // The language 0x409 turns up in the key path as bare hexadecimal digits: the entries test
    // looks for TypeLib\{...}\1.0\409\win32.
    d.typeLibrary = {LibId, u"1.0"_s, 0x409, u"Project2 Library"_s};
    d.interfaces = {{Iid, u"IDDGSimple"_s, u"1.0"_s}};
    return d;
}

// Where each write or removal belongs among the registration's steps.
enum Step
{
    TypeLibrary,
    ClassKeys,
    Category,
    AppId,
    Transports
};

// The key decides where it can, and the value name where several steps write to the same key.
// CLSID\{...} with the name AppID gives AppId, with Sockets it gives Transports, and with the
// default value ClassKeys. CLSID\{...}\TypeLib is ClassKeys as well, because the TypeLib prefix is
// matched at the start of the key only.
Step stepOf(const RegistryOperation& op)
{
    if (op.key.startsWith(u"TypeLib\\"_s) || op.key.startsWith(u"Interface\\"_s))
        return TypeLibrary;
    if (op.key.contains(u"Implemented Categories"_s))
        return Category;
    if (op.key.startsWith(u"AppID\\"_s) || op.name == u"AppID"_s)
        return AppId;
    if (op.name == u"Sockets"_s || op.name == u"Web"_s)
        return Transports;
    return ClassKeys;
}

// The steps in the order the operations went, each run of one step counted once.
QList<Step> stepsOf(const QList<RegistryOperation>& ops)
{
    QList<Step> steps;
    for (const RegistryOperation& op : ops) {
        // Only the last step is compared, so a step taken up again later is listed twice:
        // operations on TypeLib, Interface, CLSID and TypeLib give TypeLibrary, ClassKeys,
        // TypeLibrary. Interleaved writes therefore fail against the expected order. isEmpty() has
        // to come first, since last() needs a list with something in it.
        if (steps.isEmpty() || steps.last() != stepOf(op))
            steps.append(stepOf(op));
    }
    return steps;
}

} // namespace

class RegistrationTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;
    // The blank in the path is deliberate: LocalServer32 must hold the path exactly as given,
    // neither cut at the blank nor put in quotes.
    const QString m_server = u"/opt/Kel marin/bin/Kelmarin"_s;

private slots:
    // Qt Test calls this before each test function and each data row. Setting the variable again
    // undoes the tests that point it elsewhere, and must come before hiveLocation(), whose answer
    // follows the variable. The results of remove() are ignored because a hive that was not
    // written yet has no file to remove.
    void init()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QFile::remove(Registry::hiveLocation(Hive::ClassesRoot));
        QFile::remove(Registry::hiveLocation(Hive::CurrentUser));
    }

    void keysAndValuesPersist()
    {
        {
            // The inner scope ends the writer before the reader opens the hive, so the checks
            // below do not look at the object that took the writes. Cyrillic, the comma and the
            // dollar signs have to survive the trip.
            Registry hive(Hive::CurrentUser);
            hive.setDefaultValue(u"Tresk\\StrKey"_s, u"по умолчанию"_s);
            hive.setValue(u"Tresk\\StrKey"_s, u"Value"_s, u"$соль, с запятой$"_s);
            hive.setValue(u"Tresk\\Other"_s, u"Name"_s, u"x"_s);
            hive.setValue(u"Tresk\\Other\\Deep"_s, u"Name"_s, u"y"_s);
            hive.flush();
        }
        Registry hive(Hive::CurrentUser);
        QCOMPARE(hive.value(u"Tresk\\StrKey"_s), u"по умолчанию"_s);
        QCOMPARE(hive.value(u"Tresk\\StrKey"_s, u"Value"_s), u"$соль, с запятой$"_s);
        // A value that is not there is std::nullopt, which callers can tell from a value that is
        // there but empty.
        QCOMPARE(hive.value(u"Tresk\\StrKey"_s, u"Missing"_s), std::nullopt);
        // Direct children only: Deep belongs to Other and is not listed. Other is expected first
        // although StrKey was written first.
        QCOMPARE(hive.subkeys(u"Tresk"_s), (QStringList{u"Other"_s, u"StrKey"_s}));
        // The default value is listed too, under an empty name, and the same empty name finds it
        // in valueExists() below.
        QCOMPARE(hive.valueNames(u"Tresk\\StrKey"_s), (QStringList{QString(), u"Value"_s}));
        QVERIFY(hive.keyExists(u"Tresk\\Other\\Deep"_s));
        QVERIFY(!hive.keyExists(u"Tresk\\None"_s));

        hive.removeValue(u"Tresk\\StrKey"_s, u"Value"_s);
        // Takes the whole branch: Deep, one level further down, must be gone as well.
        hive.removeKey(u"Tresk\\Other"_s);
        hive.flush();
        QVERIFY(!hive.valueExists(u"Tresk\\StrKey"_s, u"Value"_s));
        QVERIFY(hive.valueExists(u"Tresk\\StrKey"_s, QString()));
        QVERIFY(!hive.keyExists(u"Tresk\\Other\\Deep"_s));
        // The other hive is a file of its own.
        QVERIFY(!Registry(Hive::ClassesRoot).keyExists(u"Tresk"_s));
    }

    // A hive holds the configurator's password hash: no one else may read it, old files included.
    void hiveFilesOwnerOnly()
    {
        const QString current = Registry::hiveLocation(Hive::CurrentUser);
        // init() removes files, not folders, but the folder may not exist yet, and open() does not
        // create one.
        QVERIFY(QDir().mkpath(QFileInfo(current).path()));
        QFile old(current);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Tresk]\n");
        old.close();
        // Only the CurrentUser hive gets a file beforehand, readable by group and others. The loop
        // thus covers both cases: an existing file that has to be tightened and a ClassesRoot file
        // created afresh.
        QVERIFY(old.setPermissions(old.permissions() | QFile::ReadOther | QFile::ReadGroup));
        for (const Hive hive : {Hive::CurrentUser, Hive::ClassesRoot}) {
            Registry registry(hive);
            registry.setValue(u"Tresk\\StrKey"_s, u"Value"_s, u"$salt$digest"_s);
            registry.flush();
            const QFileInfo file(Registry::hiveLocation(hive));
            // On Unix Qt reports the rights of the current user as the User flags besides those of
            // the owner. They are masked out so that what remains must be exactly 0600 for the
            // file and, below, 0700 for its folder.
            QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(QFileInfo(file.path()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // Settings keep the paths they saw first; the hive must follow the folder in force now.
    void hiveFollowsConfigurationFolder()
    {
        QTemporaryDir other;
        // The temporary ends with this statement and flush() is not called, yet the last check
        // expects "first" to be found again.
        Registry(Hive::CurrentUser).setValue(u"K"_s, u"N"_s, u"first"_s);
        qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
        QVERIFY(Registry::hiveLocation(Hive::CurrentUser).startsWith(other.path()));
        QCOMPARE(Registry(Hive::CurrentUser).value(u"K"_s, u"N"_s), std::nullopt);
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCOMPARE(Registry(Hive::CurrentUser).value(u"K"_s, u"N"_s), u"first"_s);
    }

    void registrationWrittenInOrder()
    {
        Registry hive(Hive::ClassesRoot);
        QList<RegistryOperation> ops;
        // Set before registerClass(), or the first operations would be missing from the list.
        hive.setObserver([&](const RegistryOperation& op) { ops.append(op); });
        registerClass(hive, sampleClass(m_server));
        QCOMPARE(stepsOf(ops), (QList<Step>{TypeLibrary, ClassKeys, Category, AppId, Transports}));
    }

    // An empty name stands for the default value of the key. The names of the columns must match
    // those fetched in registrationEntries().
    void registrationEntries_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        const QString cls = u"CLSID\\"_s + Clsid;
        QTest::newRow("class") << cls << QString() << u"DDGSimple Object"_s;
        QTest::newRow("LocalServer32: full path, blank kept") << cls + u"\\LocalServer32"_s << QString() << m_server;
        QTest::newRow("ProgID") << cls + u"\\ProgID"_s << QString() << u"SimpleServ.DDGSimple"_s;
        QTest::newRow("Version") << cls + u"\\Version"_s << QString() << u"1.0"_s;
        QTest::newRow("TypeLib") << cls + u"\\TypeLib"_s << QString() << LibId;
        QTest::newRow("AppID value") << cls << u"AppID"_s << Clsid;
        QTest::newRow("Sockets") << cls << u"Sockets"_s << u"1"_s;
        QTest::newRow("Web") << cls << u"Web"_s << u"1"_s;
        QTest::newRow("category") << cls + u"\\Implemented Categories\\{13E85B3C-9508-11D2-AB63-00C04FA35CB8}"_s
                                  << QString() << QString();
        QTest::newRow("ProgID key") << u"SimpleServ.DDGSimple"_s << QString() << u"DDGSimple Object"_s;
        QTest::newRow("ProgID Clsid") << u"SimpleServ.DDGSimple\\Clsid"_s << QString() << Clsid;
        QTest::newRow("AppID key") << u"AppID\\"_s + Clsid << QString() << u"DDGSimple Object"_s;
        QTest::newRow("type library") << u"TypeLib\\"_s + LibId + u"\\1.0"_s << QString() << u"Project2 Library"_s;
        QTest::newRow("type library location")
            << u"TypeLib\\"_s + LibId + u"\\1.0\\409\\win32"_s << QString() << m_server;
        QTest::newRow("interface marshaller") << u"Interface\\"_s + Iid + u"\\ProxyStubClsid32"_s << QString()
                                              << u"{00020424-0000-0000-C000-000000000046}"_s;
    }
    void registrationEntries()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, value);
        {
            Registry hive(Hive::ClassesRoot);
            registerClass(hive, sampleClass(m_server));
        }
        // An entry that was not written comes back as std::nullopt, which equals no string, so
        // even the category row with its empty value fails if registration leaves it out.
        QCOMPARE(Registry(Hive::ClassesRoot).value(key, name), value);
    }

    void registrationRemovedInOrderLeavingOthers()
    {
        Registry hive(Hive::ClassesRoot);
        // The second class keeps the type library's GUID but takes version 2.0, so both register
        // below the same TypeLib key. Its interfaces are cleared so that the Interface key belongs
        // to the removed class alone and can be expected to vanish.
        ClassDescription other = sampleClass(u"/usr/bin/other"_s);
        other.clsid = other.appId = u"{11111111-2222-3333-4444-555555555555}"_s;
        other.progId = u"Other.Class"_s;
        other.typeLibrary.version = u"2.0"_s;
        other.interfaces.clear();
        registerClass(hive, other);
        registerClass(hive, sampleClass(m_server));

        QList<RegistryOperation> ops;
        // Set only after both registrations, so the list holds nothing but removals.
        hive.setObserver([&](const RegistryOperation& op) { ops.append(op); });
        unregisterClass(hive, sampleClass(m_server));
        // Not the registration order reversed: the type library still goes first, and the class
        // keys go last, after the values and subkeys that live beneath them.
        QCOMPARE(stepsOf(ops), (QList<Step>{TypeLibrary, Transports, Category, AppId, ClassKeys}));

        // Opened while hive is still alive and with no flush() in between, so the removals must
        // already be visible to others when unregisterClass() returns.
        const Registry reread(Hive::ClassesRoot);
        for (const QString& key : {u"CLSID\\"_s + Clsid, u"SimpleServ.DDGSimple"_s, u"AppID\\"_s + Clsid,
                                   u"TypeLib\\"_s + LibId + u"\\1.0"_s, u"Interface\\"_s + Iid})
            QVERIFY2(!reread.keyExists(key), qPrintable(key));
        // The other class shares the type library's key under another version.
        QCOMPARE(reread.value(u"Other.Class\\Clsid"_s), other.clsid);
        QVERIFY(reread.keyExists(u"TypeLib\\"_s + LibId + u"\\2.0"_s));
        QVERIFY(reread.keyExists(u"AppID\\"_s + other.clsid));
    }

    // A hive that is there but cannot be read is an error, not an empty hive.
    void unreadableHiveReported()
    {
        // A folder in place of the hive file exists but cannot be read as a file, whatever rights
        // the user running the tests has.
        QVERIFY(QDir().mkpath(Registry::hiveLocation(Hive::CurrentUser)));
        QString message;
        try {
            Registry(Hive::CurrentUser).value(u"Tresk\\StrKey"_s, u"Value"_s);
        } catch (const Error& e) {
            message = e.message();
        }
        // Removed before the message is checked, because a failing check returns at once and
        // QFile::remove() in init() does not delete folders. If nothing was thrown, message is
        // still empty and the check fails.
        QVERIFY(QDir().rmdir(Registry::hiveLocation(Hive::CurrentUser)));
        QVERIFY2(message.startsWith(u"Не удаётся прочитать реестр HKEY_CURRENT_USER"_s), qPrintable(message));
    }

    // A hive that cannot be stored is an error, not a silent success.
    void writeFailureReported()
    {
        QTemporaryDir blocked;
        qputenv("XDG_CONFIG_HOME", blocked.path().toUtf8());
        // A plain file takes the name of the folder the hives go into, so that folder cannot be
        // created.
        QFile blocker(blocked.filePath(u"automation-registry"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString message;
        try {
            Registry hive(Hive::ClassesRoot);
            registerClass(hive, sampleClass(m_server));
        } catch (const Error& e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(u"Нет доступа на запись в реестр HKEY_CLASSES_ROOT"_s), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(RegistrationTest)
#include "tst_registration.moc"
