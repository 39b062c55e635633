// The high-score file: its bytes, and every way opening, reading and writing
// it can go wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "highscores/highscore_file.hpp"
#include "program/state.hpp"
#include "support/file_faults.hpp"
#include "support/fixture.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

using namespace std::string_literals;

// Six records as the file holds them: 15 name bytes, then the score, least
// significant byte first. Not in score order: loading does not sort.
const std::string kKnownFile =
    "Anneke         "s "\xD2\x04\x00\x00"s                           // 1234
    "Jo\0\0\0\0\0\0\0\0\0\0\0\0\0"s "\xFF\xFF\xFF\xFF"s              // -1
    "Ga\x89l\x80\xFF         "s "\x00\x00\x00\x80"s                   // INT32_MIN
    "---------------"s "\xFF\xFF\xFF\x7F"s                           // INT32_MAX
    "               "s "\x00\x00\x00\x00"s                           // 0
    "Zwerver Zeeland"s "\x04\x03\x02\x01"s;                          // 0x01020304

// Slot 0 is an empty filler, so that a rank from 1 to 6 indexes this array just as it indexes
// HighScoreTable. The last score, 16909060, is 0x01020304, whose four different bytes show up a
// wrong byte order.
const HighScoreEntry kKnownEntries[7] = {
    {},
    {"Anneke         ", 1234},
    {"Jo"s + std::string(13, '\0'), -1},
    {"Ga\x89l\x80\xFF         ", INT32_MIN},
    {"---------------", INT32_MAX},
    {"               ", 0},
    {"Zwerver Zeeland", 16909060},
};

// What loading makes of a record with no bytes in the file: fifteen NUL characters, not fifteen
// blanks. The two differ when compared, and a save writes the NULs back as they are.
const HighScoreEntry kZeroRecord{std::string(15, '\0'), 0};

// Names are compared as whole strings, length and embedded NULs included, so "Jo" followed by 13
// NULs does not match a bare "Jo".
void expect_entry(int rank, const HighScoreEntry& expected) {
    EXPECT_EQ(HighScoreTable[rank].name, expected.name) << "rank " << rank;
    EXPECT_EQ(HighScoreTable[rank].score, expected.score) << "rank " << rank;
}

// A table that no file in these tests holds, to see whether loading changed it.
void fill_table_with_old_entries() {
    // "old" is three characters long, while a loaded name has fifteen, so a record that was loaded
    // can't be mistaken for one left alone.
    for (int rank = 1; rank <= 6; ++rank) HighScoreTable[rank] = {"old", 7};
}

void expect_old_entries() {
    for (int rank = 1; rank <= 6; ++rank) expect_entry(rank, {"old", 7});
}

class HighScoreFileTest : public HeadlessTest {
protected:
    // The tests name the file without a path, so it is looked for in this directory, which starts
    // out without one. A test that wants a file there has to write it first.
    ScopedWorkDir dir;
};

TEST_F(HighScoreFileTest, LoadTakesEveryByteAsItStandsAndSaveWritesThemBackUnchanged) {
    write_file("ZWERPEL.HS", kKnownFile);
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 0);
    EXPECT_EQ(LastError, 0);
    for (int rank = 1; rank <= 6; ++rank) expect_entry(rank, kKnownEntries[rank]);

    save_high_scores();
    EXPECT_EQ(LastError, 0);
    EXPECT_EQ(read_file("ZWERPEL.HS"), kKnownFile);
}

