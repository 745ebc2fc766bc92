/*
 * Checks how the configurator is guarded by a password: what the entry dialog accepts, how a new
 * password is stored, and what happens when the store can't be read or written. Tests prepare the
 * per-user registry in the sandbox, start the server, then go through enterPassword, which follows
 * the user's path from the tray menu to "OK". The outcome is read from window visibility, from the
 * recorded message boxes and from the stored value. Whatever should be in the store at start has
 * to be put there before startServer.
 */
#include "server/app/private/serverapp.h"
#include "server/gui/configuratorwindow.h"
#include "server/gui/newpassworddialog.h"
#include "server/gui/passworddialog.h"
#include "server/gui/trayicon.h"
#include "tests/server/configurationfixture.h"
#include "tests/server/serversupport.h"

#include "data-model/password.h"
#include "platform/automation/registry.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace kelmarin;

namespace {

// The backslash separates two levels of keys; dialogTexts checks the upper one by itself.
const QString PasswordKey = u"Tresk\\StrKey"_s;
const QString WrongPasswordText = u"Забыли пароль? Повторите ввод пароля или закройте программу."_s;

// Returns nullopt when no value is stored, which the tests keep apart from a stored text.
std::optional<QString> storedPassword()
{
    return automation::Registry(automation::Hive::CurrentUser).value(PasswordKey, u"Value"_s);
}

void storePassword(const QString& value)
{
    // A Registry object of its own, flushed before it goes away, so that the value is in the store
    // when the server looks for it.
    automation::Registry hkcu(automation::Hive::CurrentUser);
    hkcu.setValue(PasswordKey, u"Value"_s, value);
    hkcu.flush();
}

// Ends the run on a missing child, so callers use the pointer unchecked. The type must match as
// well as the name, and the two dialogs share names such as Edit1, so the parent matters.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s in %s", name, qPrintable(parent->objectName()));
    return found;
}

} // namespace

// Qt Test gives every test and every data row a fresh sandbox through init, so a password stored
// by one can't reach the next.
class PasswordTest : public QObject
{
    Q_OBJECT

private:
    // Comes before the server so that destruction in reverse order ends the server while its
    // folder still exists.
    std::unique_ptr<support::ServerSandbox> m_sandbox;
    std::unique_ptr<ServerApp> m_server;

    // Starts as a user would, in contrast to the Automation start. It may be called again after
    // m_server.reset() to imitate a restart on the same store.
    ServerApp& startServer()
    {
        m_server = std::make_unique<ServerApp>(m_sandbox->dataFolder(), automation::StartMode::User);
        return *m_server;
    }
    PasswordDialog* dialog() const { return m_server->passwordDialog(); }
    QLineEdit* edit1() const { return child<QLineEdit>(dialog(), "Edit1"); }

    // "Конфигуратор" in the icon's menu, then the password typed afresh and "OK".
    void enterPassword(const QString& typed)
    {
        // A failed QVERIFY in here leaves just this helper: the failure is recorded, but the
        // calling test carries on.
        m_server->trayIcon()->configuratorAction()->trigger();
        QVERIFY(dialog()->isVisible());
        // The dialog keeps the previous entry, so without clearing it the new text could be added
        // to the old.
        edit1()->clear();
        support::typeText(edit1(), typed);
        child<QPushButton>(dialog(), "XPButton1")->click();
    }
    // The configurator counts as shown only when it is maximized as well as visible.
    bool configuratorShown() const
    {
        return m_server->configurator()->isVisible() &&
               m_server->configurator()->windowState().testFlag(Qt::WindowMaximized);
    }

private slots:
    void init() { m_sandbox = std::make_unique<support::ServerSandbox>(); }
    void cleanup()
    {
        // The server works on the sandbox and therefore has to go first.
        m_server.reset();
        m_sandbox.reset();
    }

