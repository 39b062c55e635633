// A close request from the machine (a window's close button): the console
// takes it after its waits and ends the program as the menu's "end" does,
// the queued tones sounding to their end first.
#include <gtest/gtest.h>

#include <functional>

#include "console/platform.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

// The headless machine with close requests: one comes at virtual time CloseAt.
std::int64_t CloseAt = 0;
bool CloseTaken = false;
int CloseAsked = 0;

bool take_close() {
    ++CloseAsked;
    if (CloseTaken || headless::now() < CloseAt) return false;
    CloseTaken = true;
    return true;
}

const platform::Platform& closing_machine() {
    static const platform::Platform machine = [] {
        platform::Platform p = platform::current();  // the headless table
        p.take_close = take_close;
        return p;
    }();
    return machine;
}

class ClosingTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        CloseAt = kSecond / 2;
        CloseTaken = false;
        CloseAsked = 0;
        platform::use(closing_machine());
    }
};

TEST_F(ClosingTest, ACloseEndsTheProgramAfterTheWaitItCameInWithTheTonesSoundedOut) {
    const struct {
        const char* what;
        std::function<void()> waiting;  // runs until the program ends
    } cases[] = {
        {"a delay", [] { delay(2); }},
        {"a key wait", [] {
             headless::press(KeyString("x"), kSecond);
             wait_for_key();
         }},
        {"a loop on inkey", [] {
             for (;;) {
                 inkey();
                 delay(0.05);
             }
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        sound(440, 3 * kTicksPerSecond);  // sounds until 3 s
        int status = -1;
        try {
            c.waiting();
        } catch (const headless::ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_TRUE(CloseTaken) << c.what;
        EXPECT_FALSE(headless::display_open()) << c.what << ": the display is given back";
        EXPECT_GE(headless::now(), 3 * kSecond) << c.what << ": the queued tone sounds to its end";
        EXPECT_LT(headless::now(), 3 * kSecond + kSecond / 10) << c.what << ": and no longer";
    }
}

TEST_F(ClosingTest, WithoutACloseTheWaitsGoOn) {
    CloseAt = 10 * kSecond;
    delay(2);
    headless::press(KeyString("x"));
    wait_for_key();
    EXPECT_EQ(inkey(), KeyString("x"));
    EXPECT_GT(CloseAsked, 0);
    EXPECT_TRUE(headless::display_open());
}

}  // namespace
}  // namespace zwerpel::testing
