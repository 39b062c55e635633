// ZWERPEL on a web page.
#include <unistd.h>

#include "console/platform.hpp"
#include "frontend/entry.hpp"
#include "platform/web/scores_dir.hpp"
#include "platform/web/web.hpp"

#include <emscripten.h>

namespace {
// page.js mounts IndexedDB's copy here before main starts.
constexpr const char* kScoresDir = "/scores";
// The site's data file holds the shipped table here.
constexpr const char* kShippedTable = "/site/ZWERPEL.HS";

// The seeded folder is written to IndexedDB before the program starts.
EM_ASYNC_JS(void, js_sync_scores_at_start, (), { await ZW.syncScores(); });
}  // namespace

int main() {
    if (zwerpel::web::seed_scores_dir(kScoresDir, kShippedTable)) js_sync_scores_at_start();
    // The program keeps its table in the current folder, as everywhere.
    if (chdir(kScoresDir) != 0) std::perror("zwerpel: /scores");
    zwerpel::platform::use(zwerpel::web::web_platform());
    zwerpel::run_program();
}
