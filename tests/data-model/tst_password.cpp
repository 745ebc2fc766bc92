/*
 * Checks that a password hashes to a fixed 50-character string, that such strings are told apart
 * from passwords kept as plain text, and that both kinds can be matched against typed text. The
 * hashed form is "$", 16 base64 characters for a 12-byte salt, "$", then 32 base64 characters of
 * digest. Tests with a _data() method run once for each row that method adds. Matching and
 * upgrading both depend on telling the two forms apart, so a failure in shape() usually explains
 * failures further down.
 */
#include "data-model/error.h"
#include "data-model/password.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace datamodel;

class PasswordTest : public QObject
{
    Q_OBJECT
private slots:
    void knownValues_data();
    void knownValues();
    void shape_data();
    void shape();
    void matching_data();
    void matching();
    void freshSaltEveryTime();
    void upgradeOfPlainValues_data();
    void upgradeOfPlainValues();
    void refusesWrongSaltSize();
};

// Takes unsigned char so that values such as 0xff can be listed without a narrowing error where
// char is signed. Appending byte by byte also keeps zero bytes, at which a C string would end.
static QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray b;
    for (unsigned char c : list)
        b.append(static_cast<char>(c));
    return b;
}

void PasswordTest::knownValues_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QString>("stored");
    QTest::newRow("пароль, salt 00..0b") << u"пароль"_s << bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
                                         << u"$AAECAwQFBgcICQoL$S8MHt5hPlZYPBhfh5KecXuRIpK0nZEKD"_s;
    // The next two values came from an independent implementation (Python's hashlib.pbkdf2_hmac).
    QTest::newRow("mixed text, salt with + and / in base64")
        << u"Kelmarin-2026 Ё"_s << bytes({0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44})
        << u"$/+7dzLuqmYh3ZlVE$CQdsNGgC4dhdHvmYLoZE86vFgxFYNzIX"_s;
    // The byte 'Z' is 0x5a, so three of them encode as "Wlpa" and twelve give the four repeats in
    // the salt. A null QString serves as the empty password, which is hashed and not refused.
    QTest::newRow("empty password") << QString() << QByteArray(12, 'Z')
                                    << u"$WlpaWlpaWlpaWlpa$6qhJj7eoHN2ZeSy5/H4HQkssvxnnHe5g"_s;
}

void PasswordTest::knownValues()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, salt);
    QFETCH(QString, stored);
    QCOMPARE(hashPassword(password, salt), stored);
    QVERIFY(isHashedForm(stored));
    QVERIFY(passwordMatches(password, stored));
}

