// The filter and search dialogs' work on a copy of BENCH_ROWS rows (50 000 unless set) against the bare floor on the
// same texts in the same run: a filter from the start of a text column, case ignored (criteria compiled once, the
// copy's filter predicate over every row, the view rebuilt), and a search whose only match is the last row. The floor
// compares a vector of QStrings directly.
#include "bench/common/size.h"
#include "platform/dataset/recordfilter.h"
#include "platform/dataset/recordsearch.h"
#include "platform/dataset/workingcopy.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(50000);
constexpr int kRounds = 7;

// Serves the same prepared packet whatever is asked for, so no database takes part in the figures.
// Nothing is saved in this benchmark, so applyUpdates has no work and returns an empty result.
class VectorProvider : public dataset::Provider
{
public:
    dataset::DataPacket packet;
    dataset::DataPacket getRecords(int, const QVariantMap&) override { return packet; }
    dataset::ApplyResult applyUpdates(const dataset::ChangeLog&, int) override { return {}; }
};

// Cycles through six texts by i % 6 and numbers them by i % 900: row 7 gives the second text with
// the number 7. One row in six therefore starts with the word the filter looks for, 8333 of 50 000
// once the last row has its own text.
QString place(int i)
{
    static const QStringList places{u"Котлоагрегат ТП-%1, паропровод острого пара"_s,
                                    u"Турбина Т-%1, маслосистема"_s,
                                    u"Деаэратор ДСА-%1"_s,
                                    u"ПВД-%1, отметка 12,5 м"_s,
                                    u"Ёмкость запаса конденсата %1"_s,
                                    u"Сетевой подогреватель ПСВ-%1"_s};
    return places.at(i % places.size()).arg(i % 900);
}

double best(const std::function<void()>& run)
{
    double fastest = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

void report(const char* what, double ours, double floor)
{
    std::printf("%-44s %9.2f ms   floor %9.2f ms   ratio %5.2f\n", what, ours, floor, ours / floor);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    VectorProvider provider;
    provider.packet.fields = {{u"N"_s, engine::FieldType::AutoInc}, {u"ГдеИзмеряется"_s, engine::FieldType::Char, 150}};
    std::vector<QString> floorTexts;
    for (int i = 0; i < kRows; ++i) {
        // No text of place starts like this one, so the search has to pass every other row before
        // it matches.
        const QString text = i == kRows - 1 ? u"Насос последний"_s : place(i);
        provider.packet.rows.push_back({qint64(i + 1), text});
        // Same texts in the same order, so counts and row indexes from the two sides can be
        // compared directly.
        floorTexts.push_back(text);
    }
    dataset::WorkingCopy copy;
    copy.setProvider(&provider);
    copy.open();
    const int field = copy.fieldIndex(u"ГдеИзмеряется"_s);

    dataset::FilterCriterion criterion;
    criterion.field = u"ГдеИзмеряется"_s;
    // Lower case against capitalised texts: without case folding no row would match.
    criterion.value = u"турбина"_s;
    int shown = 0;
    // Each round includes compiling the criterion, applying it and clearing it again. The count
    // must be read before the clearing, which brings back every row; the search below relies on
    // that full view for its row index.
    const double filter = best([&] {
        copy.setFilter(dataset::RecordFilter(copy.fields(), {criterion}).predicate());
        shown = copy.recordCount();
        copy.setFilter(nullptr);
    });
    int floorShown = 0;
    // The floor collects the matching indexes into a new vector each round, its growth included,
    // as the counterpart of rebuilding the view.
    const double filterFloor = best([&] {
        std::vector<int> visible;
        for (int i = 0; i < kRows; ++i) {
            if (floorTexts[std::size_t(i)].startsWith(criterion.value, Qt::CaseInsensitive))
                visible.push_back(i);
        }
        floorShown = int(visible.size());
    });
    if (shown != floorShown)
        std::printf("filter disagrees: %d rows against %d\n", shown, floorShown);
    report("filter from the start, case ignored", filter, filterFloor);

    // Compiled once outside the clock, so the search figure covers only the walk over the rows.
    const dataset::FieldMatcher matcher =
        dataset::searchMatcher(copy.fields()[std::size_t(field)], u"насос"_s, dataset::MatchType::FromStart, false);
    int found = -1;
    const double search = best([&] { found = dataset::findRow(copy, field, matcher, 0); });
    int floorFound = -1;
    const double searchFloor = best([&] {
        const auto at = std::find_if(floorTexts.begin(), floorTexts.end(), [](const QString& text) {
            return text.startsWith(u"насос"_s, Qt::CaseInsensitive);
        });
        // Without a match this would be kRows, one past the last index.
        floorFound = int(at - floorTexts.begin());
    });
    // A disagreement is only printed; the figures still follow and the exit status stays 0.
    if (found != floorFound)
        std::printf("search disagrees: row %d against %d\n", found, floorFound);
    report("search reaching the last row", search, searchFloor);
    return 0;
}
