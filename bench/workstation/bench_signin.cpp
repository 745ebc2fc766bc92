// The workstation's start-up and sign-in with the real Kelmarin process: start to sign-in window
// shown (server started by the broker, then already running), and the department choice with
// the password to main window shown over 8 registers of BENCH_ROWS rows (20 000 unless set),
// renumbered and saved (first with every number to rewrite, then again with the numbers in
// place), against reading the eight tables with the engine alone in the same run; also against
// the engine alone reading the eight tables and renumbering every row with the same row-matched
// updates, and the longest the sign-in window does not answer while the department opens. And the
// time from "OK" to the main window shown with the server checking the
// password, against the comparison with the stored password in the workstation itself, which it
// made before.
#include "tests/workstation/kelmarinsandbox.h"

#include "bench/common/department.h"
#include "bench/common/pause.h"
#include "bench/common/size.h"
#include "data-model/password.h"
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/engine/table.h"
#include "platform/widgets/dialogs/lookupdialogbox.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/app/workstation.h"
#include "workstation/gui/mainwindow.h"
#include "workstation/gui/signinwindow.h"
#include "workstation/session/session.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

const int RowsPerRegister = bench::rows(20000);
const QString Password = u"Пароль 1"_s;

// Every column filled as a register in use would be.
void writeDepartment(const QString& file)
{
    engine::Database db = bench::createDepartment(file);
    db.transaction([&] {
        for (const datamodel::RegisterChain& chain : datamodel::registerChains()) {
            engine::Table table(db, chain.table);
            const auto& fields = table.schema().fields;
            for (int i = 0; i < RowsPerRegister; ++i) {
                engine::Table::Row row(fields.size());
                for (std::size_t f = 0; f < fields.size(); ++f) {
                    switch (fields[f].type) {
                    case engine::FieldType::AutoInc:
                        break;
                    case engine::FieldType::Char:
                        row[f] = u"Значение %1 поля %2"_s.arg(i).arg(f).left(fields[f].size);
                        break;
                    case engine::FieldType::Date:
                    case engine::FieldType::DateTime:
                        row[f] = QDate(2020, 1, 1).addDays(i % 1500);
                        break;
                    case engine::FieldType::Boolean:
                        row[f] = i % 2 == 0;
                        break;
                    default:
                        row[f] = (i + 1) * 10;
                    }
                }
                table.insert(std::move(row));
            }
        }
    });
}

