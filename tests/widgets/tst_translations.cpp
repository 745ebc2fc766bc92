#include "platform/widgets/shell/translations.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Qt's own texts read Russian once the catalogues are installed, also those its catalogue lacks.
class TranslationsTest : public QObject
{
    Q_OBJECT
private slots:
    void qtTextsReadRussian()
    {
        QVERIFY(widgets::installRussianTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Отмена"_s);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"Перейти к:"_s);
        QTemporaryDir folder;
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(folder.path())), u"Папка"_s);
    }
};

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
