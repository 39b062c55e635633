#include "program/state.hpp"

#include <vector>

namespace zwerpel {

std::int16_t MenuChoice = 0;
std::int16_t FileErrorCode = 0;
std::int16_t PlayerCount = 0;
std::array<std::int32_t, 3> PlayerScores{};
std::string LastKey;

namespace {

// Built on first use, so hooks defined during static initialisation of any
// file find it ready.
std::vector<void (*)()>& reset_hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

}  // namespace

ResetHook::ResetHook(void (*reset)()) { reset_hooks().push_back(reset); }

void reset_program_state() {
    MenuChoice = 0;
    FileErrorCode = 0;
    PlayerCount = 0;
    PlayerScores = {};
    LastKey.clear();
    for (void (*reset)() : reset_hooks()) reset();
}

}  // namespace zwerpel
