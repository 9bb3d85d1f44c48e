#include "tests/jni/test_servers.h"

#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "engine/jni/jvm.h"
#include "tests/support/deadline.h"

#ifndef NUVORA_TEST_ENV
#error "NUVORA_TEST_ENV names the folder of scripts/prepare-test-env"
#endif

namespace jvmtest {
namespace {

using engine::jni::LocalRef;

// A static method of a test class taking texts only: (String...)String, or (String...)V.
std::optional<std::string> call(const char* cls, const char* method, bool returnsText,
                                std::initializer_list<std::string> args) {
    JNIEnv* env = engine::jni::env();
    if (!env) throw std::runtime_error("no Java environment");
    LocalRef<jclass> c(env, env->FindClass(cls));
    if (!c) {
        // Prints the Java cause, which the C++ exception does not carry.
        env->ExceptionDescribe();
        throw std::runtime_error(std::string("no test class ") + cls);
    }
    // The descriptor grows with the arguments: two of them and a text result give
    // "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;". JNI looks for exactly that, so
    // the Java method must declare String parameters and nothing else.
    std::string signature = "(";
    for (size_t i = 0; i < args.size(); ++i) signature += "Ljava/lang/String;";
    signature += returnsText ? ")Ljava/lang/String;" : ")V";
    jmethodID id = env->GetStaticMethodID(c.get(), method, signature.c_str());
    if (!id) {
        env->ExceptionDescribe();
        throw std::runtime_error(std::string("no test method ") + method);
    }
    // `strings` owns the references and `values` holds bare handles to them, so both must live
    // until the call has returned. Growing the vector moves the owners but leaves the handles
    // valid.
    std::vector<LocalRef<jstring>> strings;
    std::vector<jvalue> values;
    for (const auto& a : args) {
        strings.push_back(engine::jni::newString(env, a));
        jvalue v{};
        v.l = strings.back().get();
        values.push_back(v);
    }
    std::optional<std::string> out;
    if (returnsText) {
        LocalRef<jstring> r(env, static_cast<jstring>(
                                     env->CallStaticObjectMethodA(c.get(), id, values.data())));
        // A null from Java without an exception is an ordinary answer and gives an empty optional.
        if (!env->ExceptionCheck() && r) out = engine::jni::toString(env, r.get());
    } else {
        env->CallStaticVoidMethodA(c.get(), id, values.data());
    }
    // Checked after either kind of call, as a void method can throw too.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        throw std::runtime_error(std::string("Java exception in the test server's ") + method);
    }
    return out;
}

// Text that is no number makes std::stoi throw, so a bad start cannot pass for a port.
int port(const std::optional<std::string>& text) {
    if (!text) throw std::runtime_error("the test server gave no port");
    return std::stoi(*text);
}

}  // namespace

std::string netFile(const std::string& name) { return std::string(NUVORA_TEST_ENV) + "/net/" + name; }

int JavaTestServer::start(const std::string& cert) {
    // Set before the call, so that a start that fails halfway in Java is still followed by a stop.
    running_ = true;
    return port(call(cls_, "start", true, {netFile(cert + ".crt"), netFile(cert + ".key")}));
}
// Does nothing if no start was tried. If the Java call throws, `running_` stays true and a later
// stop tries again.
void JavaTestServer::stop() {
    if (running_) call(cls_, "stop", false, {});
    running_ = false;
}

void TestHttpsServer::answer(int status, const std::string& body, int delayMs) {
    call(cls_, "answer", false, {std::to_string(status), body, std::to_string(delayMs)});
}
void TestHttpsServer::release() { call(cls_, "release", false, {}); }
int TestHttpsServer::count() { return std::stoi(call(cls_, "count", true, {}).value_or("0")); }
std::optional<std::string> TestHttpsServer::last(const std::string& field) {
    return call(cls_, "last", true, {field});
}

std::optional<std::string> TestLineServer::next(std::chrono::milliseconds bound) {
    return call(cls_, "next", true, {std::to_string(testing_support::scaled(bound).count())});
}
void TestLineServer::send(const std::string& text) { call(cls_, "send", false, {text}); }
int TestLineServer::connections() {
    return std::stoi(call(cls_, "connections", true, {}).value_or("0"));
}
void TestLineServer::closeClients() { call(cls_, "closeClients", false, {}); }

}  // namespace jvmtest
