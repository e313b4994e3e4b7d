// Process entry: everything happens in run_host.
#include "platform/host.hpp"

int main(int argc, char** argv) { return noravel::run_host(argc, argv); }
