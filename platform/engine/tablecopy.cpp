#include "tablecopy.h"
#include "backend.h"
#include "error.h"
#include "table.h"

namespace engine {

namespace {

// Holds the source still: one committed state for every table read.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Backend& backend) : m_backend(backend) { m_backend.beginReading(); }
    ~ReadSnapshot() { m_backend.rollback(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Backend& m_backend;
};

} // namespace

void copyTables(const Database& source, const Database& target)
{
    const ReadSnapshot still(source.backend());
    Database writer = target;
    writer.transaction([&] {
        for (const QString& name : source.tableNames()) {
            const Table from(source, name);
            writer.createTable(from.schema());
            Table to(writer, name);
            qint64 copied = 0;
            Reader reader = from.read();
            const int count = reader.fieldCount();
            Table::Row row(static_cast<std::size_t>(count));
            while (reader.next()) {
                for (int i = 0; i < count; ++i)
                    row[std::size_t(i)] = reader.value(i);
                to.insert(row);
                ++copied;
            }
            const qint64 held = from.recordCount();
            const qint64 written = to.recordCount();
            if (copied != held || written != held) {
                throw Error(QStringLiteral("Копия таблицы \"%1\" не совпадает с исходной: записей %2, скопировано %3.")
                                .arg(name).arg(held).arg(written));
            }
        }
    });
}

} // namespace engine
