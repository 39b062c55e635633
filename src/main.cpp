// ZWERPEL in a terminal.
#include "frontend/entry.hpp"

int main() { zwerpel::run_program(); }
