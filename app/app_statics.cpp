#include "app/app_statics.h"

#include "app/game_data.h"
#include "app/game_sound.h"
#include "app/java_callbacks.h"
#include "app/java_invoke.h"
#include "app/settings.h"

void resetAppStatics() {
    gameData::resetStatics();
    AppSettings::resetShared();
    gameSound::resetStatics();
    javaInvoke::resetStatics();
    javaCallbacks::resetStatics();
}
