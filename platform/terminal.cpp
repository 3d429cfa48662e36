// The real terminal host. (Being built.)
#include "platform/headless.h"

namespace platform {

Platform& real_host() {
    static Headless stand_in;
    return stand_in;
}

}  // namespace platform
