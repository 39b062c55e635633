// Other programs at the high-score file: a lock held on it, and a symbolic
// link someone else put in its place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "game/turns.hpp"
#include "highscores/end_flow.hpp"
#include "highscores/highscore_file.hpp"
#include "program/state.hpp"
#include "support/file_faults.hpp"
#include "support/fixture.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

// Six records, rank 1 "Kees Kronkel" 500 down to rank 6 "F" 1.
std::string known_table() {
    std::string bytes;
    const char* names[] = {"Kees Kronkel", "B", "C", "D", "E", "F"};
    const std::int32_t scores[] = {500, 400, 300, 200, 100, 1};
    for (int i = 0; i < 6; ++i) {
        // The layout of the file: a name padded with blanks to 15 bytes, then the score in 4
        // bytes, least significant first. Six records make 114 bytes.
        bytes += (std::string(names[i]) + std::string(15, ' ')).substr(0, 15);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(static_cast<std::uint32_t>(scores[i]) >> (8 * b));
    }
    return bytes;
}

// The name is stored without padding. A name read from the file is 15 characters long, so a table
// that was really loaded can never equal this one.
void fill_table_with(const char* name) {
    for (int rank = 1; rank <= 6; ++rank) HighScoreTable[rank] = {name, 7};
}

bool table_holds(const char* name) {
    // All six ranks must match, so a load that replaced only some of them before failing is
    // noticed too.
    for (int rank = 1; rank <= 6; ++rank)
        if (HighScoreTable[rank].name != name) return false;
    return true;
}

// A lock that another program holds: the first `busy` tries find it taken
// (EWOULDBLOCK, or the errno of a file system without locks), later ones get it.
struct HeldLock {
    static inline int busy = 0;
    static inline int error = EWOULDBLOCK;
    static inline int tries = 0;
    // Behaves like the system call while the lock is held: it returns -1 and sets errno. After
    // that it passes the call on. The leading colons are needed, because a plain flock would be
    // this function calling itself.
    static int flock(int fd, int operation) {
        if (++tries <= busy) {
            errno = error;
            return -1;
        }
        return ::flock(fd, operation);
    }
    // Starts the count again, so a save and a load in the same case each meet the full number of
    // refused tries.
    static void hold(int calls, int errno_while_held) {
        busy = calls;
        error = errno_while_held;
        tries = 0;
        FileCalls.flock = flock;
    }
};

class LockedFileTest : public HeadlessTest {
protected:
    ScopedWorkDir dir;
};

// The 1'000'000 tries stand for a lock that never comes free. EWOULDBLOCK means that someone holds
// it, so the call waits and in the end gives up with 75. ENOLCK and EOPNOTSUPP mean that there are
// no locks to wait for, and then the file is used without one. The 25 tries end within the allowed
// wait.
TEST_F(LockedFileTest, ALockHeldElsewhereIsWaitedForABoundedTimeThenRefusedAndNothingIsWritten) {
    const struct {
        const char* what;
        int busy;
        int error;
        bool saved;            // the save went through
        std::int16_t refusal;  // otherwise its number, and the load's
    } cases[] = {
        {"held for good", 1'000'000, EWOULDBLOCK, false, 75},
        {"released after half a second", 25, EWOULDBLOCK, true, 0},
        {"a file system without locks: used unlocked", 1'000'000, ENOLCK, true, 0},
        {"locks not supported", 1'000'000, EOPNOTSUPP, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_start();
        write_file("ZWERPEL.HS", known_table());
        install_file_faults();
        HeldLock::hold(c.busy, c.error);
        fill_table_with("Nieuw");
        const std::int64_t start = headless::now();
        save_high_scores();
        const std::int64_t waited = headless::now() - start;
        EXPECT_EQ(LastError, c.refusal);
        // The table in memory differs from the known one in names and scores, so the file stays
        // the same exactly when nothing was saved.
        EXPECT_EQ(read_file("ZWERPEL.HS") == known_table(), !c.saved);
        if (c.refusal != 0) {
            EXPECT_GE(waited, kLockWaitNs);
            // The limit may pass during the pause between two tries, so the wait can run over by
            // at most one such pause.
            EXPECT_LE(waited, kLockWaitNs + kLockRetryNs);
        }

        // A save that went through has replaced the contents, and the load needs a valid table to
        // start from.
        write_file("ZWERPEL.HS", known_table());
        HeldLock::hold(c.busy, c.error);
        fill_table_with("old");
        load_high_scores();
        EXPECT_EQ(FileErrorCode, c.refusal);
        EXPECT_EQ(table_holds("old"), c.refusal != 0) << "a refused load leaves the table";
    }
}

TEST_F(LockedFileTest, TheEndOfGameSaveThatCannotGetTheLockShowsTheDiskErrorBox) {
    write_file("ZWERPEL.HS", known_table());
    PlayerCount = 1;
    PlayerScores[1] = 1000;
    headless::type("Anneke\r");
    // The key must come after the long wait for the lock. One that arrived during that wait would
    // be there before the box was complete and would not close it.
    headless::press("x", after_seconds(30));
    // The load gets the lock; from the save on, another program holds it.
    headless::on_present([](const ScreenModel& screen) {
        // The cursor is visible only while the name is edited, which is after the load and before
        // the save. Each such frame starts the count again, so the save meets a lock that is never
        // released.
        if (screen.cursor_visible) HeldLock::hold(1'000'000, EWOULDBLOCK);
    });
    high_score_flow();
    headless::on_present(nullptr);
    EXPECT_EQ(FileErrorCode, 75);
    EXPECT_EQ(headless::text_at(16, 25, 30), "║         Disk fout         ║ ");
    EXPECT_EQ(read_file("ZWERPEL.HS"), known_table());
    EXPECT_EQ(headless::keys_pending(), 0) << "the box waited for its key";
}

TEST_F(LockedFileTest, ALockARealSecondOpenHoldsRefusesTheLoadAndTheSave) {
    write_file("ZWERPEL.HS", known_table());
    // A flock lock belongs to one opening of the file. The program opens the file itself, so this
    // lock stops it even though both are in the same process.
    const int holder = ::open("ZWERPEL.HS", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    fill_table_with("old");
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 75);
    EXPECT_TRUE(table_holds("old"));
    save_high_scores();
    EXPECT_EQ(LastError, 75);
    EXPECT_EQ(read_file("ZWERPEL.HS"), known_table());
    ::close(holder);
    // Closing the descriptor released the lock, so the same save now goes through.
    save_high_scores();
    EXPECT_EQ(LastError, 0) << "the lock is free again";
    EXPECT_NE(read_file("ZWERPEL.HS"), known_table());
}

// Who owns the link in the file's place and the folder it is in, as lstat
// reports them to the program; the real owners stay as they are.
struct SeenOwners {
    static inline uid_t link = 0;
    static inline uid_t folder = 0;
    static inline mode_t folder_mode = 0;
    static int lstat(const char* path, struct stat* info) {
        const int result = ::lstat(path, info);
        if (result != 0) return result;
        // Only a link gets the made-up owner; an ordinary file under this name keeps its real one.
        if (std::string(path) == kHighScoreFileName && S_ISLNK(info->st_mode)) info->st_uid = link;
        if (std::string(path) == ".") {
            info->st_uid = folder;
            // Replaces the permission, sticky and set-id bits and keeps the file type. A folder
            // with mode 040755 and a case of 01777 gives 041777, still a directory.
            info->st_mode = (info->st_mode & ~07777) | folder_mode;
        }
        return result;
    }
};

class PlantedLinkTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The target lies in another folder and is longer than a table of 114 bytes, so even a
        // save that does not shorten it changes its start.
        write_file(target_path(), std::string(200, 'T'));
        ASSERT_EQ(symlink(target_path().c_str(), kHighScoreFileName), 0);
    }
    std::string target_path() const { return (elsewhere.path() / "eigen-bestand").string(); }

    // Saves a table over the link; the target's first 114 bytes tell whether
    // the save followed it.
    bool save_followed() {
        fill_table_with("Nieuw");
        save_high_scores();
        // Any difference from the 200 letters counts as followed, so the target must hold exactly
        // those letters before each call.
        return read_file(target_path()) != std::string(200, 'T');
    }

    ScopedTempDir elsewhere;
    ScopedWorkDir dir;
};

