#include <cstdio>

#include "server/verify/verifier.hpp"

namespace zwerpel::server {

int verify_child_main(std::uint64_t, std::size_t) {
    std::fputs("zwerpel-server: this build cannot replay demos yet\n", stderr);
    return 3;
}

}  // namespace zwerpel::server