void PasswordTest::shape_data()
{
    const QString valid = u"$AAECAwQFBgcICQoL$S8MHt5hPlZYPBhfh5KecXuRIpK0nZEKD"_s;
    // Returns the valid value with one character replaced. Indexes 0 and 17 hold the "$" signs, 1
    // to 16 the salt and 18 to 49 the digest, so each call below breaks one rule and leaves the
    // length at 50.
    auto with = [&](int at, QChar c) {
        QString s = valid;
        s[at] = c;
        return s;
    };
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("hashed");
    QTest::newRow("hashed value") << valid << true;
    QTest::newRow("49 characters") << valid.left(49) << false;
    QTest::newRow("51 characters") << valid + u'A' << false;
    QTest::newRow("no $ first") << with(0, u'A') << false;
    QTest::newRow("no $ eighteenth") << with(17, u'A') << false;
    QTest::newRow("$ elsewhere") << with(30, u'$') << false;
    QTest::newRow("padding char in the digest") << with(49, u'=') << false;
    QTest::newRow("url-safe char in the salt") << with(5, u'-') << false;
    QTest::newRow("blank in the digest") << with(20, u' ') << false;
    // U+0410 looks like the Latin A but is outside base64; a check for letters in general would
    // let it pass.
    QTest::newRow("Cyrillic letter in the salt") << with(3, QChar(0x0410)) << false;
    QTest::newRow("plain text") << u"secret"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void PasswordTest::shape()
{
    QFETCH(QString, stored);
    QFETCH(bool, hashed);
    QCOMPARE(isHashedForm(stored), hashed);
}

void PasswordTest::matching_data()
{
    const QString hashed = u"$AAECAwQFBgcICQoL$S8MHt5hPlZYPBhfh5KecXuRIpK0nZEKD"_s; // "пароль"
    const QString hashedEmpty = u"$WlpaWlpaWlpaWlpa$6qhJj7eoHN2ZeSy5/H4HQkssvxnnHe5g"_s;
    QString tamperedDigest = hashed;
    tamperedDigest[49] = u'E';
    QString tamperedSalt = hashed;
    // The last salt character goes from L (11) to M (12), which turns the last salt byte from 11
    // into 12. The value keeps its hashed form, so only the digest comparison can reject it.
    tamperedSalt[16] = u'M';
    // 50 characters, "$" first and eighteenth, but a character outside the alphabet: plain.
    const QString plainLookalike = u"$AAECAwQFBgcICQoL$S8MHt5hPlZYPBhfh5KecXuRIpK0nZEK-"_s;

    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("hashed, right password") << hashed << u"пароль"_s << true;
    QTest::newRow("hashed, other case") << hashed << u"Пароль"_s << false;
    QTest::newRow("hashed, trailing blank") << hashed << u"пароль "_s << false;
    // The stored string must not work as its own password; falling back to plain comparison after
    // a failed hash would make this row match.
    QTest::newRow("hashed, the stored value typed") << hashed << hashed << false;
    QTest::newRow("hashed, empty typed") << hashed << QString() << false;
    QTest::newRow("digest changed in its last char") << tamperedDigest << u"пароль"_s << false;
    QTest::newRow("salt changed") << tamperedSalt << u"пароль"_s << false;
    QTest::newRow("hashed empty, empty typed") << hashedEmpty << QString() << true;
    QTest::newRow("hashed empty, blank typed") << hashedEmpty << u" "_s << false;
    QTest::newRow("plain, identical") << u"Secret"_s << u"Secret"_s << true;
    QTest::newRow("plain, other case") << u"Secret"_s << u"secret"_s << false;
    QTest::newRow("plain, trailing blank") << u"Secret"_s << u"Secret "_s << false;
    QTest::newRow("plain empty, empty typed") << QString() << QString() << true;
    QTest::newRow("plain empty, text typed") << QString() << u"x"_s << false;
    QTest::newRow("plain lookalike, identical") << plainLookalike << plainLookalike << true;
    QTest::newRow("plain lookalike, its would-be password") << plainLookalike << u"пароль"_s << false;
}

void PasswordTest::matching()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(passwordMatches(typed, stored), matches);
}

void PasswordTest::freshSaltEveryTime()
{
    const QString first = hashPassword(u"ivanov1"_s);
    const QString second = hashPassword(u"ivanov1"_s);
    QCOMPARE(first.size(), 50);
    QVERIFY(isHashedForm(first));
    QVERIFY(isHashedForm(second));
    QVERIFY(first.left(18) != second.left(18));
    QVERIFY(passwordMatches(u"ivanov1"_s, first));
    QVERIFY(passwordMatches(u"ivanov1"_s, second));
}

void PasswordTest::upgradeOfPlainValues_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("text") << u"Secret"_s;
    QTest::newRow("Cyrillic") << u"пароль"_s;
    QTest::newRow("empty") << QString();
}

void PasswordTest::upgradeOfPlainValues()
{
    QFETCH(QString, plain);
    const QString saved = upgradedStoredPassword(plain);
    QVERIFY(isHashedForm(saved));
    QVERIFY(passwordMatches(plain, saved));
    QVERIFY(!passwordMatches(plain + u' ', saved));
    // Upgrading a hashed value must return it unchanged, so that the upgrade can be repeated.
    // Hashing it again would give a value the password no longer matches.
    QCOMPARE(upgradedStoredPassword(saved), saved);
}

void PasswordTest::refusesWrongSaltSize()
{
    // The sizes lie on either side of 12: 11 bytes would encode to 16 characters ending in "=", 13
    // bytes to 20 characters, and neither fits the hashed form.
    QVERIFY_THROWS_EXCEPTION(datamodel::Error, hashPassword(u"x"_s, QByteArray(11, 'a')));
    QVERIFY_THROWS_EXCEPTION(datamodel::Error, hashPassword(u"x"_s, QByteArray(13, 'a')));
}

QTEST_APPLESS_MAIN(PasswordTest)
#include "tst_password.moc"
