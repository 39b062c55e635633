// The browser's high-score folder: its first filling, and the file calls that
// keep the table shared by every tab of the page.
#pragma once

#include <string>

namespace zwerpel::startup {

// Prepares `dir` (already holding what was kept from earlier visits): on the
// first visit, marked by the absence of a marker file, the shipped table at
// `shipped` is copied in as ZWERPEL.HS and the marker written. Later visits
// leave the folder alone, so a table that was removed stays removed and the
// program reports it as on any other machine. Returns true when anything was
// written (the caller then keeps the folder).
bool seed_scores_dir(const std::string& dir, const std::string& shipped);

// Puts in the table's file calls for the page (the browser build only), for
// a program whose current folder is the kept folder. Every open of the table
// first takes the lock all tabs share (shared to read, exclusive to write)
// and reads the kept folder in from IndexedDB, so the program reads and
// saves against the table as it is stored now, whatever another tab saved
// since this one loaded; the first open of a visit takes the exclusive lock
// and seeds the folder from `shipped` (seed_scores_dir). Closing a file that
// was written keeps the folder in IndexedDB again, then lets the lock go. An
// open that gets no lock within two seconds fails with EWOULDBLOCK (nothing
// is read or written unlocked, unless the browser has no locks at all); a
// close whose folder could not be kept fails with EIO. Files opened while
// the lock is held (a file beside the table) share it, and the last close
// lets it go.
// In a browser without IndexedDB the folder is seeded at once and lives in
// memory: the table can be read, and every open that could write fails with
// EIO (the save's box says "Disk fout"), so nothing seems kept that is not.
void use_shared_score_files(const std::string& shipped);

}  // namespace zwerpel::startup