double engineReadMs(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    engine::Database db = engine::Database::open(file);
    qint64 cells = 0;
    for (const datamodel::RegisterChain& chain : datamodel::registerChains()) {
        engine::Table table(db, chain.table);
        engine::Reader reader = table.read();
        while (reader.next()) {
            for (int f = 0; f < reader.fieldCount(); ++f)
                cells += reader.value(f).isValid() ? 1 : 0;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "(%lld cells read)\n", static_cast<long long>(cells));
    return ms;
}

// The engine's share of a first opening: the eight tables read and every row's number
// rewritten by a row-matched update, one transaction a table, as the workstation saves them.
double engineRenumberMs(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    engine::Database db = engine::Database::open(file);
    for (const datamodel::RegisterChain& chain : datamodel::registerChains()) {
        engine::Table table(db, chain.table);
        const std::size_t number = std::size_t(table.requireField(datamodel::rowNumberColumn()));
        const std::vector<engine::Table::Row> rows = table.rows();
        db.transaction([&] {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                engine::Table::Row after = rows[i];
                after[number] = qint64(i + 1);
                if (!table.updateMatching(rows[i], after))
                    qFatal("a row was not found by its values");
            }
        });
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Run
{
    double startMs;
    double signInMs;
    double serverCheckMs; // "OK": the server's answer
    double showMs;        // then the main window shown
    double pauseMs;       // the longest the sign-in window did not answer while the department opened
};

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

Run startAndSignIn(sandbox::KelmarinSandbox& box)
{
    QElapsedTimer timer;
    timer.start();
    app::Workstation workstation(box.filePath(u"Orvanta.ini"_s));
    if (!workstation.start().isEmpty())
        qFatal("the server could not be reached");
    workstation.signInWindow().show();
    QApplication::processEvents();
    const double startMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    // The department's opening, renumbering and saving, the window answering meanwhile.
    const double pauseMs = bench::longestPause(
        [&] { workstation.signInWindow().findChild<widgets::LookupDialogBox*>(u"wwDBLookupComboDlg2"_s)->choose(0); });
    workstation.signInWindow().findChild<widgets::LookupDialogBox*>(u"wwDBLookupComboDlg1"_s)->choose(0);
    QElapsedTimer ok;
    ok.start();
    if (!workstation.session().lists().passwordMatches(Password))
        qFatal("the password does not match");
    const double serverCheckMs = msSince(ok);
    ok.restart();
    workstation.mainWindow().showSignedIn();
    QApplication::processEvents();
    const double showMs = msSince(ok);
    const double signInMs = msSince(timer);
    if (!workstation.session().department().isOpen())
        qFatal("the department database did not open");
    // Leave without the question of saving.
    widgets::RecordingMessageService* answers = new widgets::RecordingMessageService;
    answers->answers = {QMessageBox::No};
    widgets::MessageService::install(std::unique_ptr<widgets::MessageService>(answers));
    workstation.mainWindow().close();
    widgets::MessageService::install(nullptr);
    return {startMs, signInMs, serverCheckMs, showMs, pauseMs};
}

// What the workstation did before: the stored password's digest computed in process.
double localCheckMs(const QString& stored)
{
    QElapsedTimer timer;
    timer.start();
    if (!datamodel::passwordMatches(Password, stored))
        qFatal("the password does not match");
    return msSince(timer);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    sandbox::KelmarinSandbox box;
    const QString stored = datamodel::hashPassword(Password);
    writeDepartment(box.filePath(u"department.adb"_s));
    box.writeConfiguration({{u"Цех"_s, u"department.adb"_s}},
                           {{u"Цех"_s, u"Иванов"_s, stored, sandbox::allRights(true)}});

    const Run cold = startAndSignIn(box); // the broker starts the server; every number rewritten
    box.waitForServerExit();
    const double floorFirst = engineReadMs(box.filePath(u"department.adb"_s));
    const Run warm = startAndSignIn(box); // numbers already in place
    const double localCheck = localCheckMs(stored);
    const double floorAgain = engineReadMs(box.filePath(u"department.adb"_s));
    const double floor = std::min(floorFirst, floorAgain);
    writeDepartment(box.filePath(u"again.adb"_s));
    const double renumberFloor = engineRenumberMs(box.filePath(u"again.adb"_s));

    std::printf("rows: 8 registers x %d\n", RowsPerRegister);
    std::printf("start to sign-in window shown:   %8.1f ms (server started by the broker)\n", cold.startMs);
    std::printf("                                 %8.1f ms (server started again)\n", warm.startMs);
    std::printf("sign-in to main window shown:    %8.1f ms (every row renumbered and saved)\n", cold.signInMs);
    std::printf("                                 %8.1f ms (numbers in place)\n", warm.signInMs);
    std::printf("engine alone, eight tables read: %8.1f ms\n", floor);
    std::printf("ratio, numbers in place:         %8.2f (target at most 3)\n", warm.signInMs / floor);
    std::printf("ratio, every row renumbered:     %8.2f\n", cold.signInMs / floor);
    const double renumberRatio = cold.signInMs / renumberFloor;
    std::printf("engine alone, read and renumber: %8.1f ms (ratio %.2f to it, target at most 1.5)%s\n", renumberFloor,
                renumberRatio, renumberRatio <= 1.5 ? "" : "  MISSED");
    bench::reportPause(32, "opening, every row renumbered:", cold.pauseMs);
    bench::reportPause(32, "opening, numbers in place:", warm.pauseMs);
    const double localOk = localCheck + warm.showMs, serverOk = warm.serverCheckMs + warm.showMs;
    std::printf("\"OK\" to main window shown:      %8.1f ms (server checks: %.1f ms)\n", serverOk, warm.serverCheckMs);
    std::printf("                                 %8.1f ms (compared here: %.1f ms)\n", localOk, localCheck);
    std::printf("ratio, server's check:           %8.2f (target at most 1.2)\n", serverOk / localOk);
    return 0;
}
