#pragma once
// How low modules end the program. The database module cannot reach the application
// object, so it asks through this hook; the application may install its own handler at
// start-up, and tests install one to observe the request.

#include <functional>

namespace quitHook {

// Asks the program to quit. The default handler queues QCoreApplication::quit, so a request
// made before the event loop runs still ends the program once it starts.
void quitProgram();

// Installs the handler; an empty one restores the default.
void setQuitHandler(std::function<void()> handler);

} // namespace quitHook
