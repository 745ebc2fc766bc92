#include "platform/help/helpfile.h"
#include "platform/help/private/helpviewer.h"
#include "workstation/gui/about/aboutwindow.h"
#include "workstation/gui/explorer/explorerpage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitterHandle>
#include <QTest>
#include <functional>
#include <memory>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
// Lets QTest keep the factories in a data column. The window itself could not go there, as a
// unique_ptr cannot be copied.
Q_DECLARE_METATYPE(WindowMaker)

// A screen reader names every control it can reach: buttons, lists, boxes and edits.
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void everyControlHasAName_data()
    {
        QTest::addColumn<WindowMaker>("make");
        QTest::newRow("explorer") << WindowMaker([] { return std::make_unique<gui::ExplorerPage>(); });
        QTest::newRow("about") << WindowMaker([] { return std::make_unique<gui::AboutWindow>(); });
        QTest::newRow("help") << WindowMaker([] {
            // One topic with a title is enough to give the viewer a parsed help file to show.
            auto loaded = help::HelpFile::parse(R"(<help><topic context="1" title="Раздел"/></help>)");
            return std::make_unique<help::HelpViewer>(std::move(loaded.file));
        });
    }

    void everyControlHasAName()
    {
        QFETCH(WindowMaker, make);
        const std::unique_ptr<QWidget> window = make();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStringList unnamed;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(child) || qobject_cast<QAbstractItemView*>(child) ||
                                 qobject_cast<QComboBox*>(child) || qobject_cast<QSplitterHandle*>(child) ||
                                 (qobject_cast<QLineEdit*>(child) && !qobject_cast<QComboBox*>(child->parent()));
            if (!control || !child->isVisibleTo(window.get()))
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << u"%1 %2"_s.arg(QString::fromLatin1(child->metaObject()->className()), child->objectName());
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
