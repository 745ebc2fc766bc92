#pragma once

namespace appfiles {

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which the program reports
// and recovers from, instead of the process dying by SIGXFSZ half way through a save, a backup
// or a restore with nothing said. Called first thing in every program's start-up.
void reportFileSizeLimitAsWriteError();

} // namespace appfiles
