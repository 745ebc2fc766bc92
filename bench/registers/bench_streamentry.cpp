// "Дублирование записей" on a UCHET register of BENCH_ROWS rows (50 000 unless set): the panel's command copying one
// row a hundred times with the renumbering that follows, against the data layer's own hundred appends of the same
// fields and its renumbering, in one run. Run with QT_QPA_PLATFORM=offscreen.
#include "bench/common/department.h"
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "bench/common/window.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/gui/streamentry/private/countbox.h"
#include "workstation/gui/streamentry/private/streamentrypage.h"
#include "workstation/gui/streamentry/streamentrypanel.h"
#include "workstation/session/departmentdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(50000);
constexpr int kCopies = 100;
constexpr int kRounds = 31; // a loaded machine wanders: the best of several
const int kSelected = kRows / 2;

void fill(const QString& file)
{
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, u"UCHET"_s, kRows, [](int i, bench::RowMaker& row) {
        row.set(u"НомерПП"_s, i + 1);
        row.set(u"КодВида"_s, 1 + i % 5);
        row.set(u"ИзмерПараметр"_s, u"Давление пара %1"_s.arg(i % 97));
        row.set(u"ГдеИзмеряется"_s, u"Котлоагрегат ТП-%1, паропровод острого пара"_s.arg(i % 900));
        row.set(u"ПределИзмерения"_s, u"0-16 МПа"_s);
        row.set(u"Тип1"_s, u"Метран-100-ДИ"_s);
        row.set(u"Погрешность1"_s, u"0,25"_s);
        row.set(u"Завод№1"_s, QString::number(100000 + (i * 31) % 899999));
        row.set(u"ДатаИзготовления1"_s, QDate(2000 + i % 20, 1 + i % 12, 1 + i % 28));
        row.set(u"Тип2"_s, u"Диск-250"_s);
        row.set(u"УчетНомер"_s, QString::number(i));
    });
}

// The data layer's duplicate: the stored row as the copy holds it, appended and posted field by
// field a hundred times, then renumbered. Out of line, so that a profiler can count it on its own.
[[gnu::noinline]] void appendAndRenumber(registers::RegisterChain& chain, const QStringList& copied)
{
    dataset::WorkingCopy& copy = *chain.workingCopy();
    std::vector<std::pair<int, QVariant>> values;
    for (const QString& field : copied)
        values.emplace_back(copy.requireField(field), copy.value(kSelected, copy.requireField(field)));
    for (int i = 0; i < kCopies; ++i) {
        copy.append();
        for (const auto& [field, value] : values)
            copy.setValue(field, value);
        copy.post();
    }
    chain.renumberRows();
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    auto recorder = std::make_unique<widgets::RecordingMessageService>();
    widgets::RecordingMessageService* messages = recorder.get();
    widgets::MessageService::install(std::move(recorder));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Отдел.adb"_s);
    fill(file);
    std::printf("UCHET: %d rows, %d copies of one row\n", kRows, kCopies);

    // Where a register's rows land in memory changes a walk over them by a fifth, the copy opened
    // first being the faster: the data layer runs on one copy opened before the page's and one
    // after, and the faster counts.
    session::DepartmentDatabase bareBefore;
    bareBefore.open(file);
    session::DepartmentDatabase shown;
    shown.open(file);
    session::DepartmentDatabase bareAfter;
    bareAfter.open(file);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* progress = new QProgressBar(&window);
    progress->setRange(0, 100);
    auto* tabs = new registers::RegisterTabs(shown.registers(), {&shown.database(), progress, dir.path()});
    auto* host = new QWidget;
    auto* hostLayout = new QHBoxLayout(host);
    auto* panel = new streamentry::StreamEntryPanel(*tabs, shown, progress, host);
    hostLayout->addWidget(panel);
    host->setFixedWidth(209);
    row->addWidget(tabs, 1);
    row->addWidget(host);
    row->addWidget(progress);
    window.resize(1400, 800);
    window.show();
    QApplication::processEvents();

    streamentry::StreamEntryPage& page = *panel->pages().front();
    page.countBox()->setValue(kCopies);
    registers::RegisterChain& shownChain = *shown.registers().chain(u"UCHET"_s);
    const auto floorOn = [&](session::DepartmentDatabase& bare) {
        registers::RegisterChain& chain = *bare.registers().chain(u"UCHET"_s);
        return bench::Timed{[&chain] {
                                chain.workingCopy()->cancelChanges();
                                bench::settleWindow();
                            },
                            [&chain, &page] { appendAndRenumber(chain, page.settings().copied); }};
    };
    bench::Timed floorBefore = floorOn(bareBefore);
    bench::Timed floorAfter = floorOn(bareAfter);
    bench::Timed command{[&] {
                             shownChain.workingCopy()->cancelChanges();
                             shownChain.workingCopy()->setCurrentRow(kSelected);
                             messages->messages.clear();
                             bench::settleWindow();
                         },
                         [&] { page.duplicateButton()->click(); }};
    bench::bestOfEach(kRounds, {&floorBefore, &command, &floorAfter});
    const double floor = std::min(floorBefore.best, floorAfter.best);
    const QString told = messages->messages.empty() ? u"nothing"_s : messages->messages.back().text;
    if (shownChain.workingCopy()->recordCount() != kRows + kCopies || !told.startsWith(u"Задублировано"_s)) {
        std::printf("the command did not duplicate: %s\n", qPrintable(told));
        return 1;
    }
    bench::report(40, "duplicate 100 times with renumbering", "command ", command.best, "data layer", floor, 1.5);
    return 0;
}
