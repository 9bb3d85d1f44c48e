// The bridge with no Java side at all, with VMs that refuse an environment, and its text helpers.
// No JVM is linked into this program.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/java_invoke.h"
#include "engine/event_log.h"
#include "engine/jni/jvm.h"
#include "engine/log.h"
#include "tests/jni/operations.h"

namespace {

// Keeps the texts tagged "JavaInvoke" in the order they were logged. Lines that other parts of the
// engine log during the capture drop out, so a test can compare the whole result with an exact
// list.
std::vector<std::string> bridgeLines(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
        if (l.tag == "JavaInvoke") out.push_back(l.text);
    return out;
}

// The registered VM and the stderr switch outlive a test, so TearDown puts both back. NoJavaVM and
// RefusingVM are aliases of this one class: they share its set-up and still appear as two suites
// in gtest's output.
class Quiet : public ::testing::Test {
protected:
    void SetUp() override { engine::setLogToStderr(false); }
    void TearDown() override {
        // Run after the test body, when a VM built there is already destroyed. With null
        // registered, the next test starts with no VM.
        engine::jni::setJavaVM(nullptr);
        engine::setLogToStderr(true);
    }
};

using NoJavaVM = Quiet;

TEST_F(NoJavaVM, EveryOperationGivesItsFailureValue) {
    for (const auto& op : jvmtest::operations()) {
        SCOPED_TRACE(op.javaMethod);
        engine::LogCapture log;
        // Started anew for each operation, so that the single event asserted below can only come
        // from this one.
        engine::EventLog::shared().startRecording();
        EXPECT_EQ(op.run(), op.failure);
        EXPECT_EQ(bridgeLines(log), std::vector<std::string>{"Java VM is not available"});
        // Still recorded: a run without a Java side shows what it asked for.
        const auto events = engine::EventLog::shared().events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, "java");
        EXPECT_EQ(events[0].fields.at(0),
                  (std::pair<std::string, std::string>{"method", op.javaMethod}));
    }
}

// ---- A VM stand-in whose answers the tests choose ----------------------------------------------

struct FakeVM {
    // The entries of a JNI function table are plain function pointers with no room for a test's
    // own data, so answers and counters are static. They are atomic because the tests call in from
    // a second thread while the main thread looks on. Only one FakeVM can be in use at a time.
    static inline std::atomic<jint> getEnvResult{JNI_OK};
    static inline std::atomic<jint> attachResult{JNI_OK};
    static inline std::atomic<int> attaches{0};
    static inline std::atomic<int> detaches{0};
    static inline int dummyEnv = 0;  // never used as an environment, only handed out

    // The environment handed out here is null whatever the result, even for JNI_OK. A test that
    // needs a non-null one answers JNI_EDETACHED here and JNI_OK from attach.
    static jint JNICALL getEnv(JavaVM*, void** env, jint) {
        *env = nullptr;
        return getEnvResult.load();
    }
    static jint JNICALL attach(JavaVM*, void** env, void*) {
        // Counted before the answer is looked at, so refused attaches count too.
        ++attaches;
        *env = attachResult.load() == JNI_OK ? &dummyEnv : nullptr;
        return attachResult.load();
    }
    static jint JNICALL detach(JavaVM*) {
        ++detaches;
        return JNI_OK;
    }
    static jint JNICALL destroy(JavaVM*) { return JNI_OK; }

    // Sets the shared answers and zeroes the counters, so counts start from 0 with each instance.
    // Building a second one while the first is alive would change the first one's answers as well.
    FakeVM(jint getEnvAnswer, jint attachAnswer) {
        getEnvResult = getEnvAnswer;
        attachResult = attachAnswer;
        attaches = 0;
        detaches = 0;
        functions.DestroyJavaVM = destroy;
        functions.AttachCurrentThread = attach;
        functions.DetachCurrentThread = detach;
        functions.GetEnv = getEnv;
        functions.AttachCurrentThreadAsDaemon = attach;
        // The VM points into this same object, at its own table. The object must therefore stay
        // where it is for as long as the VM is registered.
        vm.functions = &functions;
    }
    // Unregisters the VM only if it is still the current one, so that no dangling pointer stays
    // behind and a VM set by someone else is left alone.
    ~FakeVM() {
        if (engine::jni::getJavaVM() == &vm) engine::jni::setJavaVM(nullptr);
    }
    // A copy's `vm.functions` would still point at the table of the original, and its destructor
    // would not recognise the registered address.
    FakeVM(const FakeVM&) = delete;
    FakeVM& operator=(const FakeVM&) = delete;

    JNIInvokeInterface_ functions{};
    JavaVM vm{};
};

using RefusingVM = Quiet;

