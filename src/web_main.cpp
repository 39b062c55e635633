// ZWERPEL on a web page: puts in the kept high-score folder's file calls,
// then runs the program on the browser platform. The folder is read in from
// IndexedDB, and seeded on a first visit, at the table's first open, so the
// title is drawn at once.
#include <unistd.h>

#include <cstdio>

#include "console/platform.hpp"
#include "frontend/entry.hpp"
#include "platform/web/web.hpp"
#include "startup/web/scores.hpp"

namespace {
// page.js makes this folder (IndexedDB's copy, where the browser has it)
// before main starts.
constexpr const char* kScoresDir = "/scores";
// The site's data file holds the shipped table here.
constexpr const char* kShippedTable = "/site/ZWERPEL.HS";
}  // namespace

int main() {
    // The program keeps its table in the current folder, as everywhere.
    if (chdir(kScoresDir) != 0) std::fputs("zwerpel: de map /scores ontbreekt; laad de pagina opnieuw\n", stderr);
    zwerpel::startup::use_shared_score_files(kShippedTable);
    zwerpel::platform::use(zwerpel::web::web_platform());
    zwerpel::run_program();
}
