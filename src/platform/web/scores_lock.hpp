// The page's kept folder of high scores (IndexedDB, mounted at /scores) and
// the lock on it that every tab of the page shares (the Web Locks API).
#pragma once

namespace zwerpel::web {

// Whether the kept folder is IndexedDB's (false in a browser without it:
// the folder is then in memory only, and hold_scores must not be called).
bool scores_kept();

// Waits up to `wait_ms` milliseconds for the lock, shared or exclusive, then
// reads the kept folder in from IndexedDB over the one in memory, so that
// what the program opens next is what is stored now. Returns a hold number
// (> 0) to give back to release_scores, or 0 when the lock did not come in
// time (nothing is then read in). In a browser without locks every call is
// granted at once and still reads the folder in.
int hold_scores(bool exclusive, int wait_ms);

// When `keep`, writes the folder in memory to IndexedDB first; then lets the
// hold go. False when the folder could not be kept. A hold of 0 only keeps.
bool release_scores(int hold, bool keep);

}  // namespace zwerpel::web
