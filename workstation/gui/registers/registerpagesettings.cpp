#include "workstation/gui/registers/registerpagesettings.h"

#include "platform/engine/error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {

// Reads one JSON file and tells what is wrong in it by file and key.
class Reader
{
public:
    explicit Reader(const QString& path) : m_path(path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(u"файл не читается: "_s + file.errorString());
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            fail(u"ошибка разбора в позиции %1: %2"_s.arg(error.offset).arg(error.errorString()));
        if (!document.isObject())
            fail(u"ожидался объект"_s);
        m_root = document.object();
    }

    const QJsonObject& root() const { return m_root; }

    [[noreturn]] void fail(const QString& what) const
    {
        throw engine::Error(u"Описание страниц журналов %1: %2"_s.arg(m_path, what));
    }

    QJsonValue value(const QJsonObject& object, const QString& key, bool required) const
    {
        const QJsonValue v = object.value(key);
        if (required && v.isUndefined())
            fail(u"нет ключа \"%1\""_s.arg(key));
        return v;
    }

    QString text(const QJsonObject& object, const QString& key, bool required = false) const
    {
        const QJsonValue v = value(object, key, required);
        if (v.isUndefined())
            return {};
        if (!v.isString())
            fail(u"\"%1\" должно быть строкой"_s.arg(key));
        return v.toString();
    }

    bool flag(const QJsonObject& object, const QString& key, bool fallback) const
    {
        const QJsonValue v = value(object, key, false);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(u"\"%1\" должно быть true или false"_s.arg(key));
        return v.toBool();
    }

    int number(const QJsonObject& object, const QString& key, int fallback) const
    {
        const QJsonValue v = value(object, key, false);
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble() || v.toDouble() != double(v.toInt()))
            fail(u"\"%1\" должно быть целым числом"_s.arg(key));
        return v.toInt();
    }

    QJsonObject object(const QJsonObject& parent, const QString& key) const
    {
        const QJsonValue v = value(parent, key, true);
        if (!v.isObject())
            fail(u"\"%1\" должно быть объектом"_s.arg(key));
        return v.toObject();
    }

    QJsonArray array(const QJsonObject& parent, const QString& key) const
    {
        const QJsonValue v = value(parent, key, false);
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(u"\"%1\" должно быть списком"_s.arg(key));
        return v.toArray();
    }

    QStringList texts(const QJsonObject& parent, const QString& key) const
    {
        QStringList list;
        for (const QJsonValue& v : array(parent, key)) {
            if (!v.isString())
                fail(u"\"%1\" должно быть списком строк"_s.arg(key));
            list << v.toString();
        }
        return list;
    }

    template <typename Enum>
    Enum choice(const QJsonObject& object, const QString& key, const std::map<QString, Enum>& choices) const
    {
        const QString chosen = text(object, key, true);
        const auto found = choices.find(chosen);
        if (found == choices.end())
            fail(u"\"%1\": неизвестное значение \"%2\""_s.arg(key, chosen));
        return found->second;
    }

private:
    QString m_path;
    QJsonObject m_root;
};

QJsonObject element(const Reader& reader, const QJsonValue& v, const QString& list)
{
    if (!v.isObject())
        reader.fail(u"элементы \"%1\" должны быть объектами"_s.arg(list));
    return v.toObject();
}

