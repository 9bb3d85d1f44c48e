#include "account/account_statics.h"

#include "account/support_scene.h"

void resetAccountStatics() { SupportScene::resetStatics(); }
