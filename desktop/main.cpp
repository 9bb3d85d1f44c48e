#include "app/game_app.h"
#include "desktop/program.h"

int main(int argc, char** argv) {
    GameApp app;
    return desktop::runProgram(argc, argv, app);
}
