// mellowcap-mcp: the tool server an AI coding agent starts. It hands its
// process straight to the Mellowcap app beside it; see Startup.h.
#include "helper/Startup.h"

int main(int argc, char** argv) { tracemark::HelperStartup::run(argc, argv); }
