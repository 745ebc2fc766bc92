/*
 * Checks how a grid's JSON description becomes a ColumnLayout and how its column headings are
 * divided. Accepted layouts are compared value by value, defaults included; refused ones must
 * throw widgets::Error with a message that points to the offending key, column or file. The
 * remaining tests call the heading helpers directly, on titles, on runs of grouped columns and on
 * the split of title lines between groups and columns. The data functions feed the tests of the
 * same name, so each case is one row of input and expected outcome.
 */
#include "platform/widgets/error.h"
#include "platform/widgets/grid/columnlayout.h"

#include <QtTest>

using widgets::ColumnLayout;
using widgets::GridColumn;
using widgets::GroupRun;

class ColumnLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void parsesEveryKey()
    {
        const ColumnLayout layout = ColumnLayout::fromJson(R"({"titleLines": 4, "columns": [
            {"field": "НомерПП", "width": 4, "title": "№~п.п."},
            {"field": "Пароль", "width": 28, "masked": true},
            {"field": "Отчеты1", "width": 6, "title": "допуск", "group": "Отчеты", "checkbox": true, "readOnly": true}
        ]})");
        // Differs from the single line that most headings need, so the value must come from the
        // JSON.
        QCOMPARE(layout.titleLines, 4);
        QCOMPARE(layout.fieldNames(),
                 (QStringList{QStringLiteral("НомерПП"), QStringLiteral("Пароль"), QStringLiteral("Отчеты1")}));
        QCOMPARE(layout.columns[0].width, 4);
        // Parsing leaves the "~" in the title; splitting it is the work of widgets::titleLines.
        QCOMPARE(layout.columns[0].title, QStringLiteral("№~п.п."));
        QCOMPARE(layout.columns[1].title, QStringLiteral("Пароль")); // defaults to the field
        QVERIFY(layout.columns[1].masked);
        QVERIFY(!layout.columns[1].checkbox);
        QCOMPARE(layout.columns[2].group, QStringLiteral("Отчеты"));
        QVERIFY(layout.columns[2].checkbox);
        QVERIFY(layout.columns[2].readOnly);
        // Fields are found without regard to case: the lower-case name still gives column 2.
        QCOMPARE(layout.columnOfField(QStringLiteral("отчеты1")), 2);
    }

    // Each row pairs a faulty layout with a fragment the error must contain. Where the fragment is
    // a key, it includes the quotes, so a loose mention of the word is not enough.
    void refusesBadLayouts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("not json") << QByteArray("{\"columns\": [") << QStringLiteral("ошибка разбора");
        QTest::newRow("array root") << QByteArray("[]") << QStringLiteral("ожидался объект");
        QTest::newRow("no columns") << QByteArray(R"({"titleLines": 2})") << QStringLiteral("\"columns\"");
        QTest::newRow("empty columns") << QByteArray(R"({"columns": []})") << QStringLiteral("\"columns\"");
        // Columns are counted from 1 in messages, so the first one is "колонка 1".
        QTest::newRow("column not object") << QByteArray(R"({"columns": [1]})") << QStringLiteral("колонка 1");
        QTest::newRow("no field") << QByteArray(R"({"columns": [{"width": 3}]})") << QStringLiteral("\"field\"");
        // A width has to be a positive whole number: 0, 2.5 and the text "4" are each refused,
        // with no rounding or conversion.
        QTest::newRow("zero width") << QByteArray(R"({"columns": [{"field": "a", "width": 0}]})")
                                    << QStringLiteral("\"width\"");
        QTest::newRow("fractional width")
            << QByteArray(R"({"columns": [{"field": "a", "width": 2.5}]})") << QStringLiteral("\"width\"");
        QTest::newRow("width as text") << QByteArray(R"({"columns": [{"field": "a", "width": "4"}]})")
                                       << QStringLiteral("\"width\"");
        QTest::newRow("title lines 0") << QByteArray(R"({"titleLines": 0, "columns": [{"field": "a"}]})")
                                       << QStringLiteral("\"titleLines\"");
        QTest::newRow("flag as text") << QByteArray(R"({"columns": [{"field": "a", "checkbox": "yes"}]})")
                                      << QStringLiteral("\"checkbox\"");
        QTest::newRow("title as number") << QByteArray(R"({"columns": [{"field": "a", "title": 5}]})")
                                         << QStringLiteral("\"title\"");
        // Unknown keys are errors rather than ignored, so a typing slip can't silently leave a
        // default in force. The same holds for the root, the options and the columns of a lookup
        // list.
        QTest::newRow("misspelt key") << QByteArray(R"({"columns": [{"field": "a", "widht": 5}]})")
                                      << QStringLiteral("\"widht\"");
        QTest::newRow("unknown root key")
            << QByteArray(R"({"lines": 2, "columns": [{"field": "a"}]})") << QStringLiteral("\"lines\"");
        // The two names differ only in case and count as the same field, in line with how
        // columnOfField searches.
        QTest::newRow("field twice") << QByteArray(R"({"columns": [{"field": "Имя"}, {"field": "ИМЯ"}]})")
                                     << QStringLiteral("дважды");
        QTest::newRow("unknown option") << QByteArray(R"({"options": {"navy": true}, "columns": [{"field": "a"}]})")
                                        << QStringLiteral("\"navy\"");
        QTest::newRow("option as text") << QByteArray(R"({"options": {"wordWrap": "no"}, "columns": [{"field": "a"}]})")
                                        << QStringLiteral("\"wordWrap\"");
        QTest::newRow("editor kind") << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "combo"}}]})")
                                     << QStringLiteral("\"kind\"");
        // "step" is a valid key, but only for a spin editor; what is allowed depends on the
        // editor's kind.
        QTest::newRow("spin key on a date")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "date", "step": 1}}]})")
            << QStringLiteral("\"step\"");
        QTest::newRow("negative step")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "spin", "step": -1}}]})")
            << QStringLiteral("\"step\"");
        QTest::newRow("lookup without table")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "lookup", "columns": [{"field": "b"}]}}]})")
            << QStringLiteral("\"table\"");
        QTest::newRow("lookup without columns")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "lookup", "table": "T"}}]})")
            << QStringLiteral("\"columns\"");
        // With a single list column the value field can be taken from it, as
        // parsesOptionsAndEditors shows for "Marki". With two there is no telling which one is
        // meant, so "value" must be given.
        QTest::newRow("two columns, no value")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "lookup", "table": "T",
                            "columns": [{"field": "b"}, {"field": "c"}]}}]})")
            << QStringLiteral("\"value\"");
        // A condition compares with one plain value, so a list is refused, and the message names
        // the condition's field.
        QTest::newRow("where value a list")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "lookup", "table": "T",
                            "columns": [{"field": "b"}], "where": {"c": [1]}}}]})")
            << QStringLiteral("\"c\"");
        // The message tells a list's column from a grid's column, and counts it from 1 as well.
        QTest::newRow("misspelt list column key")
            << QByteArray(R"({"columns": [{"field": "a", "editor": {"kind": "lookup", "table": "T",
                            "columns": [{"field": "b", "titel": "x"}]}}]})")
            << QStringLiteral("колонка списка 1");
    }

    void parsesOptionsAndEditors()
    {
        // The first lookup sets its keys explicitly and the second gives only the table and one
        // column, so explicit values and defaults are checked side by side.
        const ColumnLayout layout = ColumnLayout::fromJson(R"({"options": {"navyCurrentRow": true, "wordWrap": false},
            "columns": [
            {"field": "КодВида", "editor": {"kind": "lookup", "table": "VidIzmeren", "value": "N",
                "search": "VidIzmeren", "where": {"Namber": 1}, "order": "N", "rows": 5,
                "columns": [{"field": "N", "width": 3, "title": "Код"}, {"field": "VidIzmeren", "width": 50}]}},
            {"field": "Тип1", "editor": {"kind": "lookup", "table": "Marki", "columns": [{"field": "NameMarki"}]}},
            {"field": "Погрешность1", "editor": {"kind": "spin"}},
            {"field": "Шаг", "editor": {"kind": "spin", "step": 0.5}},
            {"field": "Дата", "editor": {"kind": "date"}},
            {"field": "Текст"}
        ]})");
        QVERIFY(layout.options.navyCurrentRow);
        QVERIFY(!layout.options.wordWrap);
        QVERIFY(layout.options.alternatingRows); // the rest keep their defaults

        using Kind = widgets::CellEditor::Kind;
        const widgets::CellEditor& kinds = layout.columns[0].editor;
        QCOMPARE(kinds.kind, Kind::Lookup);
        QCOMPARE(kinds.table, QStringLiteral("VidIzmeren"));
        QCOMPARE(kinds.valueField, QStringLiteral("N"));
        QCOMPARE(kinds.searchField, QStringLiteral("VidIzmeren"));
        QCOMPARE(kinds.order, QStringLiteral("N"));
        QCOMPARE(kinds.rows, 5);
        // Conditions are kept as pairs of field name and value.
        QCOMPARE(kinds.where.size(), size_t(1));
        QCOMPARE(kinds.where.front().first, QStringLiteral("Namber"));
        QCOMPARE(kinds.where.front().second.toInt(), 1);
        QCOMPARE(kinds.columns.size(), size_t(2));
        QCOMPARE(kinds.columns[1].title, QStringLiteral("VidIzmeren")); // defaults to the field
        QCOMPARE(kinds.columns[1].width, 50);

        const widgets::CellEditor& models = layout.columns[1].editor;
        QCOMPARE(models.valueField, QStringLiteral("NameMarki")); // the only column
        // Without "search" the list is searched by its only column, which is also its value field.
        QCOMPARE(models.searchField, QStringLiteral("NameMarki"));
        // The default number of rows, against the 5 set explicitly for the first lookup.
        QCOMPARE(models.rows, 10);
        QCOMPARE(layout.columns[2].editor.kind, Kind::Spin);
        // The default step, used when a spin editor gives none.
        QCOMPARE(layout.columns[2].editor.step, 0.01);
        QCOMPARE(layout.columns[3].editor.step, 0.5);
        QCOMPARE(layout.columns[4].editor.kind, Kind::Date);
        // A column without an "editor" key isn't given a kind while parsing.
        QCOMPARE(layout.columns[5].editor.kind, Kind::Default);
    }

    void refusesBadLayouts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        try {
            ColumnLayout::fromJson(json);
            // Reached only when nothing was thrown, that is, when the faulty layout was taken. An
            // exception of another type would not be caught below and would fail the test too.
            QFAIL("accepted");
        } catch (const widgets::Error& error) {
            QVERIFY2(error.message().contains(mentions), qPrintable(error.message()));
        }
    }

    void loadNamesTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("grid.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is valid JSON with a bad width, so the error arises while the contents are
        // checked, and load still has to add the path.
        file.write(R"({"columns": [{"field": "a", "width": -1}]})");
        // Closing writes out the buffered text; load opens the file by its path and would
        // otherwise find it empty.
        file.close();
        try {
            ColumnLayout::load(path);
            QFAIL("accepted");
        } catch (const widgets::Error& error) {
            QVERIFY(error.message().contains(path));
        }
        // Here the file can't even be opened, and its name must be in the message all the same.
        try {
            ColumnLayout::load(folder.filePath(QStringLiteral("missing.json")));
            QFAIL("accepted");
        } catch (const widgets::Error& error) {
            QVERIFY(error.message().contains(QStringLiteral("missing.json")));
        }
    }

    // The configurator's layouts kept in forms/ read as they are.
    void formsOfTheConfiguratorLoad()
    {
        // FORMS_DIR is a string literal defined by the build, which the compiler joins with the
        // one after it.
        const QDir forms(QStringLiteral(FORMS_DIR "/server/grids"));
        const QStringList files = forms.entryList({QStringLiteral("*.json")});
        // Without this check a wrong folder would give no files, and the loop would pass having
        // read nothing.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            // A layout that is refused throws out of the loop and fails the test, so every file
            // found has to be valid.
            const ColumnLayout layout = ColumnLayout::load(forms.filePath(name));
            QVERIFY(!layout.columns.empty());
        }
    }

    void titleLines()
    {
        // Each "~" ends a line and disappears, while a hyphen before it stays: "точнос-~ти"
        // becomes "точнос-" and "ти". A title without the mark gives a single line.
        QCOMPARE(widgets::titleLines(QStringLiteral("Класс~точнос-~ти")),
                 (QStringList{QStringLiteral("Класс"), QStringLiteral("точнос-"), QStringLiteral("ти")}));
        QCOMPARE(widgets::titleLines(QStringLiteral("Пароль")), QStringList{QStringLiteral("Пароль")});
    }

    // A run is a stretch of neighbouring columns with the same non-empty group, given by its first
    // and last index, both included.
    void groupRuns_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QList<QList<int>>>("runs"); // first, last per run

        QTest::newRow("none") << QStringList{QString(), QString()} << QList<QList<int>>{};
        // Two groups side by side form two runs, though no ungrouped column lies between them.
        QTest::newRow("pairs") << QStringList{QString(), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"),
                                              QStringLiteral("B")}
                               << QList<QList<int>>{{1, 2}, {3, 4}};
        // Equal names don't join across a gap: column 1 has no group, so columns 0 and 2 become
        // runs of one column each.
        QTest::newRow("same group split by a column")
            << QStringList{QStringLiteral("A"), QString(), QStringLiteral("A")} << QList<QList<int>>{{0, 0}, {2, 2}};
        // Another group in between splits a name as well: A, B, A, A gives 0 to 0, 1 to 1 and 2 to
        // 3.
        QTest::newRow("same group split by another")
            << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("A")}
            << QList<QList<int>>{{0, 0}, {1, 1}, {2, 3}};
        // The last run has no following column to end it, so it must be closed at the end of the
        // list.
        QTest::newRow("run at the end") << QStringList{QString(), QStringLiteral("Датчик"), QStringLiteral("Датчик"),
                                                       QStringLiteral("Датчик")}
                                        << QList<QList<int>>{{1, 3}};
    }

    void groupRuns()
    {
        QFETCH(QStringList, groups);
        QFETCH(QList<QList<int>>, runs);
        std::vector<GridColumn> columns;
        // The fields become f0, f1 and so on; only the groups matter for the outcome.
        for (const QString& group : groups)
            columns.push_back({QStringLiteral("f%1").arg(columns.size()), 4, QStringLiteral("t"), group});
        const std::vector<GroupRun> found = widgets::groupRuns(columns);
        // The count is compared first, because the loop uses the same index for the found and the
        // expected runs.
        QCOMPARE(found.size(), size_t(runs.size()));
        for (size_t i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].first, runs[i][0]);
            QCOMPARE(found[i].last, runs[i][1]);
            QCOMPARE(found[i].group, groups[runs[i][0]]);
        }
    }

    // The groups take as many lines as the tallest group title, but at most one less than the
    // layout has, and the columns' own titles get the rest. With 4 lines and groups of two lines
    // and one, that is 2 and 2. With 1 line, "A~B" gets 0, so the column keeps its line.
    void titleBands_data()
    {
        QTest::addColumn<int>("titleLines");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("groupLines");
        QTest::addColumn<int>("ownLines");
        QTest::newRow("no groups") << 2 << QStringList{QString()} << 0 << 2;
        QTest::newRow("two-line group of four")
            << 4 << QStringList{QStringLiteral("Параметры~приборов"), QStringLiteral("Отчеты")} << 2 << 2;
        QTest::newRow("group never takes the last line") << 1 << QStringList{QStringLiteral("A~B")} << 0 << 1;
        QTest::newRow("four-line group of ten")
            << 10 << QStringList{QStringLiteral("Рабочее~значение~измеряемых~величин")} << 4 << 6;
    }

    void titleBands()
    {
        QFETCH(int, titleLines);
        QFETCH(QStringList, groups);
        QFETCH(int, groupLines);
        QFETCH(int, ownLines);
        // Filled in directly rather than parsed. The repeated field name "f" would be refused by
        // fromJson but has no effect on the bands.
        ColumnLayout layout;
        layout.titleLines = titleLines;
        for (const QString& group : groups)
            layout.columns.push_back({QStringLiteral("f"), 4, QStringLiteral("t"), group});
        const widgets::TitleBands bands = widgets::titleBands(layout);
        // In every row the two numbers add up to the layout's title lines, so no line is lost or
        // used twice.
        QCOMPARE(bands.groupLines, groupLines);
        QCOMPARE(bands.titleLines, ownLines);
    }
};

QTEST_MAIN(ColumnLayoutTest)
#include "tst_columnlayout.moc"
