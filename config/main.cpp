// The program's entry point: the standard streams made safe to write, then start-up and the event loop.
#include "config/startup.h"
#include "frontend/event_loop.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Descriptors 0 to 2 that the caller left closed are opened on /dev/null, lowest first (open takes
// the lowest free one), so that no file or connection opened later takes one of them: a message to
// standard error would otherwise go into it. At most three opens and a close.
void fill_closed_standard_streams() {
    for (int i = 0; i <= 2; i++) {
        int fd = open("/dev/null", O_RDWR);
        if (fd < 0) return;
        if (fd > 2) {
            close(fd);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    fill_closed_standard_streams();
    start_program(argc, argv);
    run_event_loop();
}
