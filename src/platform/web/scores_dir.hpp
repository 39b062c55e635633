// The folder that keeps the high-score table between visits of the page.
#pragma once

#include <string>

namespace zwerpel::web {

// Prepares `dir` (already holding what was kept from earlier visits): on the
// first visit, marked by the absence of a marker file, the shipped table at
// `shipped` is copied in as ZWERPEL.HS and the marker written. Later visits
// leave the folder alone, so a table that was removed stays removed and the
// program reports it as on any other machine. Returns true when anything was
// written (the caller then keeps the folder).
bool seed_scores_dir(const std::string& dir, const std::string& shipped);

}  // namespace zwerpel::web
