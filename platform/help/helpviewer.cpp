#include "platform/help/private/helpviewer.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace help {

namespace {

// topicLink writes this scheme into the contents page and followLink looks for it, which is how a
// link to a topic is told from an outside address.
const auto topicScheme = u"topic"_s;

QString topicLink(int context)
{
    return u"%1:%2"_s.arg(topicScheme).arg(context);
}

QAction* addToolAction(QToolBar* bar, QStyle::StandardPixmap icon, const QString& text, const QString& name,
                       const QKeySequence& key)
{
    QAction* action = bar->addAction(bar->style()->standardIcon(icon), text);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setToolTip(key.isEmpty() ? text : u"%1 (%2)"_s.arg(text, key.toString(QKeySequence::NativeText)));
    return action;
}

} // namespace

HelpViewer::HelpViewer(HelpFile file, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"HelpViewer"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 620);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_contentsAction = addToolAction(toolBar, QStyle::SP_DirHomeIcon, u"Содержание"_s, u"actHelpContents"_s,
                                     QKeySequence(Qt::ALT | Qt::Key_Home));
    m_backAction = addToolAction(toolBar, QStyle::SP_ArrowBack, u"Назад"_s, u"actHelpBack"_s, QKeySequence::Back);
    m_forwardAction =
        addToolAction(toolBar, QStyle::SP_ArrowForward, u"Вперед"_s, u"actHelpForward"_s, QKeySequence::Forward);
    connect(m_contentsAction, &QAction::triggered, this, [this] { showTopic(0); });
    connect(m_backAction, &QAction::triggered, this, &HelpViewer::back);
    connect(m_forwardAction, &QAction::triggered, this, &HelpViewer::forward);

    m_contents = new QTreeWidget;
    m_contents->setObjectName(u"helpContents"_s);
    m_contents->setAccessibleName(u"Содержание"_s);
    m_contents->setHeaderHidden(true);
    connect(m_contents, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !m_syncingTree)
            showTopic(item->data(0, Qt::UserRole).toInt());
    });

    auto* searchPage = new QWidget;
    m_searchEdit = new QLineEdit;
    m_searchEdit->setObjectName(u"helpSearchEdit"_s);
    m_searchEdit->setAccessibleName(u"Искать слова"_s);
    m_searchEdit->setPlaceholderText(u"Слова для поиска"_s);
    m_searchEdit->setClearButtonEnabled(true);
    auto* searchButton = new QPushButton(u"Найти"_s);
    searchButton->setObjectName(u"helpSearchButton"_s);
    m_searchResults = new QListWidget;
    m_searchResults->setObjectName(u"helpSearchResults"_s);
    m_searchResults->setAccessibleName(u"Найденные разделы"_s);
    auto* searchLabel = new QLabel(u"&Искать:"_s);
    searchLabel->setBuddy(m_searchEdit);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(m_searchEdit);
    searchLayout->addWidget(searchButton);
    searchLayout->addWidget(m_searchResults, 1);
    auto runSearch = [this] { search(m_searchEdit->text()); };
    connect(m_searchEdit, &QLineEdit::returnPressed, this, runSearch);
    connect(searchButton, &QPushButton::clicked, this, runSearch);
    connect(m_searchResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openSearchResult(m_searchResults->row(item)); });
    connect(m_searchResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openSearchResult(m_searchResults->row(item)); });

    m_sideTabs = new QTabWidget;
    m_sideTabs->setObjectName(u"helpSideTabs"_s);
    m_sideTabs->addTab(m_contents, u"Содержание"_s);
    m_sideTabs->addTab(searchPage, u"Поиск"_s);

    m_text = new QTextBrowser;
    m_text->setObjectName(u"helpText"_s);
    m_text->setAccessibleName(u"Текст раздела"_s);
    m_text->setOpenLinks(false);
    connect(m_text, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_sideTabs);
    splitter->addWidget(m_text);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    splitter->handle(1)->setAccessibleName(u"Граница содержания и текста"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_sideTabs->setCurrentIndex(1);
        m_searchEdit->setFocus();
        m_searchEdit->selectAll();
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    setFile(std::move(file));
}

void HelpViewer::setFile(HelpFile file)
{
    m_file = std::move(file);
    setWindowTitle(m_file.title().isEmpty() ? u"Справка"_s : m_file.title());
    m_back.clear();
    m_forward.clear();
    // With -1 the next showTopic adds nothing to the history and renders even a number that was
    // shown from the old file. The text pane itself keeps its page until that call.
    m_current = -1;
    m_searchResults->clear();
    buildContents();
    updateActions();
}

