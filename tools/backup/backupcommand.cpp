/*
 * Carries out the command line of the backup tool. parse turns the arguments into an Invocation
 * and returns an error text, empty on success; run takes that Invocation, calls the engine and
 * returns the exit code. run reads files[0] and files[1] without a check, so it needs an
 * Invocation whose file count parse has accepted. Results go to out, progress and errors to err.
 */
#include "tools/backup/backupcommand.h"
#include "tools/backup/error.h"
#include "tools/backup/private/terminalprogress.h"

#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"

#include <QFileInfo>
#include <QLocale>

namespace backuptool {

namespace {

using engine::CompressionMethod;

// Writes UTF-8 whatever the locale and flushes at once, so no text waits in the buffer while a
// long operation runs.
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// files is the exact number of paths the action takes; parse refuses fewer as well as more.
struct ActionName
{
    const char* name;
    Action action;
    int files;
};

// Help has no entry because parse looks for --help and -h before it searches here. The plain word
// "help" is therefore an unknown command.
const ActionName kActions[] = {
    {"backup", Action::Backup, 2}, {"restore", Action::Restore, 2}, {"verify", Action::Verify, 1},
    {"list", Action::List, 1},     {"copy", Action::Copy, 2},
};

// Every table and row of source into target, which must not exist yet (a file) or hold no
// tables (a database on a server); the engine checks the counts of every table before it keeps
// the copy. A summary goes to out.
void copyDepartment(const QString& source, const QString& target, std::FILE* out)
{
    // Only a file can be looked up with QFileInfo, so a server location skips this test and is
    // left to the engine.
    if (!engine::isServerLocation(target) && QFileInfo::exists(target))
        throw backuptool::Error(
            QStringLiteral("Файл \"%1\" уже существует: копия в него не записывается.").arg(target));
    engine::Database::copyDatabase(source, target);
    // The target is opened again and counted, so the summary tells what the copy holds and not
    // what the source held.
    const engine::Database copy = engine::Database::open(target, engine::Threads::OneThread);
    qint64 rows = 0;
    const QStringList tables = copy.tableNames();
    for (const QString& table : tables)
        rows += engine::Table(copy, table).recordCount();
    print(out, QStringLiteral("Скопировано таблиц: %1, записей: %2\n").arg(tables.size()).arg(rows));
}

// The names come from the engine, the same ones listHeader prints, and the comparison is
// case-sensitive. If none matches, method keeps its earlier value.
bool parseMethod(const QString& text, CompressionMethod& method)
{
    for (const CompressionMethod candidate :
         {CompressionMethod::None, CompressionMethod::Zlib, CompressionMethod::Bzip2, CompressionMethod::Lzma}) {
        if (text == engine::compressionMethodName(candidate)) {
            method = candidate;
            return true;
        }
    }
    return false;
}

// "--name value" or "--name=value"; advances i past what it used.
bool optionValue(const QStringList& arguments, qsizetype& i, const QString& name, QString& value, QString& error)
{
    // True means that the argument was this option, even when its value is missing, so the caller
    // has to look at error before it uses value. False leaves i alone, and the next option can be
    // tried on the same argument.
    const QString& argument = arguments[i];
    if (argument.startsWith(name + QLatin1Char('='))) {
        // "--level" has 7 characters, so "--level=9" is cut at position 8 and gives "9".
        // "--level=" gives an empty value and no error here; parse then refuses it as not being a
        // number.
        value = argument.mid(name.size() + 1);
        return true;
    }
    if (argument != name)
        return false;
    if (i + 1 >= arguments.size()) {
        error = QStringLiteral("после %1 не указано значение").arg(name);
        return true;
    }
    // The next argument is taken as the value even if it looks like an option: in "--method
    // --level 3" the method becomes "--level", which parse refuses as unknown.
    value = arguments[++i];
    return true;
}

void listHeader(const QString& archive, std::FILE* out)
{
    const engine::ArchiveHeader header = engine::readArchiveHeader(archive);
    // The C locale keeps the point as decimal separator, so the output does not change with the
    // user's settings.
    const QLocale c = QLocale::c();
    const qint64 archiveSize = QFileInfo(archive).size();
    QString text;
    text += QStringLiteral("Формат: %1\n").arg(header.formatVersion);
    text += QStringLiteral("Метод сжатия: %1\n").arg(engine::compressionMethodName(header.method));
    text += QStringLiteral("Степень сжатия: %1\n").arg(header.level);
    text += QStringLiteral("Размер блока: %1\n").arg(header.blockSize);
    text += QStringLiteral("Размер базы данных: %1\n").arg(header.sourceSize);
    text += QStringLiteral("Размер копии: %1\n").arg(archiveSize);
    // Database size divided by archive size: 1000 bytes packed into 250 are shown as 4.00.
    text += QStringLiteral("Сжатие: %1\n").arg(c.toString(double(header.sourceSize) / double(archiveSize), 'f', 2));
    text += QStringLiteral("Создана: %1\n").arg(header.created.toString(Qt::ISODate));
    text += QStringLiteral("Файл базы данных: %1\n").arg(header.sourceName);
    print(out, text);
}

} // namespace

QString usage()
{
    // Plain text, not built from kActions: a change to the commands, the level range or the
    // defaults has to be made here as well.
    return QStringLiteral("Использование:\n"
                          "  kelmarin-backup backup БАЗА.adb КОПИЯ.abk [--method none|zlib|bzip2|lzma] [--level 1-9]\n"
                          "  kelmarin-backup restore КОПИЯ.abk БАЗА.adb\n"
                          "  kelmarin-backup verify КОПИЯ.abk\n"
                          "  kelmarin-backup list КОПИЯ.abk\n"
                          "  kelmarin-backup copy ИСТОЧНИК ЦЕЛЬ\n"
                          "\n"
                          "backup   записывает резервную копию базы данных; по умолчанию --method zlib --level 6.\n"
                          "         Базой данных можно пользоваться во время копирования; прежняя копия с тем же\n"
                          "         именем заменяется только готовой новой.\n"
                          "restore  восстанавливает базу данных из копии. Существующая база данных получает\n"
                          "         содержимое копии, только если копия прочитана и проверена полностью;\n"
                          "         открывшие её программы видят восстановленные данные.\n"
                          "verify   читает копию целиком и проверяет контрольные суммы, ничего не записывая.\n"
                          "list     выводит поля заголовка копии.\n"
                          "copy     копирует все таблицы и записи базы данных подразделения: из файла .adb в\n"
                          "         пустую базу данных на сервере PostgreSQL (postgresql://сервер/база) или\n"
                          "         обратно в новый файл. Число записей каждой таблицы сверяется; источник\n"
                          "         не изменяется. Пароль в пути не указывается (файл .pgpass).\n"
                          "\n"
                          "Коды завершения: 0 - выполнено; 1 - отказ или ошибка (причина в stderr);\n"
                          "2 - неверные аргументы. На терминале показывается ход работы, без терминала\n"
                          "программа при успехе ничего не выводит (copy выводит число таблиц и записей).\n");
}

QString parse(const QStringList& arguments, Invocation& invocation)
{
    // Clears what an earlier call may have left, above all the file list, which is only appended
    // to below.
    invocation = Invocation{};
    // Help wins wherever it stands, even next to arguments that would be refused, so it comes
    // before the other checks.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        invocation.action = Action::Help;
        return {};
    }
    if (arguments.isEmpty())
        return QStringLiteral("не указана команда");
    // The command has to come first; after it, options and paths may be mixed in any order.
    const auto* action = std::find_if(std::begin(kActions), std::end(kActions),
                                      [&](const ActionName& a) { return arguments.first() == QLatin1String(a.name); });
    if (action == std::end(kActions))
        return QStringLiteral("неизвестная команда \"%1\"").arg(arguments.first());
    invocation.action = action->action;

