#pragma once

namespace kelmarin {

// The whole life of the Kelmarin process: the automation switches and the registration, then
// the windows, the icon and the endpoint, then the message loop. Returns the exit code.
int runServer(int argc, char** argv);

} // namespace kelmarin
