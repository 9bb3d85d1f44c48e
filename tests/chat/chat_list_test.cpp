// The chat list: every incoming line through the player state's single entry, with its unread
// count, colour and row height, and what a row shows of it.

#include <string>

#include "engine/label.h"
#include "engine/notification.h"
#include "engine/utf8.h"
#include "live/chat_popup.h"
#include "support/notification_recorder.h"
#include "chat/chat_fixture.h"

namespace {

using chat_testing::Lines;

// Feeds lines into the chat through the player state and checks the list MorvaChat keeps: its
// order, unread count, colours, row heights and limit. The list, the count, the text last sent and
// the private flag are static members shared by all screens, so the tests set and read them
// directly and expect to begin with an empty list. The last test leaves the list aside and checks
// how a row shortens its text.
class ChatList : public chat_testing::ChatTest {
protected:
    static void receive(const std::string& line) { player().messageRecieved(line); }
    // at() throws on a missing index, so a line that never reached the list fails the test instead
    // of reading stray memory.
    static const chatItem& item(size_t i) { return *MorvaChat::arrayText.at(i); }
    static Lines texts() {
        Lines out;
        for (const auto& it : MorvaChat::arrayText) out.push_back(it->strText->value);
        return out;
    }
};

TEST_F(ChatList, LinesAreCountedOnlyWhileNoPopupIsOpen) {
    // The recorder is created before the first line, or that line's notification would be missed.
    auto heard = engine::create<testing_support::NotificationRecorder>(Lines{"updatemessage"});
    receive("one");
    receive("two");
    EXPECT_EQ(MorvaChat::nMessages, 2);
    EXPECT_EQ(heard->lines(), (Lines{"updatemessage=", "updatemessage="}));

    // -1 is a marker, not a count. Adding to it would give 0, which reads as a closed popup with
    // nothing unread.
    MorvaChat::nMessages = -1;  // a popup is open
    receive("three");
    EXPECT_EQ(MorvaChat::nMessages, -1);
    EXPECT_EQ(texts(), (Lines{"one", "two", "three"}));
    EXPECT_EQ(heard->lines().size(), 3u) << "the open popup hears it too";
}

TEST_F(ChatList, TheChatServersLinesComeInThroughThePlayerState) {
    // Posts under the name the chat connection uses. A count of 1 shows that the line came in once
    // and was treated like any other.
    engine::NotificationCenter::shared().postNotification("datarecvd", "from the server");
    EXPECT_EQ(texts(), Lines{"from the server"});
    EXPECT_EQ(MorvaChat::nMessages, 1);
}

TEST_F(ChatList, TheRowIsTallFromFortyBytes) {
    const struct {
        std::string line;
        float height;
    } cases[] = {
        {"", 80},
        {std::string(39, 'a'), 80},
        {std::string(40, 'a'), 170},
        // Bytes, not characters: 13 three-byte characters are 39 bytes, 14 are 42.
        {[] { std::string s; for (int i = 0; i < 13; ++i) s += "\xE2\x82\xAC"; return s; }(), 80},
        {[] { std::string s; for (int i = 0; i < 14; ++i) s += "\xE2\x82\xAC"; return s; }(), 170},
    };
    // Lines are appended to a list that starts empty, so case i is also item i. The limit lies
    // between 39 bytes (height 80) and 40 (height 170).
    for (size_t i = 0; i < std::size(cases); ++i) {
        receive(cases[i].line);
        EXPECT_EQ(item(i).fHeight, cases[i].height) << cases[i].line.size() << " bytes";
    }
}

TEST_F(ChatList, OnlyTheTextThePlayerJustSentIsWhite) {
    MorvaChat::strMessage = "hello";
    // The comparison takes the whole line, with case and spaces: "Ann: hello" contains the sent
    // text and still comes out green.
    for (const char* line : {"hello", "Ann: hello", "hello ", "Hello", "hell"}) receive(line);
    EXPECT_EQ(item(0).colour, engine::Color3B::white());
    for (size_t i = 1; i < MorvaChat::arrayText.size(); ++i)
        EXPECT_EQ(item(i).colour, engine::Color3B::green()) << item(i).strText->value;
    // Editing again forgets the text: the same line from someone else is green.
    MorvaChat::strMessage.clear();
    receive("hello");
    EXPECT_EQ(MorvaChat::arrayText.back()->colour, engine::Color3B::green());
}

TEST_F(ChatList, TextThatIsNotUtf8IsRepaired) {
    // Each byte that can't be decoded becomes one replacement character (EF BF BD), so the two
    // bytes of the cut character give two of them. "a\xFF" and "b" are separate literals because b
    // is a hex digit and would otherwise be read as part of the escape.
    const struct {
        std::string in, out;
    } cases[] = {
        {"ok \xC3\xA9\xF0\x9F\x98\x80", "ok \xC3\xA9\xF0\x9F\x98\x80"},  // well-formed: as it is
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},  // a character cut at the end
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // an overlong slash
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        receive(cases[i].in);
        EXPECT_EQ(item(i).strText->value, cases[i].out);
    }
}

