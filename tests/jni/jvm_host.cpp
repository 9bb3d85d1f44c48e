#include "tests/jni/jvm_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/jni/jvm.h"

namespace jvmtest {
namespace {

JavaVM* gVM = nullptr;
// Belongs to the thread that created the VM; a JNIEnv must not be used from another thread.
JNIEnv* gMainEnv = nullptr;

class JavaVMEnvironment : public ::testing::Environment {
public:
    // With viaOnLoad the engine is not told of the VM here: that is left to JNI_OnLoad of the
    // library a test loads.
    JavaVMEnvironment(std::string classPath, bool viaOnLoad)
        : classPath_("-Djava.class.path=" + std::move(classPath)), viaOnLoad_(viaOnLoad) {}

    void SetUp() override {
        JavaVMOption options[2] = {};
        // The option points into the member's buffer, so the string must stay unchanged until the
        // VM is created.
        options[0].optionString = classPath_.data();
        // Fatal on misuse of JNI by our code (wrong types, calls with an exception pending).
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_6;
        args.nOptions = 2;
        args.options = options;
        // An option the VM does not know makes creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        if (JNI_CreateJavaVM(&gVM, &env, &args) != JNI_OK) {
            std::fprintf(stderr, "could not create the Java VM\n");
            std::abort();
        }
        gMainEnv = static_cast<JNIEnv*>(env);
        if (!viaOnLoad_) engine::jni::setJavaVM(gVM);
    }

    void TearDown() override {
        // The engine loses its pointer first, so it cannot pick up a VM that is being destroyed.
        engine::jni::setJavaVM(nullptr);
        gVM->DestroyJavaVM();
        gVM = nullptr;
        gMainEnv = nullptr;
    }

private:
    std::string classPath_;
    bool viaOnLoad_;
};

// Throws on a thread that is not attached instead of attaching it.
JNIEnv* current() {
    void* env = nullptr;
    if (!gVM || gVM->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK)
        throw std::runtime_error("thread has no Java environment");
    return static_cast<JNIEnv*>(env);
}

// Every JNI call that can throw is checked, as -Xcheck:jni asks.
void check(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    // Printing the exception also clears it, so JNI can be used again after the C++ throw.
    env->ExceptionDescribe();
    throw std::runtime_error(std::string("Java exception in the test host: ") + what);
}

// The caller deletes the returned local reference. On the main thread no Java frame ends to
// release it, so references would pile up from test to test.
jclass standin(JNIEnv* env) {
    jclass cls = env->FindClass("com/qv/zk/Plovix");
    if (!cls) {
        env->ExceptionDescribe();
        throw std::runtime_error("no stand-in class");
    }
    return cls;
}

jmethodID method(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    jmethodID id = env->GetStaticMethodID(cls, name, sig);
    if (!id) {
        env->ExceptionDescribe();
        throw std::runtime_error(std::string("no stand-in method ") + name);
    }
    return id;
}

// A null b selects the overload with one String. NewStringUTF expects modified UTF-8 and c_str()
// ends at the first NUL, so texts with a NUL or characters outside the BMP do not belong here.
void callWithTexts(const char* name, const std::string& a, const std::string* b = nullptr) {
    JNIEnv* env = current();
    jclass cls = standin(env);
    jstring ja = env->NewStringUTF(a.c_str());
    jstring jb = b ? env->NewStringUTF(b->c_str()) : nullptr;
    if (b)
        env->CallStaticVoidMethod(
            cls, method(env, cls, name, "(Ljava/lang/String;Ljava/lang/String;)V"), ja, jb);
    else
        env->CallStaticVoidMethod(cls, method(env, cls, name, "(Ljava/lang/String;)V"), ja);
    check(env, name);
    if (jb) env->DeleteLocalRef(jb);
    env->DeleteLocalRef(ja);
    env->DeleteLocalRef(cls);
}

// A null reference reads as "null", the same as a Java string with that text. The bytes are
// modified UTF-8.
std::string text(JNIEnv* env, jstring s) {
    if (!s) return "null";
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out(chars, static_cast<size_t>(env->GetStringUTFLength(s)));
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

}  // namespace

int runWithJavaVM(int argc, char** argv, bool viaOnLoad) {
    std::string classPath;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        // Takes the class path out and closes the gap, so GoogleTest sees only the other
        // arguments. From "prog --classpath=x --gtest_filter=y" two are kept, in order. Without
        // the option the class path is empty.
        if (std::strncmp(argv[i], "--classpath=", 12) == 0)
            classPath = argv[i] + 12;
        else
            argv[kept++] = argv[i];
    }
    ::testing::InitGoogleTest(&kept, argv);
    ::testing::AddGlobalTestEnvironment(new JavaVMEnvironment(classPath, viaOnLoad));
    // GoogleTest owns the environment object and runs its SetUp and TearDown inside this call.
    return RUN_ALL_TESTS();
}

// Null until the environment's SetUp has run and again after its TearDown.
JavaVM* vm() { return gVM; }
JNIEnv* mainEnv() { return gMainEnv; }

void reset() {
    JNIEnv* env = current();
    jclass cls = standin(env);
    env->CallStaticVoidMethod(cls, method(env, cls, "reset", "()V"));
    check(env, "reset");
    env->DeleteLocalRef(cls);
}

void answer(const std::string& m, const std::string& value) { callWithTexts("answer", m, &value); }
void answerSample(const std::string& m) { callWithTexts("answerSample", m); }
void throwFrom(const std::string& m, const std::string& message) {
    callWithTexts("throwFrom", m, &message);
}

bool standinFlag(const char* name) {
    JNIEnv* env = current();
    jclass cls = standin(env);
    const bool on = env->CallStaticBooleanMethod(cls, method(env, cls, name, "()Z")) == JNI_TRUE;
    check(env, name);
    env->DeleteLocalRef(cls);
    return on;
}

// One inner vector for each row of the Java array, with null elements as "null".
std::vector<std::vector<std::string>> calls() {
    JNIEnv* env = current();
    jclass cls = standin(env);
    auto all = static_cast<jobjectArray>(
        env->CallStaticObjectMethod(cls, method(env, cls, "calls", "()[[Ljava/lang/String;")));
    check(env, "calls");
    std::vector<std::vector<std::string>> out;
    for (jsize i = 0; i < env->GetArrayLength(all); ++i) {
        auto entry = static_cast<jobjectArray>(env->GetObjectArrayElement(all, i));
        check(env, "calls");
        std::vector<std::string> fields;
        for (jsize k = 0; k < env->GetArrayLength(entry); ++k) {
            auto s = static_cast<jstring>(env->GetObjectArrayElement(entry, k));
            check(env, "calls");
            fields.push_back(text(env, s));
            // References are freed inside the loops, so their number does not grow with the length
            // of the record.
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(entry);
        out.push_back(std::move(fields));
    }
    env->DeleteLocalRef(all);
    env->DeleteLocalRef(cls);
    return out;
}

}  // namespace jvmtest