// The first two cases would attach successfully if asked. A null environment there shows that only
// JNI_EDETACHED leads on to an attach; other failures of GetEnv end the attempt.
TEST_F(RefusingVM, EachRefusalLogsItsLines) {
    struct Case {
        jint getEnv;
        jint attach;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {JNI_EVERSION, JNI_OK,
         {"JNI interface version 1.4 not supported",
          "Failed to get the environment using GetEnv()"}},
        {JNI_ERR, JNI_OK, {"Failed to get the environment using GetEnv()"}},
        {JNI_EDETACHED, JNI_ERR, {"Failed to get the environment using AttachCurrentThread()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // Built inside the loop, so each case has its own answers and the VM is unregistered
        // before the next case begins.
        FakeVM fake(c.getEnv, c.attach);
        engine::jni::setJavaVM(&fake.vm);
        engine::LogCapture log;
        EXPECT_EQ(javaInvoke::getJNIEnv(), nullptr);
        EXPECT_EQ(bridgeLines(log), c.lines);
        // An operation stops there too, with its failure value.
        log.clear();
        // The same lines come a second time: the refusal is not remembered, and each call asks the
        // VM again. 0 is the failure value of this operation.
        EXPECT_EQ(javaInvoke::getRewardCoins(), 0);
        EXPECT_EQ(bridgeLines(log), c.lines);
    }
}

// GetEnv answers "detached" each time, so the two calls attach twice. The detach belongs to the
// end of the thread and not to the calls: the count is 0 while the thread runs and 1 after it.
TEST_F(RefusingVM, AttachedThreadIsDetachedOnceAtExit) {
    FakeVM fake(JNI_EDETACHED, JNI_OK);
    engine::jni::setJavaVM(&fake.vm);
    std::thread t([] {
        EXPECT_NE(javaInvoke::getJNIEnv(), nullptr);
        EXPECT_NE(javaInvoke::getJNIEnv(), nullptr);  // this VM forgets; still one detach
        EXPECT_EQ(FakeVM::detaches.load(), 0);
    });
    // The detach happens while the thread exits, so its count can be read only after the join.
    t.join();
    EXPECT_EQ(FakeVM::attaches.load(), 2);
    EXPECT_EQ(FakeVM::detaches.load(), 1);
}

TEST_F(RefusingVM, ThreadIsNotDetachedFromAVMThatWasReplaced) {
    FakeVM fake(JNI_EDETACHED, JNI_OK);
    engine::jni::setJavaVM(&fake.vm);
    // The two flags fix the order: attach, replace the VM, exit. Without `attached` the VM could
    // be gone before the thread had attached, and there would be no detach to hold back; without
    // `replaced` the thread could exit too early.
    std::atomic<bool> attached{false}, replaced{false};
    std::thread t([&] {
        javaInvoke::getJNIEnv();
        attached = true;
        while (!replaced) std::this_thread::yield();
    });
    while (!attached) std::this_thread::yield();
    engine::jni::setJavaVM(nullptr);  // as a host does before destroying its VM
    replaced = true;
    t.join();
    EXPECT_EQ(FakeVM::detaches.load(), 0);
}

// ---- Text across the boundary ------------------------------------------------------------------

TEST(ModifiedUtf8, ConvertsBothWays) {
    struct Case {
        std::string utf8;
        std::string modified;
    };
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the surrogate D83D and its
    // lower ten, 0x200, give DE00; each is then written in three bytes, ED A0 BD and ED B8 80. The
    // NUL case needs an explicit length, and its literal is split because the "b" would otherwise
    // be read as part of the hex escape.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string("a\0b", 3), "a\xC0\x80" "b"},                       // NUL
        {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},                // 2 and 3 bytes alike
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},                // U+1F600 as surrogates
        {"\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},                // U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modified);
        EXPECT_EQ(engine::jni::utf8ToModifiedUtf8(c.utf8), c.modified);
        EXPECT_EQ(engine::jni::modifiedUtf8ToUtf8(c.modified), c.utf8);
    }
}

// Counts matter here as well as positions. Towards the JNI form, each offending byte gives one
// replacement, so the overlong C0 AF gives two and F4 90 80 80 gives four. On the way back, a lone
// surrogate is a whole three-byte unit and gives one, while the cut-short E2 82 still gives two.
TEST(ModifiedUtf8, IllFormedInputBecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in;
        std::string out;
    };
    // UTF-8 to the JNI form.
    const Case toModified[] = {
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC0\xAF", r + r},             // overlong
        {"\xED\xA0\x80", r + r + r},     // a surrogate is not UTF-8
        {"\xE2\x82", r + r},             // cut short
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
    };
    for (const auto& c : toModified) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(engine::jni::utf8ToModifiedUtf8(c.in), c.out);
    }
    // The JNI form back: surrogates only in pairs.
    const Case toUtf8[] = {
        {"\xED\xA0\xBD" "a", r + "a"},   // high surrogate alone
        {"\xED\xB8\x80", r},             // low surrogate alone
        {"\xED\xA0\xBD", r},             // high surrogate at the end
        {"\xE2\x82", r + r},
    };
    for (const auto& c : toUtf8) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(engine::jni::modifiedUtf8ToUtf8(c.in), c.out);
    }
}

// In "aaa" each "a" becomes "aa", six letters in all; a search that looked again at the inserted
// text would find an "a" there for ever. The first case is the newline removal that request bodies
// go through.
TEST(ReplaceAll, Cases) {
    struct Case {
        std::string text, from, to, expected;
    };
    const Case cases[] = {
        {"{\n\"a\":1,\n\"b\":2\n}", "\n", "", "{\"a\":1,\"b\":2}"},
        {"aaa", "a", "aa", "aaaaaa"},  // goes on after each inserted copy
        {"abc", "", "x", "abc"},       // empty pattern: nothing
        {"xx", "x", "", ""},
        {"abab", "ab", "b", "bb"},
    };
    for (const auto& c : cases) {
        // The replacement works in place, so it runs on a copy and the case keeps its text for the
        // failure message.
        std::string t = c.text;
        javaInvoke::replaceAll(t, c.from, c.to);
        EXPECT_EQ(t, c.expected) << c.text;
    }
}

}  // namespace
