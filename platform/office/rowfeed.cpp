#include "platform/office/private/rowfeed.h"

#include "platform/office/workbook.h"

#include <utility>

namespace office {

namespace {

// Large enough that handing a batch over costs nothing beside reading it, small enough that
// the first rows come at once.
constexpr std::size_t batchRows = 256;
constexpr std::size_t waitingBatches = 8;

} // namespace

RowFeed::RowFeed(const Workbook& workbook, int sheet, int firstRow, int lastRow)
    : m_thread([=, this, &workbook] { read(workbook, sheet, firstRow, lastRow); })
{
}

RowFeed::~RowFeed()
{
    stop();
    m_thread.join();
}

void RowFeed::stop()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}

bool RowFeed::hand(std::vector<SheetRow>&& batch)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_ready.size() < waitingBatches; });
    if (m_stopped)
        return false;
    m_ready.push_back(std::move(batch));
    m_changed.notify_all();
    return true;
}

std::vector<SheetRow> RowFeed::spare()
{
    const std::lock_guard lock(m_mutex);
    if (m_spare.empty()) {
        std::vector<SheetRow> fresh;
        fresh.reserve(batchRows);
        return fresh;
    }
    std::vector<SheetRow> batch = std::move(m_spare.back());
    m_spare.pop_back();
    return batch;
}

void RowFeed::read(const Workbook& workbook, int sheet, int firstRow, int lastRow)
{
    std::exception_ptr error;
    std::vector<SheetRow> batch;
    std::size_t filled = 0;
    bool going = true;
    const auto handFilled = [&] {
        batch.resize(filled);
        going = hand(std::move(batch));
        batch = spare();
        filled = 0;
    };
    try {
        workbook.readRows(sheet, [&](SheetRow& row) {
            if (row.number < firstRow)
                return true;
            if (lastRow > 0 && row.number > lastRow)
                return false;
            // The row's cells change places with the emptied ones of a batch handed back: this
            // thread, which has the parsing to do, neither copies nor frees a cell.
            if (filled == batch.size())
                batch.emplace_back();
            SheetRow& taken = batch[filled];
            taken.number = row.number;
            std::swap(taken.cells, row.cells);
            if (++filled == batchRows)
                handFilled();
            return going;
        });
    } catch (...) {
        error = std::current_exception();
    }
    // The rows read before a failure are taken before it is told, as when reading in place.
    if (going && filled > 0)
        handFilled();
    const std::lock_guard lock(m_mutex);
    m_error = error;
    m_done = true;
    m_changed.notify_all();
}

bool RowFeed::next(std::vector<SheetRow>& rows)
{
    for (SheetRow& row : rows)
        row.cells.clear(); // here, not on the reading thread; the room stays for the next cells
    std::unique_lock lock(m_mutex);
    if (!rows.empty() && m_spare.size() < waitingBatches)
        m_spare.push_back(std::move(rows));
    rows.clear();
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
    if (!m_ready.empty()) {
        rows = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return true;
    }
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return false;
}

} // namespace office
