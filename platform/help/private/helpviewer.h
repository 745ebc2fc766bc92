#pragma once

#include "platform/help/helpfile.h"

#include <QWidget>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace help {

// The help window: contents, one topic at a time, back and forward through the topics seen,
// and a search over every topic's text. Context 0 stands for the contents page.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(HelpFile file, QWidget* parent = nullptr);

    const HelpFile& file() const { return m_file; }
    // Replaces the file shown (it changed on disk); the history is dropped with it.
    void setFile(HelpFile file);

    // Shows the topic with this context number and records it in the history; false (and
    // nothing changes) when the file has no such topic.
    bool showTopic(int context);
    int currentTopic() const { return m_current; }
    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    void back();
    void forward();
    // Fills the search list with the topics holding every word of query.
    void search(const QString& query);

private:
    void buildContents();
    void display(int context);
    void followLink(const QUrl& url);
    void openSearchResult(int row);
    void updateActions();

    HelpFile m_file;
    int m_current = -1; // nothing shown yet
    std::vector<int> m_back;
    std::vector<int> m_forward;
    bool m_syncingTree = false;

    QAction* m_contentsAction = nullptr;
    QAction* m_backAction = nullptr;
    QAction* m_forwardAction = nullptr;
    QTabWidget* m_sideTabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QListWidget* m_searchResults = nullptr;
    QTextBrowser* m_text = nullptr;
    std::vector<QTreeWidgetItem*> m_items; // by topic index
};

} // namespace help
