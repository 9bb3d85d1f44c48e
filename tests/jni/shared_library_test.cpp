// The game's shared library loaded by a JVM: JNI_OnLoad hands the VM to the engine.
// This program links the shared library itself, so the JVM's load finds the same copy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/java_invoke.h"
#include "engine/jni/jvm.h"
#include "tests/jni/jvm_host.h"

namespace {

TEST(SharedLibrary, LoadingItGivesTheEngineTheVM) {
    ASSERT_EQ(engine::jni::getJavaVM(), nullptr);

    JNIEnv* env = jvmtest::mainEnv();
    jclass system = env->FindClass("java/lang/System");
    ASSERT_NE(system, nullptr);
    jmethodID load = env->GetStaticMethodID(system, "load", "(Ljava/lang/String;)V");
    jstring path = env->NewStringUTF(NUVORA_SHARED_LIBRARY);
    env->CallStaticVoidMethod(system, load, path);
    ASSERT_FALSE(env->ExceptionCheck()) << (env->ExceptionDescribe(), "System.load failed");
    env->DeleteLocalRef(path);
    env->DeleteLocalRef(system);

    EXPECT_EQ(engine::jni::getJavaVM(), jvmtest::vm());
    jvmtest::reset();
    javaInvoke::showAd(1);
    EXPECT_EQ(jvmtest::calls(), (std::vector<std::vector<std::string>>{{"showPlovix", "1"}}));
}

}  // namespace

int main(int argc, char** argv) { return jvmtest::runWithJavaVM(argc, argv, true); }