PageSettings readPage(const Reader& r, const QJsonObject& o)
{
    PageSettings p;
    p.page = r.number(o, u"page"_s, 0);
    p.table = r.text(o, u"table"_s, true);
    p.layout = r.text(o, u"layout"_s, true);
    p.enterMovesToNextCell = r.flag(o, u"enterMovesToNextCell"_s, false);
    p.wrappedHints = r.flag(o, u"wrappedHints"_s, true);
    p.multiSelectOn = r.choice(o, u"multiSelectOn"_s,
                               std::map<QString, MultiSelectTrigger>{{u"mousePress"_s, MultiSelectTrigger::MousePress},
                                                                     {u"mouseMove"_s, MultiSelectTrigger::MouseMove}});
    p.filterClearsMultiSelect = r.flag(o, u"filterClearsMultiSelect"_s, false);
    p.titleClickSorts = r.flag(o, u"titleClickSorts"_s, true);
    p.reportsRenumberFailure = r.flag(o, u"reportsRenumberFailure"_s, true);
    p.failedPostMessage = r.text(o, u"failedPostMessage"_s);
    p.importSettings = r.text(o, u"importSettings"_s);
    p.unlimitedColumnGrowth = r.flag(o, u"unlimitedColumnGrowth"_s, false);
    p.indicatorRowLines = r.flag(o, u"indicatorRowLines"_s, true);
    p.fitColumnOnDividerDoubleClick = r.flag(o, u"fitColumnOnDividerDoubleClick"_s, false);
    p.indicatorResizesProportionally = r.flag(o, u"indicatorResizesProportionally"_s, true);
    p.filter.useIndexes = r.flag(o, u"filterUsesIndexes"_s, false);
    p.hiddenTooltips = r.texts(o, u"hiddenTooltips"_s);

    const QJsonObject names = r.object(o, u"names"_s);
    for (auto it = names.begin(); it != names.end(); ++it)
        p.names[it.key()] = r.text(names, it.key(), true);

    const QJsonObject filter = r.object(o, u"filter"_s);
    p.filter.caption = r.text(filter, u"caption"_s, true);
    p.filter.field = r.text(filter, u"field"_s);

    const QJsonObject search = r.object(o, u"search"_s);
    p.search.caption = r.text(search, u"caption"_s, true);
    p.search.field = r.text(search, u"field"_s);
    p.search.match = r.choice(search, u"match"_s,
                              std::map<QString, SearchMatch>{{u"exact"_s, SearchMatch::Exact},
                                                             {u"start"_s, SearchMatch::FromStart},
                                                             {u"anywhere"_s, SearchMatch::Anywhere}});
    p.search.caseSensitive = r.flag(search, u"caseSensitive"_s, false);
    p.search.enterFindsFirst = r.choice(search, u"enterButton"_s,
                                        std::map<QString, bool>{{u"first"_s, true}, {u"next"_s, false}});

    const QJsonObject editor = r.object(o, u"recordEditor"_s);
    p.recordEditor.staysOnTop = r.flag(editor, u"staysOnTop"_s, false);
    p.recordEditor.sameWidths = r.flag(editor, u"sameWidths"_s, false);
    p.recordEditor.labelsBelow = r.flag(editor, u"labelsBelow"_s, false);
    p.recordEditor.enterMovesToNextField = r.flag(editor, u"enterMovesToNextField"_s, false);
    for (const QJsonValue& v : r.array(editor, u"fields"_s)) {
        const QJsonObject f = element(r, v, u"fields"_s);
        p.recordEditor.fields.push_back(
            {r.text(f, u"field"_s, true), r.text(f, u"label"_s, true), r.number(f, u"width"_s, 10)});
    }
    return p;
}

} // namespace

const ToolbarControl* ToolbarSettings::control(const QString& key) const
{
    for (const ToolbarControl& c : controls) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

QString PageSettings::name(const QString& key) const
{
    const auto found = names.find(key);
    if (found == names.end())
        throw engine::Error(u"Страница журнала %1: нет имени для \"%2\""_s.arg(table, key));
    return found->second;
}

ToolbarSettings loadToolbarSettings(const QString& path)
{
    const Reader r(path);
    ToolbarSettings settings;
    settings.height = r.number(r.root(), u"height"_s, settings.height);
    settings.navigatorButtonSize = r.number(r.root(), u"navigatorButtonSize"_s, settings.navigatorButtonSize);
    settings.navigatorHints = r.texts(r.root(), u"navigatorHints"_s);
    for (const QJsonValue& v : r.array(r.root(), u"controls"_s)) {
        const QJsonObject o = element(r, v, u"controls"_s);
        ToolbarControl c;
        c.key = r.text(o, u"key"_s, true);
        c.caption = r.text(o, u"caption"_s);
        c.tooltip = r.text(o, u"tooltip"_s);
        c.icon = r.text(o, u"icon"_s);
        c.width = r.number(o, u"width"_s, 0);
        c.minimum = r.number(o, u"minimum"_s, 0);
        c.maximum = r.number(o, u"maximum"_s, 0);
        c.value = r.number(o, u"value"_s, 0);
        settings.controls.push_back(std::move(c));
    }
    return settings;
}

std::vector<PageSettings> loadPageSettings(const QString& path)
{
    const Reader r(path);
    std::vector<PageSettings> pages;
    for (const QJsonValue& v : r.array(r.root(), u"pages"_s))
        pages.push_back(readPage(r, element(r, v, u"pages"_s)));
    return pages;
}

} // namespace registers