// The lengths are chosen around the 19-byte record. 57 is 3 * 19, a cut exactly between records;
// 101 is 5 * 19 + 6, which leaves "Zwerve" of the sixth name; 112 and 113 leave that name whole
// with two or three score bytes. The score's low bytes come first, so 04 03 gives 0x0304 and 04 03
// 02 gives 0x020304.
TEST_F(HighScoreFileTest, AShortFileLoadsItsMissingBytesAsZeros) {
    struct Case {
        std::size_t length;
        int whole_records;
        HighScoreEntry partial;  // the record cut off by the end of the file
    };
    const Case cases[] = {
        {0, 0, kZeroRecord},
        {10, 0, {"Anneke    "s + std::string(5, '\0'), 0}},
        {57, 3, kZeroRecord},
        {101, 5, {"Zwerve"s + std::string(9, '\0'), 0}},
        {112, 5, {"Zwerver Zeeland", 0x0304}},
        {113, 5, {"Zwerver Zeeland", 0x020304}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("file of " + std::to_string(c.length) + " bytes");
        write_file("ZWERPEL.HS", kKnownFile.substr(0, c.length));
        // Refilled for each length; otherwise records loaded in the previous round could pass for
        // records loaded in this one.
        fill_table_with_old_entries();
        load_high_scores();
        EXPECT_EQ(FileErrorCode, 0);
        EXPECT_EQ(LastError, 0);
        for (int rank = 1; rank <= 6; ++rank) {
            // Three zones: records wholly in the file, the one record the end cuts through, and
            // those past the end. With 101 bytes they are ranks 1 to 5, rank 6 and nothing; with 0
            // bytes rank 1 is the cut one and ranks 2 to 6 lie past the end.
            if (rank <= c.whole_records)
                expect_entry(rank, kKnownEntries[rank]);
            else if (rank == c.whole_records + 1)
                expect_entry(rank, c.partial);
            else
                expect_entry(rank, kZeroRecord);
        }
    }
}

TEST_F(HighScoreFileTest, SavingAShortFileFillsItToSixRecords) {
    write_file("ZWERPEL.HS", kKnownFile.substr(0, 57));
    load_high_scores();
    save_high_scores();
    EXPECT_EQ(LastError, 0);
    // Ranks 4 to 6 were loaded as NUL names with score 0. Those names already have 15 characters,
    // so the save adds no blanks and the second half of the 114 bytes is zeros.
    EXPECT_EQ(read_file("ZWERPEL.HS"), kKnownFile.substr(0, 57) + std::string(57, '\0'));
}

TEST_F(HighScoreFileTest, ALongFileKeepsItsTail) {
    const std::string tail = "notes after the table\n";
    write_file("ZWERPEL.HS", kKnownFile + tail);
    load_high_scores();
    for (int rank = 1; rank <= 6; ++rank) expect_entry(rank, kKnownEntries[rank]);

    // Changing one score shows that the save really wrote, since an untouched file would otherwise
    // look the same as a correctly saved one.
    HighScoreTable[1].score = 99;
    save_high_scores();
    EXPECT_EQ(LastError, 0);
    std::string expected = kKnownFile + tail;
    // The score of rank 1 follows its 15 name bytes, at offsets 15 to 18, and 99 is 0x63. The tail
    // starts at offset 114 and has to survive the save.
    expected.replace(15, 4, "\x63\x00\x00\x00"s);
    EXPECT_EQ(read_file("ZWERPEL.HS"), expected);
}

// The names cover the cases around the width of 15: shorter, longer, empty, exactly 15, and one
// with a trailing blank of its own. The second has 27 characters and loses the last 12. Filling up
// is done with blanks here, unlike the NULs that loading puts in for missing bytes.
TEST_F(HighScoreFileTest, SavePadsShortNamesWithBlanksAndCutsLongOnes) {
    HighScoreTable[1] = {"Bob", 1234};
    HighScoreTable[2] = {"Willem-Alexander van Oranje", 1};
    HighScoreTable[3] = {"", -1};
    HighScoreTable[4] = {"Ga\x89l", INT32_MIN};
    HighScoreTable[5] = {"Zwerver Zeeland", 0};
    HighScoreTable[6] = {"Piet ", 16909060};
    save_high_scores();  // creates the missing file
    EXPECT_EQ(LastError, 0);
    EXPECT_EQ(read_file("ZWERPEL.HS"),
              "Bob            "s "\xD2\x04\x00\x00"s
              "Willem-Alexande"s "\x01\x00\x00\x00"s
              "               "s "\xFF\xFF\xFF\xFF"s
              "Ga\x89l           "s "\x00\x00\x00\x80"s
              "Zwerver Zeeland"s "\x00\x00\x00\x00"s
              "Piet           "s "\x04\x03\x02\x01"s);

    load_high_scores();
    expect_entry(1, {"Bob            ", 1234});  // the blanks come back
    expect_entry(2, {"Willem-Alexande", 1});
}

// --- failures on the real file system ---------------------------------------

TEST_F(HighScoreFileTest, AMissingFileIsReportedAndNeverCreated) {
    // The old entries show that a failed load leaves the table as it was, rather than clearing it
    // before the file has been found.
    fill_table_with_old_entries();
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 53);
    EXPECT_EQ(LastError, 53);
    expect_old_entries();
    EXPECT_FALSE(std::filesystem::exists("ZWERPEL.HS"));
}

