#include "rowfeed.h"

#include "workbook.h"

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

void RowFeed::read(const Workbook& workbook, int sheet, int firstRow, int lastRow)
{
    std::exception_ptr error;
    std::vector<SheetRow> batch;
    batch.reserve(batchRows);
    bool going = true;
    try {
        workbook.readRows(sheet, [&](const SheetRow& row) {
            if (row.number < firstRow)
                return true;
            if (lastRow > 0 && row.number > lastRow)
                return false;
            batch.push_back(row);
            if (batch.size() >= batchRows) {
                going = hand(std::move(batch));
                batch = {};
                batch.reserve(batchRows);
            }
            return going;
        });
    } catch (...) {
        error = std::current_exception();
    }
    // The rows read before a failure are taken before it is told, as when reading in place.
    if (going && !batch.empty())
        hand(std::move(batch));
    const std::lock_guard lock(m_mutex);
    m_error = error;
    m_done = true;
    m_changed.notify_all();
}

std::vector<SheetRow> RowFeed::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
    if (!m_ready.empty()) {
        std::vector<SheetRow> batch = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return batch;
    }
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return {};
}

} // namespace office
