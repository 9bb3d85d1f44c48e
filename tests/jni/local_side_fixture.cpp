#include "tests/jni/local_side_fixture.h"

#include <thread>

#include "app/java_invoke.h"
#include "desktop/java_side.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/jni/jvm.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "engine/notification.h"
#include "tests/jni/jvm_host.h"
#include "tests/support/deadline.h"
#include "tests/support/temp_dir.h"

namespace jvmtest {
namespace {

namespace fs = std::filesystem;
using engine::jni::LocalRef;

// A JNI environment is valid only on its own thread, so the helpers here must run on the one that
// created the VM.
JNIEnv* env() { return mainEnv(); }

// ExceptionDescribe also clears the exception, without which further JNI calls would not be
// allowed. FAIL leaves just this function; the caller carries on.
void check(const char* what) {
    if (!env()->ExceptionCheck()) return;
    env()->ExceptionDescribe();
    FAIL() << "Java exception in " << what;
}

// A null `value` selects the call with the key alone, so `sig` must match that choice.
void callSystem(const char* name, const char* sig, const std::string& key,
                const std::string* value) {
    LocalRef<jclass> system(env(), env()->FindClass("java/lang/System"));
    jmethodID m = env()->GetStaticMethodID(system.get(), name, sig);
    auto k = engine::jni::newString(env(), key);
    LocalRef<jobject> old;
    if (value) {
        auto v = engine::jni::newString(env(), *value);
        old = LocalRef<jobject>(env(), env()->CallStaticObjectMethod(system.get(), m, k.get(),
                                                                       v.get()));
    } else {
        old = LocalRef<jobject>(env(), env()->CallStaticObjectMethod(system.get(), m, k.get()));
    }
    check(name);
}

}  // namespace

void setProperty(const std::string& key, const std::string& value) {
    callSystem("setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", key,
               &value);
}
void clearProperty(const std::string& key) {
    callSystem("clearProperty", "(Ljava/lang/String;)Ljava/lang/String;", key, nullptr);
}

void localSide(const char* method) {
    LocalRef<jclass> cls(env(), env()->FindClass("com/qv/zk/LocalSide"));
    ASSERT_TRUE(cls);
    env()->CallStaticVoidMethod(cls.get(), env()->GetStaticMethodID(cls.get(), method, "()V"));
    check(method);
}

void LocalSideFixture::SetUpTestSuite() {
    LocalRef<jclass> plovix(env(), env()->FindClass("com/qv/zk/Plovix"));
    std::string error;
    ASSERT_TRUE(desktop::registerCallbackNatives(env(), plovix.get(), error)) << error;
    desktop::registerStandinNatives(env());
}

void LocalSideFixture::SetUp() {
    EngineTest::SetUp();
    dir_ = testing_support::uniqueTempDir("nuvora-local-side-");
    ASSERT_FALSE(dir_.empty());
    engine::setLogToStderr(false);
    state_.emplace();
    // Points into `state_`, so it is valid until TearDown resets that.
    heard_ = &state_->heard();
    reset();
    set("dataDir", dir_.string());
    // Nothing listens on port 1: no test reaches a service that happens to run here.
    set("webService", "https://127.0.0.1:1");
}

void LocalSideFixture::TearDown() {
    // Nothing of this test may call into the next one; and what its Java threads handed over is
    // taken here, so that the engine's queue is not theirs any more when the program ends.
    javaInvoke::disconnectServer();
    localSide("joinPending");
    frame();
    // The properties belong to the JVM and would otherwise reach the next test.
    for (const auto& key : set_) clearProperty(key);
    localSide("reload");
    state_.reset();
    EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// set("network", "0") becomes plovix.network=0. The key is remembered for TearDown; one set twice
// is simply cleared twice.
void LocalSideFixture::set(const std::string& key, const std::string& value) {
    setProperty("plovix." + key, value);
    set_.push_back("plovix." + key);
    localSide("reload");
}

void LocalSideFixture::frame() { engine::Director::shared().stepFrame(); }
size_t LocalSideFixture::pending() { return engine::MainQueue::shared().pendingCount(); }

bool LocalSideFixture::frameUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + testing_support::scaled(bound);
    for (;;) {
        frame();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

LocalSideFixture::Lines LocalSideFixture::notes() {
    Lines out;
    for (const auto& e : engine::EventLog::shared().events()) {
        if (e.kind != "java-side") continue;
        std::string line;
        // Gives lines such as "method=isAppOpenAd answer=1", in the order of the event's fields.
        for (const auto& [k, v] : e.fields) line += (line.empty() ? "" : " ") + k + "=" + v;
        out.push_back(line);
    }
    return out;
}

}  // namespace jvmtest
