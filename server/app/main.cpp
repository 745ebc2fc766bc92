/*
 * Hands the process to runServer and returns its exit code.
 */
#include "server/app/startup.h"

int main(int argc, char** argv)
{
    return kelmarin::runServer(argc, argv);
}
