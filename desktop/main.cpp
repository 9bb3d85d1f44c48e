/*
 * Builds the application object and hands it to the desktop program, whose result becomes the exit
 * status.
 */
#include "desktop/program.h"
#include "launch/launch.h"

int main(int argc, char** argv) {
    auto app = launch::makeApp();
    return desktop::runProgram(argc, argv, *app);
}
