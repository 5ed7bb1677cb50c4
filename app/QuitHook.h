#pragma once
// How low modules end the program. The database module cannot reach the application
// object, so it asks through this hook; the application may install its own handler at
// start-up, and tests install one to observe the request.

#include <functional>

namespace quitHook {

// Asks the program to quit. The default handler queues QCoreApplication::quit, so a request
// made before the event loop runs still ends the program once it starts.
void quitProgram();
// A quit was asked for: the program is on its way out after a failure it has reported, so
// a later failure that follows from the same cause is not reported again.
bool quitRequested();

// Asks the program to quit with nobody there to answer (a signal from the session or the
// terminal): windows close without asking questions.
void quitUnattended();
// A quit of that kind was asked for: nothing may wait for the user's answer.
bool quitIsUnattended();

// Installs the handler (an empty one restores the default) and forgets earlier requests.
void setQuitHandler(std::function<void()> handler);

} // namespace quitHook