    void dialogTexts()
    {
        startServer();
        QCOMPARE(dialog()->windowTitle(), u"Ввод пароля"_s);
        QCOMPARE(child<QLabel>(dialog(), "Label1")->text(), u"Введите пароль"_s);
        QVERIFY(child<QLabel>(dialog(), "Label1")->font().bold());
        QCOMPARE(edit1()->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QPushButton>(dialog(), "XPButton1")->text(), u"OK"_s);
        QCOMPARE(child<QPushButton>(dialog(), "XPButton2")->text(), u"Закрыть"_s);

        NewPasswordDialog* newDialog = m_server->newPasswordDialog();
        // No caption buttons asked of the window manager on either dialog nor the configurator.
        for (const QWidget* w : {static_cast<QWidget*>(dialog()), static_cast<QWidget*>(newDialog),
                                 static_cast<QWidget*>(m_server->configurator())}) {
            // Masks out the flags in question and expects none of them, leaving the other window
            // flags free.
            QCOMPARE(w->windowFlags() &
                         (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
                     Qt::WindowFlags());
        }
        // The program's own icon on the configurator and its system-menu button, not Qt's logo.
        const QIcon programIcon = m_server->configurator()->windowIcon();
        QVERIFY(!programIcon.pixmap(32).isNull());
        // Equal cache keys mean that the button carries the very same icon, not merely a similar
        // picture.
        QCOMPARE(child<QToolButton>(m_server->configurator(), "systemMenuButton")->icon().cacheKey(),
                 programIcon.cacheKey());
        QCOMPARE(newDialog->windowTitle(), u"Ввод нового пароля"_s);
        QCOMPARE(child<QLabel>(newDialog, "Label1")->text(), u"Введите новый пароль"_s);
        QCOMPARE(child<QLabel>(newDialog, "Label2")->text(), u"Повторите ввод и нажмите \" Применить \""_s);
        QCOMPARE(child<QPushButton>(newDialog, "OKBtn")->text(), u"Применить"_s);
        QCOMPARE(child<QLineEdit>(newDialog, "Edit1")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(newDialog, "Edit2")->echoMode(), QLineEdit::Password);
        QVERIFY(!child<QLabel>(newDialog, "Image1")->pixmap().isNull());
        // Every typed character shows as "*".
        for (QLineEdit* edit : {edit1(), child<QLineEdit>(newDialog, "Edit1"), child<QLineEdit>(newDialog, "Edit2")})
            QCOMPARE(QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit)), u'*');
        // The dialogs made the key of the password, with nothing stored in it yet.
        QVERIFY(automation::Registry(automation::Hive::CurrentUser).keyExists(u"Tresk"_s));
        // Creating the key must not create a value: nothing stored is a state of its own, in which
        // the empty entry opens the configurator.
        QCOMPARE(storedPassword(), std::nullopt);
        // Nothing but the icon is on screen at start; without a notification area (as here) the
        // password dialog stands in for the icon's menu.
        QVERIFY(!m_server->configurator()->isVisible());
        // Exactly one of the two is there: the dialog when the icon can't be shown, the icon
        // otherwise.
        QCOMPARE(dialog()->isVisible(), !m_server->trayIcon()->isShown());
        QVERIFY(!newDialog->isVisible());
    }

    void automationStartShowsNothing()
    {
        m_server = std::make_unique<ServerApp>(m_sandbox->dataFolder(), automation::StartMode::Automation);
        QVERIFY(!m_server->configurator()->isVisible());
        QVERIFY(!dialog()->isVisible());
    }

    // A password store that cannot be read opens nothing, the empty entry included.
    void unreadableStoreOpensNothing()
    {
        // A folder in place of the hive's file makes reading fail. It has to be there before the
        // server starts.
        const QString hive = automation::Registry::hiveLocation(automation::Hive::CurrentUser);
        QVERIFY(QDir().mkpath(hive));
        startServer();
        // The empty entry is the telling case: with nothing stored it would open the configurator,
        // so a read error must not be taken for an empty store.
        enterPassword(QString());
        // rmdir removes only an empty folder, so this also shows that nothing was written into it.
        QVERIFY(QDir().rmdir(hive));
        QVERIFY(!m_server->configurator()->isVisible());
        QCOMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
        const widgets::Message& m = m_sandbox->recorded().messages().front();
        QVERIFY2(m.text.startsWith(u"Не удаётся прочитать реестр HKEY_CURRENT_USER"_s), qPrintable(m.text));
        QCOMPARE(m.icon, QMessageBox::Critical);
    }

    // The stored value may be a hash or plain text, and both are matched exactly: a different case
    // or a trailing blank is refused.
    void storedPasswordDecides_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        // A named, typed empty optional, so that the rows stream the type the column was declared
        // with.
        const std::optional<QString> none;
        const QString hashed = datamodel::hashPassword(u"Секрет 1"_s);
        QTest::newRow("nothing stored, empty entry") << none << QString() << true;
        QTest::newRow("nothing stored, some entry") << none << u"x"_s << false;
        QTest::newRow("hashed, same text") << std::optional(hashed) << u"Секрет 1"_s << true;
        QTest::newRow("hashed, other case") << std::optional(hashed) << u"секрет 1"_s << false;
        QTest::newRow("hashed, empty entry") << std::optional(hashed) << QString() << false;
        QTest::newRow("plain, same text") << std::optional(u"Старый"_s) << u"Старый"_s << true;
        QTest::newRow("plain, other case") << std::optional(u"Старый"_s) << u"старый"_s << false;
        QTest::newRow("plain, trailing blank") << std::optional(u"Старый"_s) << u"Старый "_s << false;
    }
    void storedPasswordDecides()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        // With no value given, the store is left untouched, which is not the same as storing an
        // empty text.
        if (stored)
            storePassword(*stored);
        startServer();
        enterPassword(typed);
        if (opens) {
            QVERIFY(m_sandbox->recorded().messages().empty());
            QVERIFY(configuratorShown());
            QVERIFY(!dialog()->isVisible());
            QVERIFY(m_server->trayIcon()->configuratorAction()->isEnabled());
        } else {
            QCOMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
            const widgets::Message& m = m_sandbox->recorded().messages().front();
            QCOMPARE(m.caption, QGuiApplication::applicationDisplayName());
            QCOMPARE(m.text, WrongPasswordText);
            // A wrong password is told without an error icon, unlike the Critical box for a store
            // that can't be read.
            QCOMPARE(m.icon, QMessageBox::NoIcon);
            QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(!m_server->configurator()->isVisible());
            QVERIFY(dialog()->isVisible());
            // The refused entry stays in the field, so it can be corrected instead of typed again.
            QCOMPARE(edit1()->text(), typed);
        }
    }

    void closeDisablesTheConfiguratorForTheRun()
    {
        startServer();
        QAction* n4 = m_server->trayIcon()->configuratorAction();
        QVERIFY(n4->isEnabled());
        // "Закрыть" gives up the configurator altogether: the menu entry that led here is disabled
        // afterwards, so the dialog can't be called up from it again.
        n4->trigger();
        child<QPushButton>(dialog(), "XPButton2")->click();
        QVERIFY(!dialog()->isVisible());
        QVERIFY(!n4->isEnabled());
        QVERIFY(!m_server->configurator()->isVisible());
    }

    void secondVisitKeepsTheEarlierEntry()
    {
        storePassword(datamodel::hashPassword(u"пароль"_s));
        startServer();
        enterPassword(u"пароль"_s);
        QVERIFY(configuratorShown());
        m_server->configurator()->hide();
        // The focus was left on "OK" by the mouse; shown again, the dialog has it on its entry,
        // all selected, so typing replaces the entry and Enter checks it.
        child<QPushButton>(dialog(), "XPButton1")->setFocus();
        m_server->trayIcon()->configuratorAction()->trigger();
        QCOMPARE(edit1()->text(), u"пароль"_s);
        QCOMPARE(dialog()->focusWidget(), edit1());
        QCOMPARE(edit1()->selectedText(), u"пароль"_s);
        // Nothing was typed this time: the entry left from the first visit is checked again and
        // opens the configurator.
        child<QPushButton>(dialog(), "XPButton1")->click();
        QVERIFY(configuratorShown());
        QVERIFY(m_sandbox->recorded().messages().empty());
    }

    void applyEnabledExactlyWhenTextsEqual()
    {
        startServer();
        NewPasswordDialog* d = m_server->newPasswordDialog();
        QLineEdit* e1 = child<QLineEdit>(d, "Edit1");
        QLineEdit* e2 = child<QLineEdit>(d, "Edit2");
        QPushButton* ok = child<QPushButton>(d, "OKBtn");
        QVERIFY(ok->isEnabled()); // both empty: the empty password may be stored
        support::typeText(e1, u"Ключ"_s);
        QVERIFY(!ok->isEnabled());
        // Differs from the first field in the case of one letter only, which must keep the button
        // disabled.
        support::typeText(e2, u"ключ"_s);
        QVERIFY(!ok->isEnabled());
        e2->clear();
        support::typeText(e2, u"Ключ"_s);
        QVERIFY(ok->isEnabled());
        // Typing in the first field again clears the second.
        support::typeText(e1, u"2"_s);
        QCOMPARE(e2->text(), QString());
        QVERIFY(!ok->isEnabled());
        // With the second field already cleared, emptying the first makes both texts equal again,
        // so the button comes back.
        e1->clear();
        QVERIFY(ok->isEnabled());
    }

    // A password changed because it leaked stops opening the configurator at once.
    void newPasswordCountsAtOnce()
    {
        // Stored as plain text on purpose: the change below must leave a hash in its place.
        storePassword(u"старый"_s);
        startServer();
        enterPassword(u"старый"_s);
        QVERIFY(configuratorShown());

        child<QAction>(m_server->configurator(), "MenuItem1")->trigger();
        NewPasswordDialog* d = m_server->newPasswordDialog();
        QVERIFY(d->isVisible());
        QVERIFY(d->isModal());
        support::typeText(child<QLineEdit>(d, "Edit1"), u"новый"_s);
        support::typeText(child<QLineEdit>(d, "Edit2"), u"новый"_s);
        child<QPushButton>(d, "OKBtn")->click();
        QVERIFY(!d->isVisible());
        const std::optional<QString> stored = storedPassword();
        // The optional is tested first, so isHashedForm is not reached with nothing stored.
        QVERIFY(stored && datamodel::isHashedForm(*stored));
        QVERIFY(datamodel::passwordMatches(u"новый"_s, *stored));

        m_server->configurator()->hide();
        // The same server is still running, so the old password being refused shows that the new
        // value counts without a restart.
        enterPassword(u"старый"_s);
        QCOMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
        QVERIFY(!m_server->configurator()->isVisible());
        enterPassword(u"новый"_s);
        QVERIFY(configuratorShown());

        // And after a restart.
        m_server.reset();
        startServer();
        enterPassword(u"новый"_s);
        QVERIFY(configuratorShown());
        // Still the one message from the refused old password: the restart and the new password
        // have added none.
        QCOMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
    }

    // Escape and the window manager's close leave both dialogs where they are: the new-password
    // dialog is left by "Применить" only, the password dialog by "OK" or "Закрыть".
    void escapeAndCloseDoNothing()
    {
        startServer();
        QAction* n4 = m_server->trayIcon()->configuratorAction();
        n4->trigger();
        m_server->newPasswordDialog()->show();
        for (QDialog* d : {static_cast<QDialog*>(dialog()), static_cast<QDialog*>(m_server->newPasswordDialog())}) {
            QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY2(d->isVisible(), qPrintable(d->objectName()));
            // close() returns false when the dialog ignores the close event; the visibility check
            // after it confirms that it stayed.
            QVERIFY(!d->close());
            QVERIFY2(d->isVisible(), qPrintable(d->objectName()));
        }
        // Escape must not act as "Закрыть", which would have disabled this menu entry.
        QVERIFY(n4->isEnabled());
    }

    void storeFailureIsShownAndTheDialogStays()
    {
        startServer();
        // The hive cannot be written where a folder stands in its place.
        const QString hive = automation::Registry::hiveLocation(automation::Hive::CurrentUser);
        // mkpath can't create a folder where a file stands, so a hive file left by the server's
        // start is removed first.
        QFile::remove(hive);
        QVERIFY(QDir().mkpath(hive));
        NewPasswordDialog* d = m_server->newPasswordDialog();
        d->show();
        support::typeText(child<QLineEdit>(d, "Edit1"), u"новый"_s);
        support::typeText(child<QLineEdit>(d, "Edit2"), u"новый"_s);
        child<QPushButton>(d, "OKBtn")->click();
        // The dialog closes only after a successful store. Here it stays with its entries, so the
        // user can press "Применить" again.
        QVERIFY(d->isVisible());
        QCOMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
        QCOMPARE(m_sandbox->recorded().messages().front().icon, QMessageBox::Critical);
        QVERIFY(!m_sandbox->recorded().messages().front().text.isEmpty());
        QCOMPARE(child<QLineEdit>(d, "Edit2")->text(), u"новый"_s);
    }
};

// Supplies main() with a QApplication; the moc file below it belongs to the class defined in this
// source file.
QTEST_MAIN(PasswordTest)
#include "tst_configuratorpassword.moc"
