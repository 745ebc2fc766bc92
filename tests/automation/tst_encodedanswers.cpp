#include "platform/automation/appserver.h"
#include "platform/automation/encodedmap.h"
#include "platform/automation/private/dispatcher.h"

#include <QCborArray>
#include <QCborMap>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using automation::EncodedMap;

namespace {

// A map of n entries with values of every kind the answers carry.
QCborMap sampleMap(int entries)
{
    const QCborValue values[] = {QCborValue(nullptr),
                                 -1,
                                 24,
                                 qint64(1) << 40,
                                 2.5,
                                 u"Цех А"_s,
                                 QCborValue(QByteArray("\x00\xff", 2)),
                                 QCborArray{1, u"два"_s},
                                 QCborMap{{u"вложенная"_s, true}},
                                 QCborValue()};
    // Made from a variant map: inserting one by one looks each key up first, too slow here.
    QVariantMap map;
    for (int i = 0; i < entries; ++i)
        map.insert(u"ключ%1"_s.arg(i), values[i % std::size(values)].toVariant());
    return QCborMap::fromVariantMap(map);
}

// Hands AS_GetRecords on as bytes Qt would never write (a small integer in a longer form), to
// show they pass untouched.
class EncodingServer : public automation::AppServer
{
public:
    static QByteArray result() { return QByteArray("\xa1\x63key\x18\x05", 7); } // {"key": 5}

    QStringList AS_GetProviderNames() override { return {}; }
    QCborMap AS_GetRecords(const QString&, int, int, const QString&, const QCborMap&, const QCborValue&) override
    {
        return {};
    }
    QByteArray AS_GetRecordsEncoded(const QString& provider, int, int, const QString&, const QCborMap&,
                                    const QCborValue&) override
    {
        if (provider == u"fail"_s)
            throw automation::AppServerError(u"Поставщик данных «fail» не найден"_s);
        return result();
    }
    QCborMap AS_GetParams(const QString&, const QCborValue&) override { return {}; }
    QCborMap AS_RowRequest(const QString&, const QCborValue&, int, const QCborValue&) override { return {}; }
    QCborValue AS_DataRequest(const QString&, const QCborValue& data) override { return data; }
    QCborMap AS_ApplyUpdates(const QString&, const QCborValue&, int, const QCborValue&) override { return {}; }
    QCborMap AS_Execute(const QString&, const QString&, const QCborMap&, const QCborValue&) override { return {}; }
};

QByteArray request(const QString& call, const QCborArray& args)
{
    return QCborValue(QCborMap{{u"id"_s, 7}, {u"call"_s, call}, {u"args"_s, args}}).toCbor();
}

} // namespace

// Answers written from parts encoded already, byte for byte as the whole would be encoded.
class EncodedAnswersTest : public QObject
{
    Q_OBJECT

private slots:
    void mapsAreWrittenAsQtWritesThem_data()
    {
        QTest::addColumn<int>("entries");
        // The count's head: in the first byte, then in 1, 2 and 4 more.
        for (int entries : {0, 4, 23, 24, 255, 256, 65535, 65536})
            QTest::newRow(qPrintable(QString::number(entries))) << entries;
    }
    void mapsAreWrittenAsQtWritesThem()
    {
        QFETCH(int, entries);
        const QCborMap map = sampleMap(entries);
        EncodedMap plain;
        EncodedMap encoded;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            plain.add(it.key().toString(), it.value());
            encoded.addEncoded(it.key().toString(), it.value().toCbor());
        }
        const QByteArray expected = QCborValue(map).toCbor();
        QCOMPARE(plain.bytes(), expected);
        QCOMPARE(encoded.bytes(), expected);
    }

    // An instance's encoded result reaches the answer as it is; the other calls and the errors
    // are encoded as their maps are.
    void encodedResultsArePassedOnUntouched()
    {
        EncodingServer server;
        const QCborArray records{u"P"_s, -1, 0, QString(), QCborMap(), QCborValue()};
        const QByteArray answer = automation::answerRequest(server, request(u"AS_GetRecords"_s, records));
        QCOMPARE(answer, QByteArray("\xa2\x62id\x07\x66result", 12) + EncodingServer::result());

        QCborArray failing = records;
        failing[0] = u"fail"_s;
        QCOMPARE(automation::answerRequest(server, request(u"AS_GetRecords"_s, failing)),
                 QCborValue(QCborMap{{u"id"_s, 7}, {u"error"_s, u"Поставщик данных «fail» не найден"_s}}).toCbor());
        const QCborMap data{{u"строка"_s, u"Иванов"_s}};
        QCOMPARE(automation::answerRequest(server, request(u"AS_DataRequest"_s, {u"P"_s, data})),
                 QCborValue(QCborMap{{u"id"_s, 7}, {u"result"_s, data}}).toCbor());
    }
};

QTEST_GUILESS_MAIN(EncodedAnswersTest)
#include "tst_encodedanswers.moc"
