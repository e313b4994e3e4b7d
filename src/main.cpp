// Process entry: one Host owns everything the running app holds and ends it in order.
#include "platform/app.hpp"

int main(int argc, char** argv) {
    noravel::Host host;
    return host.run(argc, argv);
}
