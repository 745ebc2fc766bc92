/*
 * Passes the arguments to runKelmarin and returns its result as exit code.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return runKelmarin(argc, argv);
}