TEST_F(ChatList, TheListKeepsTheNewestLines) {
    const size_t extra = 5;
    for (size_t i = 0; i < MorvaChat::kMaxLines + extra; ++i) receive("line " + std::to_string(i));
    ASSERT_EQ(MorvaChat::arrayText.size(), MorvaChat::kMaxLines);
    EXPECT_EQ(item(0).strText->value, "line " + std::to_string(extra));
    EXPECT_EQ(MorvaChat::arrayText.back()->strText->value,
              "line " + std::to_string(MorvaChat::kMaxLines + extra - 1));
    EXPECT_EQ(MorvaChat::nMessages, static_cast<int>(MorvaChat::kMaxLines + extra))
        << "every line counts, kept or not";
}

TEST_F(ChatList, EachScreensChatStartsEmpty) {
    // A line is received before each switch so that there is something to clear; on an empty list
    // the checks would prove nothing.
    receive("a");
    MorvaChat::enterTableChat();
    EXPECT_EQ(MorvaChat::bPrivateMsg, 1);
    EXPECT_TRUE(MorvaChat::arrayText.empty());
    EXPECT_EQ(MorvaChat::nMessages, 0);
    receive("Ann: b");
    MorvaChat::enterPublicChat();
    EXPECT_EQ(MorvaChat::bPrivateMsg, 0);
    EXPECT_TRUE(MorvaChat::arrayText.empty());
    EXPECT_EQ(MorvaChat::nMessages, 0);
}

// A row's box holds a few lines of its font; a longer line shows its start and "...", whole
// characters only, and the row keeps its height.
TEST_F(ChatList, ARowShowsWhatFitsItsBox) {
    const float size = static_cast<float>(GraphicsBase::fontUnit(0.6));
    // Measures the text wrapped at the row's width and compares only the height. Font, size and
    // width must be those rowText works with, or the two would disagree on what fits.
    auto fitsTall = [&](const std::string& text) {
        return engine::textMetrics()
                   .measure(text, GraphicsBase::fontName, size, MorvaChat::kRowWidth)
                   .height <= chatItem::kLongHeight;
    };
    const std::string words = "Good luck everyone at the table tonight ";
    std::string euros;
    for (int i = 0; i < 400; ++i) euros += "\xE2\x82\xAC";
    // The long samples strain different things: wrapping at spaces, cutting among three-byte
    // characters (400 of them, 1200 bytes), and 4096 letters with no space to break at.
    for (const std::string& line : {words, words + words + words + words + words, euros,
                                    std::string(4096, 'x')}) {
        SCOPED_TRACE(line.size());
        const std::string shown = MorvaChat::rowText(line, chatItem::kLongHeight);
        EXPECT_TRUE(fitsTall(shown));
        // sanitize would replace half a character, so text that comes back unchanged was cut
        // between characters.
        EXPECT_EQ(engine::utf8::sanitize(shown), shown) << "cut inside a character";
        // A line that fits must come back exactly as it was, without "...", and the checks on
        // shortening don't apply to it.
        if (fitsTall(line)) {
            EXPECT_EQ(shown, line);
            continue;
        }
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        const std::string start = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(line.compare(0, start.size(), start), 0);
        // As much as fits: one more character would not.
        const std::u32string chars = engine::utf8::decode(line);
        // The length is counted in characters, because one more byte could split one. Adding the
        // next character and the dots must overflow the box, which proves the cut came no earlier
        // than needed.
        const size_t shownChars = engine::utf8::length(start);
        EXPECT_FALSE(fitsTall(engine::utf8::encode(chars.substr(0, shownChars + 1)) + "..."));
    }
}

}  // namespace
