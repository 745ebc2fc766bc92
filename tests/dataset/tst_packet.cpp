/*
 * Checks the CBOR form of DataPacket from both sides: what it writes must read back unchanged and
 * have the expected shape, and input that breaks the format must end in engine::Error.
 * samplePacket() supplies the good data, which comparePackets() checks recursively through nested
 * datasets. fieldMap(), packetMap() and oneCell() assemble CBOR by hand, so that packets can be
 * malformed in ways a DataPacket would not write. The byte-level tests then cut, extend or
 * overwrite encoded packets.
 */
#include "platform/dataset/packet.h"
#include "platform/engine/error.h"

#include <QCborArray>
#include <QCborMap>
#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using dataset::DataPacket;
using dataset::FieldDef;
using engine::FieldType;

Q_DECLARE_METATYPE(QCborValue)

namespace {

// size stays 0 for types without a length; a nonzero size on an integer field is refused when
// read, as the "sized integer" case shows.
FieldDef field(const QString& name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// type and size are left alone here, and compareFields() skips them for dataset fields.
FieldDef datasetField(const QString& name)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldDef::Kind::Dataset;
    return f;
}

// Every type, nulls, bounds, Cyrillic text, and a nested dataset per row.
DataPacket samplePacket()
{
    DataPacket users;
    users.fields = {field(u"Пользователь"_s, FieldType::Char, 50), field(u"Права1"_s, FieldType::Boolean)};
    users.rows = {{u"Иванов Ё."_s, true}, {QVariant(), false}};

    DataPacket p;
    p.fields = {field(u"N"_s, FieldType::AutoInc),
                field(u"НомерПП"_s, FieldType::Integer),
                field(u"Код"_s, FieldType::SmallInt),
                field(u"Большое"_s, FieldType::BigInt),
                field(u"Тип1"_s, FieldType::Char, 30),
                field(u"Дата"_s, FieldType::Date),
                field(u"Штамп"_s, FieldType::DateTime),
                field(u"Флаг"_s, FieldType::Boolean),
                datasetField(u"Clients"_s)};
    // Rows one and two hold opposite bounds: integer has its maximum in the first and its minimum
    // in the second, smallint the reverse. The minimum values are written as a subtraction because
    // 9223372036854775808 does not fit a signed 64-bit literal before the minus is applied. The
    // empty text in row two must stay distinct from the nulls in row three. Dataset cells are left
    // null, since their packets live in details.
    p.rows = {
        {qint64(1), qint64(2147483647), qint64(-32768), qint64(-9223372036854775807LL - 1), u"Метран-100"_s,
         QDate(2024, 2, 29), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), true, QVariant()},
        {qint64(2), qint64(-2147483647 - 1), qint64(32767), qint64(0), u""_s, QDate(1, 1, 1), QVariant(), false,
         QVariant()},
        {qint64(3), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    // One list per row, with one packet per dataset field. The second and third rows get packets
    // without rows that still carry the field definitions.
    p.details = {{users}, {DataPacket{users.fields, {}, {}}}, {DataPacket{users.fields, {}, {}}}};
    return p;
}

void compareFields(const dataset::Fields& a, const dataset::Fields& b)
{
    QCOMPARE(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].name, b[i].name);
        QCOMPARE(int(a[i].kind), int(b[i].kind));
        if (a[i].kind == FieldDef::Kind::Value) {
            QCOMPARE(int(a[i].type), int(b[i].type));
            QCOMPARE(a[i].size, b[i].size);
        }
    }
}

// Dataset cells are compared through detail(), which takes the field's index among all fields (8
// for the sample), and not through the null placeholder in rows. A failed QCOMPARE leaves only the
// function it stands in, so the calling test runs on, already marked as failed.
void comparePackets(const DataPacket& a, const DataPacket& b)
{
    compareFields(a.fields, b.fields);
    QCOMPARE(a.rows.size(), b.rows.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        for (std::size_t i = 0; i < a.fields.size(); ++i) {
            if (a.fields[i].kind == FieldDef::Kind::Dataset) {
                comparePackets(a.detail(int(r), int(i)), b.detail(int(r), int(i)));
                continue;
            }
            const QVariant& x = a.rows[r][i];
            const QVariant& y = b.rows[r][i];
            QCOMPARE(y.isValid(), x.isValid());
            if (x.isValid()) {
                // QVariant equality converts between number types, so an int 1 equals a qint64 1;
                // comparing the metatype first catches a cell that came back with another type.
                QCOMPARE(y.metaType(), x.metaType());
                QCOMPARE(y, x);
            }
        }
    }
}

