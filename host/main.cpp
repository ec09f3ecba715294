/*
 * Runs the host, passing an empty program path when argc is 0.
 */
#include "host/host_run.h"

int main(int argc, char** argv)
{
    return vantorel::host::runHost(argc, argv, vantorel::host::appLibraryBeside(argc > 0 ? argv[0] : ""));
}
