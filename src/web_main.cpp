// ZWERPEL on a web page: prepares the kept high-score folder, then runs the
// program on the browser platform.
#include <unistd.h>

#include <cstdio>

#include "console/platform.hpp"
#include "frontend/entry.hpp"
#include "platform/web/scores_lock.hpp"
#include "platform/web/web.hpp"
#include "startup/web/scores.hpp"

namespace {
// page.js mounts IndexedDB's copy here before main starts.
constexpr const char* kScoresDir = "/scores";
// The site's data file holds the shipped table here.
constexpr const char* kShippedTable = "/site/ZWERPEL.HS";
// How long the first filling waits for another tab's save.
constexpr int kLockWaitMs = 2000;
}  // namespace

int main() {
    // Under the lock, so that two tabs of a first visit seed the folder once
    // and never over a table another tab has saved meanwhile. A lock that
    // does not come leaves the seeding to a later visit: writing the folder
    // unlocked could put this tab's old copy over another tab's save.
    const int hold = zwerpel::web::hold_scores(true, kLockWaitMs);
    if (hold != 0) {
        const bool seeded = zwerpel::startup::seed_scores_dir(kScoresDir, kShippedTable);
        zwerpel::web::release_scores(hold, seeded);
    }
    // The program keeps its table in the current folder, as everywhere.
    if (chdir(kScoresDir) != 0) std::fputs("zwerpel: de map /scores ontbreekt; laad de pagina opnieuw\n", stderr);
    zwerpel::startup::use_shared_score_files();
    zwerpel::platform::use(zwerpel::web::web_platform());
    zwerpel::run_program();
}
