/*
 * Binds the archive operations to the real database engine, matched to the struct's members by
 * position.
 */
#include "server/core/archiveengine.h"

#include "platform/engine/database.h"

namespace kelmarin {

ArchiveEngine ArchiveEngine::engine()
{
    return {&engine::Database::databaseExists, &engine::isBackupFile, &engine::backupDatabase,
            &engine::restoreDatabase};
}

} // namespace kelmarin
