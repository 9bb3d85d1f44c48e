#include "app/shared_art.h"

#include <iterator>

#include "app/graphics_base.h"

namespace {

// By the screen that shows them first; pictures that change with the play (balls, patterns)
// in all their kinds.
constexpr const char* kPictures[] = {
    // the theme chooser, which follows the loading screen, with the cards it shows first
    "bgtheme.jpg", "bingotheme.png", "txtchoosetheme.png", "rays.png", "lock.png", "prog1.png", "prog2.png",
    "leaderboard/pause.png", "left.png", "right.png", "themecity.png", "themeparty.png", "themebeach.png",
    "themeSoccer.png",
    // the menu and the popups over it
    "topmenubg.png", "bottommenubg.png", "buttoncoin.png", "buttonprofile.png", "buttonticket.png",
    "buttonyellow.png", "chatnoti.png", "coin.png", "collectionicon.png", "collective.png", "facebook.png",
    "gems.png", "help.png", "key.png", "leftrightbuttonbase.png", "logomoregame.png", "play.png",
    "playfriends.png", "playlive.png", "setting_icon.png", "share.png", "sliderblue.png", "sliderred.png",
    "support.png", "ticket.png", "user.png", "viewVideo.png", "popupbg.png", "quitbg.png", "closebutton.png",
    "buybg.png",
    // the game screens: the bar, the called balls, the prize panel and the tickets
    "mainmenutopbg.png", "home.png", "chat.png", "powerbg.png", "powerbox.png", "powergreen.png",
    "poweruncharged.png", "showballbase.png", "prizeleft.png", "prizepanel.png", "prizepanelbig.png",
    "arrowup.png", "arrowdown.png", "addbutton.png", "tick1.png", "coin1.png", "ball1.png", "ball2.png",
    "ball3.png", "ball4.png", "ball5.png", "ball11.png", "ball21.png", "ball31.png", "ball41.png", "ball51.png",
    "c1.png", "c2.png", "c3.png", "c4.png", "c5.png", "mainticketbg.png", "ticketheader.png", "tile1.png",
    "tile2.png", "cellgreen.png", "call.png", "callfocus.png", "line1.png", "line1focus.png",
    "line1disable.png", "line2.png", "line2focus.png", "line2disable.png", "line3.png", "line3focus.png",
    "line3disable.png", "early5.png", "early5focus.png", "early5disable.png", "early7.png", "early7focus.png",
    "early7disable.png", "early10.png", "early10focus.png", "early10disable.png", "corner.png",
    "cornerfocus.png", "cornerdisable.png", "centercolumn.png", "centercolumnfocus.png",
    "centercolumndisable.png", "safetytriangle.png", "safetytrianglefocus.png", "safetytriangledisable.png",
    "fullhouse.png", "fullhousefocus.png", "fullhousedisable.png",
    // the live game's tables
    "banner.png", "keybg1.png", "keybg2.png", "keybuybg.png", "mainsetting.png",
    "resume_game.png", "showtables.png",
    // the bonus games
    "roulette/roulletbg1.png", "roulette/table.png", "roulette/scorebg.png", "roulette/win.png",
    "roulette/cradit.png", "roulette/box.png", "roulette/spin.png", "roulette/bet.png", "roulette/refresh.png",
    "roulette/home.png", "roulette/red.png", "roulette/black.png", "roulette/n_about.png", "roulette/redbox.png",
    "roulette/blackbox.png", "roulette/blocks.png", "roulette/betspot.png", "roulette/1.png", "roulette/3.png",
    "roulette/4.png", "roulette/6.png", "bonus/wheelicon.png", "bonus/scratchcardicon.png",
    "bonus/wheel/bgwof.png", "bonus/wheel/boxwof.png", "bonus/wheel/closewof.png",
    "bonus/wheel/new-spin-nor.png", "bonus/wheel/new-spin-focus.png", "bonus/wheel/new-spin-disable.png",
    "bonus/wheel/nospins.png", "bonus/wheel/point.png", "bonus/wheel/starwof.png", "bonus/wheel/starwof1.png",
    "bonus/wheel/wheel-back.png", "bonus/wheel/wheelfortune.png", "bonus/scratch/film.png",
    "bonus/scratch/coin_1.png", "bonus/scratch/collectionicon_1.png", "bonus/scratch/gems_1.png",
    "bonus/scratch/key1_1.png", "bonus/scratch/powericon_1.png", "bonus/scratch/ticketsmall_1.png",
    "bonus/scratch/xp10_1.png", "bonus/scratch/xp5_1.png",
};

constexpr std::ptrdiff_t kThemeChooserPictures = 14;

}  // namespace

std::vector<std::string> sharedArt(int theme) {
    std::vector<std::string> names(std::begin(kPictures), std::end(kPictures));
    // The theme's background comes before the menu's: every screen but the bonus games stands on it.
    std::vector<std::string> background = GraphicsBase::themePictures(theme);
    background.push_back("tilehaven" + std::to_string(theme) + ".png");
    names.insert(names.begin() + kThemeChooserPictures, background.begin(), background.end());
    return names;
}