TEST_F(HighScoreFileTest, ADirectoryInPlaceOfTheFileIsADiskError) {
    // On Linux a read-only open of a directory succeeds, so success of that open alone doesn't
    // prove there is a file to read. The load has to answer 75, the number EISDIR also gets.
    std::filesystem::create_directory("ZWERPEL.HS");
    fill_table_with_old_entries();
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 75);
    expect_old_entries();

    // The save doesn't stop at the refused open. It goes on to its writes, and their 54 replaces
    // the open's number in LastError.
    save_high_scores();
    EXPECT_EQ(LastError, 54);  // the writes after the refused open
    EXPECT_TRUE(std::filesystem::is_directory("ZWERPEL.HS"));
}

TEST_F(HighScoreFileTest, APipeInPlaceOfTheFileIsRefusedInsteadOfWaitedOn) {
    // An assertion, because without the pipe the load would meet a missing file and give 53
    // instead of testing the refusal.
    ASSERT_EQ(mkfifo("ZWERPEL.HS", 0644), 0);
    fill_table_with_old_entries();
    load_high_scores();  // would block for ever if the pipe were opened for reading
    EXPECT_EQ(FileErrorCode, 57);
    expect_old_entries();
}

// Root opens any file whatever its mode bits, so there the seam refuses what
// the mode bits refuse; for every other user the kernel does it.
void refuse_by_mode_bits_even_for_root() {
    // Call it after the chmod and before the load or save under test. The seam has to be in place
    // by the time the program opens the file.
    if (geteuid() == 0) install_file_faults().check_permissions = true;
}

TEST_F(HighScoreFileTest, AReadOnlyFileIsShownAsItIsAndItsSaveFails) {
    write_file("ZWERPEL.HS", kKnownFile);
    // The mode is changed after the contents are written, since an ordinary user could no longer
    // open the file for writing.
    chmod("ZWERPEL.HS", 0444);
    refuse_by_mode_bits_even_for_root();
    fill_table_with_old_entries();

    // Loading needs no more than read access. FileErrorCode is the load's verdict, while LastError
    // keeps the number of a refusal on the way, so the two can differ after a load that worked.
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 0);
    EXPECT_EQ(LastError, 75);  // the refused read-write open, not reported
    for (int rank = 1; rank <= 6; ++rank) expect_entry(rank, kKnownEntries[rank]);

    // With a changed score, a save that got through in spite of the mode would alter the bytes and
    // be noticed.
    HighScoreTable[1].score = 5;
    save_high_scores();
    EXPECT_EQ(LastError, 54);
    EXPECT_EQ(read_file("ZWERPEL.HS"), kKnownFile);
}

TEST_F(HighScoreFileTest, AnUnreadableFileFailsTheExistenceTest) {
    write_file("ZWERPEL.HS", kKnownFile);
    // Mode 0200 lets the owner write but not read. The existence test opens for reading, so a file
    // that is there but can't be read gives 75, not the 53 of a missing one.
    chmod("ZWERPEL.HS", 0200);
    refuse_by_mode_bits_even_for_root();
    fill_table_with_old_entries();
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 75);
    expect_old_entries();
}