QCborMap fieldMap(const QString& name, const QString& type, qint64 size)
{
    QCborMap m;
    m.insert(u"name"_s, name);
    m.insert(u"type"_s, type);
    m.insert(u"size"_s, size);
    return m;
}

QCborMap packetMap(const QCborArray& fields, const QCborArray& rows)
{
    QCborMap m;
    m.insert(u"fields"_s, fields);
    m.insert(u"rows"_s, rows);
    return m;
}

// A packet of one field of the given type holding one cell.
QCborMap oneCell(const QString& type, qint64 size, const QCborValue& cell)
{
    return packetMap(QCborArray{fieldMap(u"F"_s, type, size)}, QCborArray{QCborArray{cell}});
}

} // namespace

// A slot ending in _data fills a table, and QtTest runs the slot of the same name once per row of
// it.
class TestPacket : public QObject
{
    Q_OBJECT
private slots:
    // The first pass goes through bytes, the second only through the CBOR value tree, so a failure
    // in the first alone points at the byte layer.
    void roundTripKeepsEveryTypeAndNesting()
    {
        const DataPacket original = samplePacket();
        comparePackets(original, DataPacket::decode(original.encode()));
        comparePackets(original, DataPacket::fromCbor(original.toCbor()));
    }

    // A round trip would still pass if writer and reader changed together. This test pins the
    // names and text forms themselves, which another reader of the format depends on.
    void wireFormatIsTheDocumentedOne()
    {
        const QCborMap map = samplePacket().toCbor().toMap();
        const QCborArray fields = map.value(u"fields"_s).toArray();
        QStringList types;
        for (const QCborValue& f : fields)
            types << f.toMap().value(u"type"_s).toString();
        QCOMPARE(types, (QStringList{u"autoinc"_s, u"integer"_s, u"smallint"_s, u"bigint"_s, u"char"_s, u"date"_s,
                                     u"datetime"_s, u"boolean"_s, u"dataset"_s}));
        QCOMPARE(fields.at(4).toMap().value(u"size"_s).toInteger(), 30);
        const QCborArray row = map.value(u"rows"_s).toArray().at(0).toArray();
        QCOMPARE(row.at(5).toString(), u"2024-02-29"_s);
        // Date and time are separated by a blank, not by the T of the ISO form.
        QCOMPARE(row.at(6).toString(), u"1999-12-31 23:59:58"_s);
        // On the wire a nested dataset sits in its row's cell as a complete packet map, although
        // DataPacket keeps it apart in details.
        QVERIFY(row.at(8).isMap());
        // A null cell is written as CBOR null and keeps its place, so later cells stay aligned
        // with their fields.
        QVERIFY(map.value(u"rows"_s).toArray().at(2).toArray().at(1).isNull());
    }

    // A packet may describe fields, even a dataset field, without having rows or details.
    void structureOnlyPacket()
    {
        DataPacket p;
        p.fields = {field(u"Предприятие"_s, FieldType::Char, 50), datasetField(u"Clients"_s)};
        const DataPacket back = DataPacket::decode(p.encode());
        compareFields(p.fields, back.fields);
        QVERIFY(back.rows.empty());
    }

    // The type check works on the writing side as well, so a bad cell fails at the sender and not
    // at the receiver.
    void cellOfTheWrongTypeIsNotEncoded()
    {
        DataPacket p;
        p.fields = {field(u"Код"_s, FieldType::Integer)};
        p.rows = {{u"пять"_s}};
        QVERIFY_THROWS_EXCEPTION(engine::Error, p.toCbor());
    }

