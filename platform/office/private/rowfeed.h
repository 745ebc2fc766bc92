#pragma once

#include "platform/office/private/sheetcell.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace office {

class Workbook;

// The rows of a sheet read on a thread of their own, in batches, while the caller's thread
// takes them: parsing the XML and converting the rows then run side by side. At most a few
// batches wait at a time, so memory stays bounded whatever the sheet holds. The workbook
// must not be used otherwise while the feed lives.
class RowFeed
{
public:
    // Rows numbered from firstRow to lastRow (0: to the end).
    RowFeed(const Workbook& workbook, int sheet, int firstRow, int lastRow);
    // Stops the reading and waits for the thread.
    ~RowFeed();
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // The next rows in the sheet's order, waiting for them; false at the end. Throws what the
    // reader threw once the rows read before it are taken. The rows given in are emptied here
    // and go back to the reader, whose cells fill their room: after the first batches the
    // reading thread allocates, copies and frees no cell.
    bool next(std::vector<SheetRow>& rows);
    // The reader leaves off at its next row.
    void stop();

private:
    void read(const Workbook& workbook, int sheet, int firstRow, int lastRow);
    bool hand(std::vector<SheetRow>&& batch); // false once stopped
    std::vector<SheetRow> spare();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<SheetRow>> m_ready;
    std::vector<std::vector<SheetRow>> m_spare;
    bool m_done = false;
    bool m_stopped = false;
    std::exception_ptr m_error;
    std::thread m_thread; // last: starts when the rest is made
};

} // namespace office