TEST_F(HighScoreFileTest, ACurrentDirectoryThatNoLongerExistsHoldsNoFile) {
    // The directory is still empty, which std::filesystem::remove requires. Afterwards the process
    // stands in a directory without a name: looking up a file there finds nothing, and creating
    // one fails, so the save ends with 54 from its writes.
    std::filesystem::remove(dir.path());
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 53);
    save_high_scores();
    EXPECT_EQ(LastError, 54);
    EXPECT_FALSE(std::filesystem::exists(dir.path()));
}

// --- failures only the seam can cause ---------------------------------------

TEST_F(HighScoreFileTest, ARefusedExistenceTestGivesItsNumberAndLeavesTheTable) {
    // Several errno values share a number: EACCES, EPERM and EISDIR give 75, and ENOSPC, EDQUOT
    // and EINVAL give 57. The file does exist in all these rounds, so even the 53 for ENOENT comes
    // from the injected refusal.
    const struct {
        int errno_value;
        int number;
    } cases[] = {
        {ENOENT, 53}, {EROFS, 70},        {EACCES, 75},    {EPERM, 75},  {EISDIR, 75},
        {ENOTDIR, 76}, {ENAMETOOLONG, 76}, {ELOOP, 76},    {EMFILE, 67}, {ENFILE, 67},
        {EIO, 72},    {ENOMEDIUM, 71},    {ENOSPC, 57},    {EDQUOT, 57}, {EINVAL, 57},
    };
    write_file("ZWERPEL.HS", kKnownFile);
    for (const auto& c : cases) {
        SCOPED_TRACE("errno " + std::to_string(c.errno_value));
        // This fault hits the read-only open that serves as the existence test. A refusal there
        // ends the load before any record is touched, which is why both codes agree and the old
        // entries stay.
        install_file_faults().open_read_only = c.errno_value;
        fill_table_with_old_entries();
        load_high_scores();
        EXPECT_EQ(FileErrorCode, c.number);
        EXPECT_EQ(LastError, c.number);
        expect_old_entries();
    }
}

TEST_F(HighScoreFileTest, AReadOnlyMediumRefusingTheOpenEndsTheSaveWithWriteProtected) {
    write_file("ZWERPEL.HS", kKnownFile);
    // EROFS on the read-write open is the exception among refusals: the save ends with its own
    // number, 70, where the refusals in the next test end with 54. The load isn't hindered,
    // because reading still works.
    install_file_faults().open_read_write = EROFS;
    fill_table_with_old_entries();

    load_high_scores();
    EXPECT_EQ(FileErrorCode, 0);
    for (int rank = 1; rank <= 6; ++rank) expect_entry(rank, kKnownEntries[rank]);

    save_high_scores();
    EXPECT_EQ(LastError, 70);
    EXPECT_EQ(read_file("ZWERPEL.HS"), kKnownFile);
}

TEST_F(HighScoreFileTest, ARefusedOpenMakesEveryWriteFailOnAFileThatIsNotOpen) {
    // On their own these three would give 75, 67 and 72. The writes that follow go to a file that
    // isn't open, and their 54 covers all of them.
    for (const int refusal : {EACCES, EMFILE, EIO}) {
        SCOPED_TRACE("errno " + std::to_string(refusal));
        install_file_faults().open_read_write = refusal;
        save_high_scores();
        EXPECT_EQ(LastError, 54);
        EXPECT_FALSE(std::filesystem::exists("ZWERPEL.HS"));
    }
}

TEST_F(HighScoreFileTest, AnUnreadableRecordComesInAsZerosAndIsNotReported) {
    write_file("ZWERPEL.HS", kKnownFile);
    FileFaults& faults = install_file_faults();
    // A failed read costs one record. Rank 3 is zeroed, reading goes on with rank 4, and the
    // successful reads after it don't clear the 72 from LastError.
    faults.read_rank = 3;
    faults.read_errno = EIO;
    fill_table_with_old_entries();
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 0);
    EXPECT_EQ(LastError, 72);
    for (int rank : {1, 2, 4, 5, 6}) expect_entry(rank, kKnownEntries[rank]);
    expect_entry(3, kZeroRecord);
}