    // The cases break one rule at a time in an otherwise well-formed packet, so that a refusal can
    // be traced to that rule. Field cases pass an empty row list, which keeps row checks out of
    // the way.
    void damagedPacketIsRefused_data()
    {
        QTest::addColumn<QCborValue>("value");
        const QCborArray good{fieldMap(u"A"_s, u"integer"_s, 0)};
        QTest::newRow("not a map") << QCborValue(QCborArray{});
        QTest::newRow("no fields") << QCborValue(QCborMap{{u"rows"_s, QCborArray{}}});
        QTest::newRow("no rows") << QCborValue(QCborMap{{u"fields"_s, good}});
        QTest::newRow("field not a map") << QCborValue(packetMap(QCborArray{42}, {}));
        // The name key is present but its text is empty; a name of the wrong type is the next
        // case.
        QTest::newRow("field without name") << QCborValue(packetMap(QCborArray{fieldMap({}, u"integer"_s, 0)}, {}));
        QTest::newRow("name not text") << QCborValue(
            packetMap(QCborArray{QCborMap{{u"name"_s, 1}, {u"type"_s, u"integer"_s}, {u"size"_s, 0}}}, {}));
        QTest::newRow("unknown type") << QCborValue(packetMap(QCborArray{fieldMap(u"A"_s, u"memo"_s, 0)}, {}));
        QTest::newRow("type in upper case") << QCborValue(packetMap(QCborArray{fieldMap(u"A"_s, u"INTEGER"_s, 0)}, {}));
        QTest::newRow("negative size") << QCborValue(packetMap(QCborArray{fieldMap(u"A"_s, u"char"_s, -1)}, {}));
        QTest::newRow("char of size 0") << QCborValue(packetMap(QCborArray{fieldMap(u"A"_s, u"char"_s, 0)}, {}));
        // 2^40 does not fit an int, and cutting it down to 32 bits would leave 0.
        QTest::newRow("absurd size") << QCborValue(packetMap(QCborArray{fieldMap(u"A"_s, u"char"_s, 1LL << 40)}, {}));
        QTest::newRow("sized integer") << QCborValue(packetMap(QCborArray{fieldMap(u"A"_s, u"integer"_s, 4)}, {}));
        QTest::newRow("size missing") << QCborValue(
            packetMap(QCborArray{QCborMap{{u"name"_s, u"A"_s}, {u"type"_s, u"integer"_s}}}, {}));
        // The two names differ only in case, and in Cyrillic letters, so folding ASCII alone would
        // not catch the duplicate.
        QTest::newRow("same name twice, other case") << QCborValue(
            packetMap(QCborArray{fieldMap(u"Тип"_s, u"integer"_s, 0), fieldMap(u"тИП"_s, u"integer"_s, 0)}, {}));
        QTest::newRow("row not a list") << QCborValue(packetMap(good, QCborArray{7}));
        // good describes a single field, so a row must have exactly one cell: none and two are
        // both refused.
        QTest::newRow("row too short") << QCborValue(packetMap(good, QCborArray{QCborArray{}}));
        QTest::newRow("row too long") << QCborValue(packetMap(good, QCborArray{QCborArray{1, 2}}));
        QTest::newRow("text in integer") << QCborValue(oneCell(u"integer"_s, 0, u"5"_s));
        QTest::newRow("real in integer") << QCborValue(oneCell(u"integer"_s, 0, 1.5));
        // The range cases lie one step outside the limit: 2147483647 passes in samplePacket(),
        // 2147483648 must not. The same goes for 32767 and 32768 in smallint.
        QTest::newRow("integer above int32") << QCborValue(oneCell(u"integer"_s, 0, 2147483648LL));
        QTest::newRow("autoinc below int32") << QCborValue(oneCell(u"autoinc"_s, 0, -2147483649LL));
        QTest::newRow("smallint out of range") << QCborValue(oneCell(u"smallint"_s, 0, 32768));
        QTest::newRow("number in char") << QCborValue(oneCell(u"char"_s, 5, 12));
        QTest::newRow("text longer than its field") << QCborValue(oneCell(u"char"_s, 3, u"Метран"_s));
        QTest::newRow("date of 13th month") << QCborValue(oneCell(u"date"_s, 0, u"2024-13-01"_s));
        QTest::newRow("date in local form") << QCborValue(oneCell(u"date"_s, 0, u"01.02.2024"_s));
        QTest::newRow("date with time") << QCborValue(oneCell(u"date"_s, 0, u"2024-01-02 10:00:00"_s));
        QTest::newRow("date as number") << QCborValue(oneCell(u"date"_s, 0, 20240102));
        QTest::newRow("date-time without seconds") << QCborValue(oneCell(u"datetime"_s, 0, u"2024-01-02 10:00"_s));
        QTest::newRow("date-time at hour 25") << QCborValue(oneCell(u"datetime"_s, 0, u"2024-01-02 25:00:00"_s));
        QTest::newRow("boolean as number") << QCborValue(oneCell(u"boolean"_s, 0, 1));
        QTest::newRow("nested not a packet") << QCborValue(oneCell(u"dataset"_s, 0, QCborArray{}));
        // The inner packet has the right shape but text in a smallint cell, so this passes only if
        // nested cells are checked like outer ones.
        QTest::newRow("nested packet damaged")
            << QCborValue(oneCell(u"dataset"_s, 0, oneCell(u"smallint"_s, 0, u"x"_s)));

        QCborValue deep = packetMap(good, {});
        // Each pass makes the previous packet the only cell of a new dataset field, giving 20
        // levels around a valid innermost packet. Depth alone is the reason to refuse it.
        for (int i = 0; i < 20; ++i)
            deep = oneCell(u"dataset"_s, 0, deep);
        QTest::newRow("nested too deep") << deep;
    }