    // The default values are already in options, so they cannot show whether the user gave an
    // option. With these flags "verify КОПИЯ.abk --level 6" is refused although 6 is the default.
    bool methodGiven = false;
    bool levelGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString value;
        QString error;
        if (optionValue(arguments, i, QStringLiteral("--method"), value, error)) {
            if (!error.isEmpty())
                return error;
            if (!parseMethod(value, invocation.options.method))
                return QStringLiteral("неизвестный метод сжатия \"%1\"").arg(value);
            methodGiven = true;
        } else if (optionValue(arguments, i, QStringLiteral("--level"), value, error)) {
            if (!error.isEmpty())
                return error;
            bool number = false;
            // Text that is not a number leaves number false, so "abc", "0" and "10" all end in the
            // same error.
            invocation.options.level = value.toInt(&number);
            if (!number || invocation.options.level < 1 || invocation.options.level > 9)
                return QStringLiteral("степень сжатия должна быть от 1 до 9, а не \"%1\"").arg(value);
            levelGiven = true;
        } else if (arguments[i].startsWith(QLatin1String("--"))) {
            // A single dash does not mark an option here: "-x" is counted among the files.
            return QStringLiteral("неизвестный параметр \"%1\"").arg(arguments[i]);
        } else {
            invocation.files << arguments[i];
        }
    }
    // The checks on combinations wait for the end of the loop, because --level may stand before or
    // after --method.
    if ((methodGiven || levelGiven) && invocation.action != Action::Backup)
        return QStringLiteral("--method и --level относятся только к команде backup");
    if (levelGiven && invocation.options.method == CompressionMethod::None)
        return QStringLiteral("--level не применяется без сжатия (--method none)");
    // A level given by the user was refused just above, so this replaces only the default.
    if (invocation.options.method == CompressionMethod::None)
        invocation.options.level = 0;
    // "backup" with one path is reported as needing 2 files and having been given 1.
    if (invocation.files.size() != action->files) {
        return QStringLiteral("команде %1 нужно файлов: %2, указано: %3")
            .arg(QLatin1String(action->name))
            .arg(action->files)
            .arg(invocation.files.size());
    }
    return {};
}