// Puts kKnownFile's entries into the table with every score changed, and
// returns the bytes a save of that table writes.
std::string change_every_score() {
    // No new score equals the old one of its rank, so a record that was written can be told from
    // one that was not.
    std::string bytes = kKnownFile;
    for (int rank = 1; rank <= 6; ++rank) {
        HighScoreTable[rank] = kKnownEntries[rank];
        HighScoreTable[rank].score = 100 * rank;
        // Records are 19 bytes with the score at byte 15. For rank 6 the offset is 5 * 19 + 15 =
        // 110, and 600 is 0x0258, stored as 58 02 00 00. Two computed bytes are enough, as the
        // largest score is 600. The casts are needed because braces don't allow narrowing an int
        // to char.
        bytes.replace((rank - 1) * 19 + 15, 4, std::string{static_cast<char>(100 * rank & 0xFF),
                                                           static_cast<char>(100 * rank >> 8), 0, 0});
    }
    return bytes;
}

TEST_F(HighScoreFileTest, AFailedWriteOrSyncLeavesTheOldTableWholeAndIsReported) {
    // Each record in its own write, so a failure can strike after any
    // number of records have gone in.
    struct Case {
        std::string what;
        // A write can fail at any of the six records. A sync has no record of its own, so one
        // round is enough and its lambda ignores the rank.
        int ranks;  // where in the table it can strike
        void (*make_it_fail)(FileFaults&, int rank, int errno_value);
    };
    const Case kinds[] = {
        {"write", 6,
         [](FileFaults& faults, int rank, int errno_value) {
             // 19 bytes is one record per write. With rank 4, for example, three records or 57
             // bytes have been accepted before the failure comes.
             faults.write_chunk = 19;
             faults.write_rank = rank;
             faults.write_errno = errno_value;
         }},
        {"sync", 1, [](FileFaults& faults, int, int errno_value) { faults.fsync_errno = errno_value; }},
    };
    const struct {
        int errno_value;
        int number;
    } errors[] = {{EIO, 72}, {ENOSPC, 57}, {EDQUOT, 57}, {EROFS, 70}};
    // An old file with a tail (136 bytes), one of three records and an empty one. The last two
    // would also betray a failed save that left the file longer than it was. Together with the
    // seven failure points and four errors this makes 84 rounds.
    const std::string files[] = {kKnownFile + "notes after the table\n", kKnownFile.substr(0, 57), ""};
    for (const Case& kind : kinds) {
        for (const std::string& old_file : files) {
            for (int rank = 1; rank <= kind.ranks; ++rank) {
                for (const auto& e : errors) {
                    SCOPED_TRACE(kind.what + " fails at record " + std::to_string(rank) + " with errno " +
                                 std::to_string(e.errno_value) + ", file of " + std::to_string(old_file.size()));
                    write_file("ZWERPEL.HS", old_file);
                    // Needed for its effect on the table; the returned bytes are not used, since
                    // no save here succeeds. If the scores stayed the same, a half-finished write
                    // over the full file would leave identical bytes and go unnoticed.
                    change_every_score();
                    FileFaults& faults = install_file_faults();
                    kind.make_it_fail(faults, rank, e.errno_value);
                    save_high_scores();
                    EXPECT_EQ(LastError, e.number);
                    EXPECT_EQ(read_file("ZWERPEL.HS"), old_file);
                }
            }
        }
    }
}