TEST_F(PlantedLinkTest, ALinkIsFollowedOnlyWhenItsOwnerIsThePlayerOrTheFolderOwnerOrNoOneElseCouldWriteThere) {
    const uid_t me = geteuid();
    const uid_t other = me + 4242;
    // A third user is needed as a folder owner who is neither the player nor the owner of the
    // link. The ids need not exist, since only the reported values change.
    const uid_t third = me + 4343;
    // The last two cases differ only in the folder's mode. With 0775 someone in the group could
    // have put the link there, so it is refused; with 0755 only the owner can write, so the link
    // is accepted whoever owns it.
    const struct {
        const char* what;
        uid_t link;
        uid_t folder;
        mode_t folder_mode;
        bool followed;
    } cases[] = {
        {"the player's own link in a shared sticky folder", me, third, 01777, true},
        {"the folder owner's link in a shared sticky folder", third, third, 01777, true},
        {"another user's link in a shared sticky folder", other, third, 01777, false},
        {"another user's link in a group-writable folder", other, third, 02775, false},
        {"another user's link in the player's own folder", other, me, 0775, false},
        {"a link in a folder only its owner can write", other, me, 0755, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A save that was followed has overwritten the target, which would make the next case look
        // followed as well.
        write_file(target_path(), std::string(200, 'T'));
        FileCalls.lstat = SeenOwners::lstat;
        SeenOwners::link = c.link;
        SeenOwners::folder = c.folder;
        SeenOwners::folder_mode = c.folder_mode;
        EXPECT_EQ(save_followed(), c.followed);
        EXPECT_EQ(LastError, c.followed ? 0 : 70) << "refused as a write-protected disk";
        fill_table_with("old");
        load_high_scores();
        EXPECT_EQ(FileErrorCode, c.followed ? 0 : 70);
        // The load goes through the link as well and brings back the saved name, padded from 5 to
        // 15 characters.
        if (c.followed) EXPECT_EQ(HighScoreTable[1].name, "Nieuw          ");
        else EXPECT_TRUE(table_holds("old"));
    }
}

// With the owners really set: possible only for root, as the CI runs.
TEST_F(PlantedLinkTest, ARealLinkOfAnotherUserInAStickyFolderOfAThirdIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "setting other owners needs root; the case above fakes them";
    ASSERT_EQ(chown(".", 4343, 4343), 0);
    ASSERT_EQ(chmod(".", 01777), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    ASSERT_EQ(lchown(kHighScoreFileName, 4242, 4242), 0);
    EXPECT_FALSE(save_followed());
    EXPECT_EQ(LastError, 70);
    // User 0 is the one running this test, so the link now counts as the player's own. The refused
    // save left the target untouched, so the second check starts from the same 200 letters.
    ASSERT_EQ(lchown(kHighScoreFileName, 0, 0), 0);
    EXPECT_TRUE(save_followed()) << "root's own link";
    EXPECT_EQ(LastError, 0);
}

}  // namespace
}  // namespace zwerpel::testing
