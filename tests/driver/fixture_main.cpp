// The desktop program around a small fixed screen, so the driver's commands are tested on
// something that does not change with the game.
#include "desktop/program.h"
#include "placeholder_app.h"

int main(int argc, char** argv) {
    desktop::PlaceholderApp app;
    return desktop::runProgram(argc, argv, app);
}
