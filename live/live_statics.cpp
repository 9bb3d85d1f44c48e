#include "live/live_statics.h"

#include "live/bingo_main1.h"
#include "live/chat_adapter.h"
#include "live/chat_popup.h"
#include "live/user_info.h"

void resetLiveStatics() {
    BingoMain1::resetStatics();
    UserInfo::resetStatics();
    MorvaChat::resetStatics();
    VxAdapter::resetStatics();
}