TEST_F(HighScoreFileTest, AtEveryPointAKillCouldStopASaveTheFileHoldsTheOldOrTheNewTable) {
    const std::string tail = "notes after the table\n";
    for (const std::string& old_file : {kKnownFile + tail, kKnownFile.substr(0, 57)}) {
        SCOPED_TRACE("file of " + std::to_string(old_file.size()));
        write_file("ZWERPEL.HS", old_file);
        std::string new_file = change_every_score();
        // change_every_score returns 114 bytes. The 136-byte file keeps its 22-byte tail, so the
        // tail belongs to the new state too; the 57-byte file simply grows to 114.
        if (old_file.size() > new_file.size()) new_file += tail;
        FileFaults& faults = install_file_faults();
        faults.record_file = true;
        save_high_scores();
        EXPECT_EQ(LastError, 0);
        // With nothing recorded the loop below would pass without checking anything, and back() on
        // an empty vector is undefined.
        ASSERT_FALSE(faults.file_after_call.empty());
        for (std::size_t call = 0; call < faults.file_after_call.size(); ++call) {
            const std::string& bytes = faults.file_after_call[call];
            // A mixture of old and new records, a file cut short or a lost tail equals neither
            // string, so it fails at the call that first exposed it.
            EXPECT_TRUE(bytes == old_file || bytes == new_file) << "after call " << call;
        }
        EXPECT_EQ(faults.file_after_call.back(), new_file);
        EXPECT_GE(faults.syncs, 1);
        EXPECT_EQ(faults.writes_before_last_sync, faults.writes) << "synced after the last write";
        EXPECT_EQ(faults.unlocked_transfers, 0);
    }
}

TEST_F(HighScoreFileTest, ADeviceOrPipeInPlaceOfTheFileIsRefusedBySaveAsByLoad) {
    // ASSERT_EQ can be used only in a function returning void, hence the signature of make. The
    // devices matter because they would seem to work: /dev/null swallows what is written, and
    // /dev/zero reads as six valid records of zeros.
    const struct {
        const char* what;
        void (*make)();
    } cases[] = {
        {"link to /dev/null", [] { ASSERT_EQ(symlink("/dev/null", "ZWERPEL.HS"), 0); }},
        {"link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", "ZWERPEL.HS"), 0); }},
        {"pipe", [] { ASSERT_EQ(mkfifo("ZWERPEL.HS", 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This removes the link itself, not the device it points to. In the first round there is
        // nothing to remove, which is not an error.
        std::filesystem::remove("ZWERPEL.HS");
        c.make();
        FileFaults& faults = install_file_faults();
        fill_table_with_old_entries();
        load_high_scores();
        EXPECT_EQ(FileErrorCode, 57);
        save_high_scores();
        EXPECT_EQ(LastError, 57);
        // Refusing means that nothing was sent. Checking the error number alone would miss data
        // already written to the device.
        EXPECT_EQ(faults.writes, 0);
    }
}

TEST_F(HighScoreFileTest, AFailedCloseAfterWritingIsReported) {
    write_file("ZWERPEL.HS", kKnownFile);
    load_high_scores();
    // Set after the load, so that the close it spoils is the save's. An error from close can be
    // the first news of a write that didn't reach the disk, so it has to end up in LastError.
    install_file_faults().close_errno = EIO;
    save_high_scores();
    EXPECT_EQ(LastError, 72);
}

TEST_F(HighScoreFileTest, ShortWritesAndInterruptedCallsAreCarriedThrough) {
    // The old file has the table's exact length and no byte in common with it, so any stretch that
    // a resumed write skips shows up as x.
    write_file("ZWERPEL.HS", std::string(114, 'x'));
    for (int rank = 1; rank <= 6; ++rank) HighScoreTable[rank] = kKnownEntries[rank];
    FileFaults& faults = install_file_faults();
    // 19 doesn't divide by 5: a record takes pieces of 5, 5, 5 and 4 bytes when written alone, and
    // 114 bytes in one go take 23 writes. The writing has to resume inside names and scores, and
    // an interrupted call must be repeated without leaving an error in LastError.
    faults.write_chunk = 5;
    faults.interrupt_calls = true;
    save_high_scores();
    EXPECT_EQ(LastError, 0);
    EXPECT_EQ(read_file("ZWERPEL.HS"), kKnownFile);

    fill_table_with_old_entries();
    // The faults are still installed, so the load goes through interrupted calls as well.
    load_high_scores();
    EXPECT_EQ(FileErrorCode, 0);
    EXPECT_EQ(LastError, 0);
    for (int rank = 1; rank <= 6; ++rank) expect_entry(rank, kKnownEntries[rank]);
}

}  // namespace
}  // namespace zwerpel::testing
