#pragma once

// The whole life of the Kelmarin process: the automation switches and the registration, then
// the windows, the icon and the endpoint, then the message loop. Returns the exit code.
int runKelmarin(int argc, char** argv);
