#include "platform/web/scores_lock.hpp"

#include <emscripten.h>

namespace zwerpel::web {

namespace {
// clang-format off
EM_JS(int, js_scores_kept, (), { return ZW.scoresKept ? 1 : 0; });
// KeptScores lives in page.js; both calls resolve once IndexedDB has answered.
EM_ASYNC_JS(int, js_hold_scores, (int exclusive, int wait_ms), {
    return await KeptScores.hold(exclusive !== 0, wait_ms);
});
EM_ASYNC_JS(int, js_release_scores, (int hold, int keep), {
    return await KeptScores.release(hold, keep !== 0) ? 1 : 0;
});
// clang-format on
}  // namespace

bool scores_kept() { return js_scores_kept() != 0; }

int hold_scores(bool exclusive, int wait_ms) { return js_hold_scores(exclusive ? 1 : 0, wait_ms); }

bool release_scores(int hold, bool keep) { return js_release_scores(hold, keep ? 1 : 0) != 0; }

}  // namespace zwerpel::web
