/*
 * Checks how JSON settings turn into options for the filter, search and record editor dialogs, and
 * how mistakes in them are reported. Literals are parsed into an object and handed to
 * DialogPresets::fromJson, whose result is compared value by value, or whose widgets::Error is
 * compared by its full text. The last case goes through DialogPresets::load with a file on disk,
 * where the path is put in front of the same kind of message. The cases share no state.
 */
#include "platform/widgets/dialogs/dialogpresets.h"
#include "platform/widgets/error.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using widgets::DialogPresets;

namespace {

// Malformed JSON gives a null document here and so an empty object, with no error raised; a typo
// in a literal would then look like the defaults case.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestDialogPresets : public QObject
{
    Q_OBJECT

private slots:
    void readsEverySection()
    {
        // andWord and the editor's caption are left out of the literal, so the checks on them show
        // that a default fills a gap even inside a section that is present.
        const DialogPresets presets = DialogPresets::fromJson(parse(R"({
            "filter": {"caption": "Фильтрация", "field": "ГдеИзмеряется", "match": "exact", "caseSensitive": true,
                       "fields": ["НомерПП", "ГдеИзмеряется"], "orWord": "или", "wildcard": "*", "tolerance": 0.01},
            "search": {"caption": "Locate Field Value", "field": "ИзмерПараметр", "match": "anywhere",
                       "defaultButton": "findFirst"},
            "recordEditor": {"alphabetical": true, "sameWidth": true, "labelsBeneath": true, "enterMovesOn": true,
                             "stayOnTop": true,
                             "fields": [{"field": "P", "width": 20}, {"field": "Примечание", "label": "Прим.", "memo": true}]}
        })"));
        QCOMPARE(presets.filter.caption, u"Фильтрация"_s);
        QCOMPARE(presets.filter.field, u"ГдеИзмеряется"_s);
        QCOMPARE(presets.filter.match, dataset::MatchType::Exact);
        QVERIFY(presets.filter.caseSensitive);
        QCOMPARE(presets.filter.fields, (QStringList{u"НомерПП"_s, u"ГдеИзмеряется"_s}));
        QCOMPARE(presets.filter.syntax.orWord, u"или"_s);
        QCOMPARE(presets.filter.syntax.andWord, u"and"_s);
        QCOMPARE(presets.filter.syntax.wildcard, u'*');
        QCOMPARE(presets.filter.syntax.tolerance, 0.01);
        QCOMPARE(presets.search.caption, u"Locate Field Value"_s);
        QCOMPARE(presets.search.match, dataset::MatchType::Anywhere);
        QCOMPARE(presets.search.defaultButton, widgets::SearchOptions::Button::FindFirst);
        const widgets::RecordEditorOptions& editor = presets.recordEditor;
        QCOMPARE(editor.caption, u"Редактор данных"_s);
        QVERIFY(editor.alphabetical && editor.sameWidth && editor.labelsBeneath && editor.enterMovesOn &&
                editor.stayOnTop);
        QCOMPARE(editor.fields.size(), 2u);
        QCOMPARE(editor.fields[0].width, 20);
        // A field without a label key keeps an empty label; the field's name is not copied into
        // it.
        QCOMPARE(editor.fields[0].label, QString());
        QCOMPARE(editor.fields[1].label, u"Прим."_s);
        QVERIFY(editor.fields[1].memo);
    }

    void anEmptyObjectGivesTheDefaults()
    {
        const DialogPresets presets = DialogPresets::fromJson({});
        QCOMPARE(presets.filter.caption, u"Фильтр"_s);
        QCOMPARE(presets.filter.match, dataset::MatchType::FromStart);
        QCOMPARE(presets.filter.syntax.nullWord, u"null"_s);
        QCOMPARE(presets.filter.syntax.wildcard, u'%');
        QCOMPARE(presets.filter.syntax.tolerance, 0.0001);
        QCOMPARE(presets.search.caption, u"Поиск"_s);
        QCOMPARE(presets.search.defaultButton, widgets::SearchOptions::Button::FindNext);
        QVERIFY(presets.search.field.isEmpty());
        QVERIFY(presets.recordEditor.fields.empty());
    }

    void mistakesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // A message names the section by its caption, then the key in quotes, then the reason; a
        // wrong top-level key comes under the heading for the whole object.
        QTest::newRow("unknown section") << R"({"filters": {}})"_ba << u"Диалоги, \"filters\": неизвестный ключ"_s;
        QTest::newRow("unknown key") << R"({"search": {"feild": "A"}})"_ba << u"Поиск, \"feild\": неизвестный ключ"_s;
        QTest::newRow("match word") << R"({"filter": {"match": "start"}})"_ba
                                    << u"Фильтр, \"match\": неизвестное значение \"start\""_s;
        QTest::newRow("operator of two words")
            << R"({"filter": {"orWord": "or else"}})"_ba << u"Фильтр, \"orWord\": должно быть одним словом"_s;
        // Positions are counted from 1 in the message: the entry at index 0 is reported as "поле
        // 1".
        QTest::newRow("field without a name") << R"({"recordEditor": {"fields": [{"width": 5}]}})"_ba
                                              << u"Редактор данных, поле 1, \"field\": не задано"_s;
        // A fraction is refused, not rounded: 2.5 lies within 1 to 500 and still fails.
        QTest::newRow("width not whole")
            << R"({"recordEditor": {"fields": [{"field": "P", "width": 2.5}]}})"_ba
            << u"Редактор данных, поле 1, \"width\": должно быть целым числом от 1 до 500"_s;
    }
    void mistakesAreNamed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            DialogPresets::fromJson(parse(json));
            // Reached only when fromJson returned normally, so a mistake that is silently accepted
            // fails the row.
            QFAIL("accepted");
        } catch (const widgets::Error& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void aFileThatCannotBeReadIsNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.json"_s);
        // Nothing has been created at this path yet, so load has to throw for a missing file too.
        QVERIFY_THROWS_EXCEPTION(widgets::Error, DialogPresets::load(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"search": {"caption": 5}})");
        // Closing flushes the buffered text; without it load could read an empty file.
        file.close();
        try {
            DialogPresets::load(path);
            QFAIL("accepted");
        } catch (const widgets::Error& error) {
            QCOMPARE(error.message(), path + u": Поиск, \"caption\": должно быть строкой"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestDialogPresets)
#include "tst_dialogpresets.moc"