    // The same value is offered as a CBOR tree and as bytes, because both entry points must refuse
    // it with the same exception type.
    void damagedPacketIsRefused()
    {
        QFETCH(QCborValue, value);
        QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::fromCbor(value));
        QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::decode(value.toCbor()));
    }

    // Tries each proper prefix, starting with no bytes at all, and then the full packet with one
    // byte added: decode() accepts only input that it uses up exactly.
    void truncatedOrTrailedBytesAreRefused()
    {
        const QByteArray bytes = samplePacket().encode();
        for (qsizetype n = 0; n < bytes.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::decode(bytes.left(n)));
        QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::decode(bytes + '\0'));
    }

    void hostileCborIsRefused()
    {
        QByteArray deep(200000, char(0x81)); // arrays of one array, 200 000 deep
        deep.append(char(0x00));
        // A reader that recursed once per level with no limit could exhaust the stack here.
        QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::decode(deep));
        // A map claiming 2^64 - 1 entries, and a text claiming 4 GB, with nothing behind them.
        QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::decode(QByteArray::fromHex("bbffffffffffffffff")));
        QVERIFY_THROWS_EXCEPTION(engine::Error, DataPacket::decode(QByteArray::fromHex("a1667369656c6473"
                                                                                       "7affffffff41")));
    }

    // Random damage must end in a packet or an engine::Error, never in a crash or another exception.
    void randomDamageNeverCrashes()
    {
        // The fixed seed makes the 3000 damaged inputs the same on each run.
        const QByteArray bytes = samplePacket().encode();
        QRandomGenerator random(20240229);
        int refused = 0;
        for (int i = 0; i < 3000; ++i) {
            QByteArray damagedBytes = bytes;
            // One to eight bytes are overwritten. A new byte may happen to equal the old one, and
            // a changed letter can still be valid text, so some inputs decode without an error.
            const int flips = 1 + int(random.bounded(8));
            for (int k = 0; k < flips; ++k)
                damagedBytes[qsizetype(random.bounded(quint32(damagedBytes.size())))] = char(random.bounded(256));
            // Every third input is replaced by pure noise of 0 to 252 bytes, in steps of four.
            if (i % 3 == 0) {
                damagedBytes.resize(qsizetype(random.bounded(quint32(64)) * 4));
                for (char& c : damagedBytes)
                    c = char(random.bounded(256));
            }
            // Only engine::Error is caught; another exception would escape and fail the test.
            try {
                DataPacket::decode(damagedBytes);
            } catch (const engine::Error&) {
                ++refused;
            }
        }
        // Shows that the damage reached the checks at all; an exact count would depend on which
        // bytes were hit.
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestPacket)
#include "tst_packet.moc"