// Relies on the order of the topics: a parent stands before the topics it encloses, so m_items
// already has the parent's item when a child names it by index.
void HelpViewer::buildContents()
{
    m_syncingTree = true;
    m_contents->clear();
    m_items.clear();
    for (const HelpTopic& topic : m_file.topics()) {
        auto* item = topic.parent < 0 ? new QTreeWidgetItem(m_contents)
                                      : new QTreeWidgetItem(m_items[std::size_t(topic.parent)]);
        item->setText(0, topic.title);
        item->setData(0, Qt::UserRole, topic.context);
        m_items.push_back(item);
    }
    m_contents->expandAll();
    m_syncingTree = false;
}

// Going from 5 to 7 puts 5 on the back stack and empties the forward stack. Asking for the current
// topic again succeeds without touching either. Context 0 is accepted even though the file need
// not have a topic of that number.
bool HelpViewer::showTopic(int context)
{
    if (context != 0 && m_file.indexOf(context) < 0)
        return false;
    if (context == m_current)
        return true;
    if (m_current >= 0)
        m_back.push_back(m_current);
    m_forward.clear();
    display(context);
    return true;
}

// With 5 on the back stack and 7 shown, this leaves 7 on the forward stack and shows 5. It goes to
// display directly, since showTopic would empty the forward stack.
void HelpViewer::back()
{
    if (m_back.empty())
        return;
    m_forward.push_back(m_current);
    const int context = m_back.back();
    m_back.pop_back();
    display(context);
}

void HelpViewer::forward()
{
    if (m_forward.empty())
        return;
    m_back.push_back(m_current);
    const int context = m_forward.back();
    m_forward.pop_back();
    display(context);
}

void HelpViewer::display(int context)
{
    m_current = context;
    const int index = m_file.indexOf(context);
    QString html;
    if (index < 0) {
        html = u"<h1>%1</h1>"_s.arg(windowTitle().toHtmlEscaped());
        // Turns the flat list with depths into nested lists. Starting at -1 makes the first topic
        // open the outer list; depths 0, 1, 0 give an opening, an item, an opening, an item, a
        // closing and an item, and the last loop closes what is still open.
        int depth = -1;
        for (const HelpTopic& topic : m_file.topics()) {
            for (; depth < topic.depth; ++depth)
                html += u"<ul>"_s;
            for (; depth > topic.depth; --depth)
                html += u"</ul>"_s;
            html += u"<li><a href=\"%1\">%2</a></li>"_s.arg(topicLink(topic.context), topic.title.toHtmlEscaped());
        }
        for (; depth >= 0; --depth)
            html += u"</ul>"_s;
    } else {
        const HelpTopic& topic = m_file.topics()[std::size_t(index)];
        // Both arguments go into one arg call, so a "%1" or "%2" inside the title or body is left
        // as text.
        html = u"<h2>%1</h2>%2"_s.arg(topic.title.toHtmlEscaped(), topic.html);
    }
    m_text->setHtml(html);

    m_syncingTree = true;
    m_contents->setCurrentItem(index < 0 ? nullptr : m_items[std::size_t(index)]);
    m_syncingTree = false;
    updateActions();
}

void HelpViewer::followLink(const QUrl& url)
{
    // A path that is no number turns into 0 and so leads to the contents page; a number the file
    // lacks changes nothing.
    if (url.scheme() == topicScheme)
        showTopic(url.path().toInt());
    else if (url.isValid())
        QDesktopServices::openUrl(url);
}

void HelpViewer::search(const QString& query)
{
    // openSearchResult takes the words from this field, so a query passed in by a caller has to be
    // written there too.
    m_searchEdit->setText(query);
    m_searchResults->clear();
    for (const int index : m_file.search(query)) {
        const HelpTopic& topic = m_file.topics()[std::size_t(index)];
        auto* item = new QListWidgetItem(topic.title, m_searchResults);
        item->setData(Qt::UserRole, topic.context);
    }
    // The notice carries no topic number, and openSearchResult ignores a row without one. A blank
    // query leaves the list empty.
    if (m_searchResults->count() == 0 && !query.trimmed().isEmpty())
        new QListWidgetItem(u"Ничего не найдено"_s, m_searchResults);
}

void HelpViewer::openSearchResult(int row)
{
    const QListWidgetItem* item = m_searchResults->item(row);
    if (!item || !item->data(Qt::UserRole).isValid())
        return;
    showTopic(item->data(Qt::UserRole).toInt());
    // Mark the first searched word in the topic, where the reader will look for it.
    const QStringList words = m_searchEdit->text().split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        // The topic may have been open already with its cursor further down, so the search starts
        // from the top.
        m_text->moveCursor(QTextCursor::Start);
        m_text->find(words.constFirst());
    }
}

void HelpViewer::updateActions()
{
    m_backAction->setEnabled(canGoBack());
    m_forwardAction->setEnabled(canGoForward());
}

} // namespace help