int run(const Invocation& invocation, std::FILE* out, std::FILE* err, const std::atomic<bool>& cancelled)
{
    if (invocation.action == Action::Help) {
        print(out, usage());
        return Done;
    }
    try {
        // Declared inside the try block, so it is destroyed before the handler below prints its
        // message.
        TerminalProgress bar(err);
        const engine::BackupProgress progress = [&](double percent, engine::BackupOperation kind, bool& abort) {
            bar.show(percent, kind);
            // The flag is read at each progress call, so a cancel reaches the engine with its next
            // report and not at once. List and Copy are given no progress function and do not look
            // at the flag.
            abort = cancelled;
        };
        const QStringList& files = invocation.files;
        switch (invocation.action) {
        // Not reached, since Help has already returned above.
        case Action::Help:
            break;
        case Action::Backup:
            engine::backupDatabase(files[0], files[1], invocation.options, progress);
            break;
        case Action::Restore:
            engine::restoreDatabase(files[0], files[1], progress);
            break;
        case Action::Verify:
            engine::verifyArchive(files[0], progress);
            break;
        case Action::List:
            listHeader(files[0], out);
            break;
        case Action::Copy:
            copyDepartment(files[0], files[1], out);
            break;
        }
    } catch (const UserError& error) {
        // Only UserError and types derived from it become a message and the code Failed; other
        // exceptions pass on to the caller.
        print(err, QStringLiteral("kelmarin-backup: %1\n").arg(error.message()));
        return Failed;
    }
    return Done;
}

} // namespace backuptool
